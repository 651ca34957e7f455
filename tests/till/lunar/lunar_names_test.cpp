/*
 * Tests the name and text lookups around the lunar calendar: cyclic year, month and day names with
 * the year's animal, star signs, the 24 solar-term names, writing and reading lunar date text, and
 * the feasts found by lunar date, by solar date, by weekday rule and by Easter.
 */
#include "cashier/lunar/lunar_names.h"

#include <gtest/gtest.h>

#include "cashier/lunar/lunar_calendar.h"
#include "cashier/lunar/lunar_feasts.h"

using namespace shop::lunar;

// A leap month takes the cyclic name of the ordinary month with the same number. Day names follow
// the serial, so they repeat every 60 days.
TEST(CyclicNames, YearMonthDay) {
  EXPECT_EQ(CyclicYear(2017), "丁酉");
  EXPECT_EQ(Animal(2017), "鸡");
  EXPECT_EQ(CyclicYear(1900), "庚子");
  EXPECT_EQ(Animal(1900), "鼠");
  EXPECT_EQ(Animal(2023), "兔");
  EXPECT_EQ(CyclicYear(2024), "甲辰");
  EXPECT_EQ(Animal(2024), "龙");
  EXPECT_EQ(CyclicMonth(1900, 1), "戊寅");
  EXPECT_EQ(CyclicMonth(2017, 1), "壬寅");
  EXPECT_EQ(CyclicMonth(2017, 6), "丁未");  // also the leap sixth month's name
  EXPECT_EQ(CyclicDay(SerialOf(1900, 1, 31)), "甲辰");
  EXPECT_EQ(CyclicDay(SerialOf(2000, 1, 1)), "戊午");
  EXPECT_EQ(CyclicDay(SerialOf(2017, 1, 28)), "乙卯");
  // Sixty days later the same name comes back.
  EXPECT_EQ(CyclicDay(SerialOf(2000, 1, 1) + 60), "戊午");
}

// Each change of sign is tested on both of its days, and 2-29 must still give a sign.
TEST(StarSigns, Boundaries) {
  struct Row {
    int month, day;
    const char* sign;
  } rows[] = {{3, 20, "双鱼座"},  {3, 21, "白羊座"},  {4, 19, "白羊座"}, {4, 20, "金牛座"},
              {6, 21, "巨蟹座"},  {7, 22, "巨蟹座"},  {7, 23, "狮子座"}, {9, 23, "天秤座"},
              {12, 21, "射手座"}, {12, 22, "摩羯座"}, {1, 1, "摩羯座"},  {1, 19, "摩羯座"},
              {1, 20, "水瓶座"},  {2, 18, "水瓶座"},  {2, 19, "双鱼座"}, {2, 29, "双鱼座"}};
  for (const auto& r : rows) EXPECT_EQ(StarSign(r.month, r.day), r.sign) << r.month << "-" << r.day;
}

// Only indices 0 to 23 have names. Anything else gives an empty string.
TEST(SolarTermNames, InOrderOfTheSolarYear) {
  EXPECT_EQ(SolarTermName(0), "小寒");
  EXPECT_EQ(SolarTermName(6), "清明");
  EXPECT_EQ(SolarTermName(23), "冬至");
  EXPECT_EQ(SolarTermName(24), "");
  EXPECT_EQ(SolarTermName(-1), "");
}

// A blank follows the year and month separators whatever they are, as the custom "/" example
// shows. The leap prefix appears only when the month is leap.
TEST(LunarText, Writes) {
  EXPECT_EQ(LunarDateToStr({2017, 6, 1, false}), "2017年 6月 1日");
  EXPECT_EQ(LunarDateToStr({2017, 6, 1, true}), "2017年 闰6月 1日");
  EXPECT_EQ(LunarDateToStr({2017, 12, 30, false}, {"/", "/", "", "*"}), "2017/ 12/ 30");
}

// ParseLunarText checks only the shape of the text: blanks around the numbers are allowed and
// 2057-13-31 still reads. A missing separator, letters, empty text or a decimal number fails.
// Range checks are left to the callers.
TEST(LunarText, Reads) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    int year, month, day;
    bool leap;
  } rows[] = {
      {"as written", "2017年 6月 1日", true, 2017, 6, 1, false},
      {"leap month", "2017年 闰6月 1日", true, 2017, 6, 1, true},
      {"no blanks", "2017年6月15日", true, 2017, 6, 15, false},
      {"more blanks", " 2017 年  6 月 15 日 ", true, 2017, 6, 15, false},
      {"out-of-range numbers still read", "2057年 13月 31日", true, 2057, 13, 31, false},
      {"no day separator", "2017年 6月 1", false, 0, 0, 0, false},
      {"no month separator", "2017年 6 1日", false, 0, 0, 0, false},
      {"letters", "abcd年 6月 1日", false, 0, 0, 0, false},
      {"empty", "", false, 0, 0, 0, false},
      {"decimal", "2017年 6.5月 1日", false, 0, 0, 0, false},
  };
  for (const auto& r : rows) {
    const auto t = ParseLunarText(r.text);
    ASSERT_EQ(t.has_value(), r.ok) << r.name;
    if (!t) continue;
    EXPECT_EQ(t->year, r.year) << r.name;
    EXPECT_EQ(t->month, r.month) << r.name;
    EXPECT_EQ(t->day, r.day) << r.name;
    EXPECT_EQ(t->leap, r.leap) << r.name;
  }
}

// LunarFeastOf takes both the lunar day and its serial. Each row must therefore be a real date,
// which ToSolar checks first.
TEST(LunarFeasts, ByLunarDate) {
  struct Row {
    const char* name;
    LunarDay d;
    const char* feast;
  } rows[] = {
      {"new year", {2024, 1, 1, false}, "春节"},
      {"lantern", {2024, 1, 15, false}, "元宵节"},
      {"mid-autumn", {2024, 8, 15, false}, "中秋节"},
      {"12-23", {2024, 12, 23, false}, "祭灶节"},
      {"eve of a 30-day twelfth month", {2023, 12, 30, false}, "除夕"},
      {"eve of a 29-day twelfth month", {2024, 12, 29, false}, "除夕"},
      {"plain day", {2024, 3, 3, false}, ""},
      {"leap month keeps no feast", {2017, 6, 15, true}, ""},
      {"leap month: 15th of leap 8th", {1900, 8, 15, true}, ""},
  };
  for (const auto& r : rows) {
    const auto s = ToSolar(r.d);
    ASSERT_TRUE(s) << r.name;
    EXPECT_EQ(LunarFeastOf(r.d, *s), r.feast) << r.name;
  }
  // 清明 wins over anything else on its day.
  const int qingming = SerialOf(2017, 4, 4);
  EXPECT_EQ(LunarFeastOf(*FromSolar(qingming), qingming), "清明节");
}

// Feasts of one day are joined with blanks. Feasts found by weekday rule or by Easter come with a
// trailing blank, which the expected texts keep.
TEST(SolarFeasts, ByDateWeekdayAndLastWeekday) {
  struct Row {
    const char* name;
    int y, m, d;
    const char* feast;
  } rows[] = {
      {"new year's day", 2024, 1, 1, "元旦"},
      {"valentine", 2024, 2, 14, "情人节"},
      {"national day", 2024, 10, 1, "国庆节 国际音乐日 国际老人节"},
      {"christmas", 2024, 12, 25, "圣诞节"},
      {"plain day", 2024, 6, 10, ""},
      {"mother's day: second Sunday of May", 2024, 5, 12, "母亲节 救助贫困母亲日 国际护士节 全国防灾减灾日"},
      {"father's day", 2024, 6, 16, "父亲节 "},
      {"last Sunday of January", 2024, 1, 28, "世界麻风日 "},
      {"last Monday of March", 2024, 3, 25, "全国中小学生安全教育日 "},
      {"Monday of March, not the last", 2024, 3, 18, ""},
      {"thanksgiving: fourth Thursday", 2019, 11, 28, "感恩节(United States) Thanksgiving Day "},
      {"third Thursday is not", 2019, 11, 21, "世界问候日 世界电视日"},
      {"easter 2019, also the third Sunday of April", 2019, 4, 21, "复活节 Easter Sunday 世界儿童日 "},
      {"easter 2024", 2024, 3, 31, "复活节 Easter Sunday "},
      {"a Sunday after a full moon, before easter 2019", 2019, 3, 24, "世界防治结核病日"},
  };
  for (const auto& r : rows) EXPECT_EQ(SolarFeastOf(SerialOf(r.y, r.m, r.d)), r.feast) << r.name;
}

// Dates span centuries and include March 22, the earliest date Easter can fall on.
TEST(SolarFeasts, EasterByTheComputus) {
  struct Row {
    int year, month, day;
  } rows[] = {{1900, 4, 15}, {1954, 4, 18}, {2000, 4, 23}, {2008, 3, 23},
              {2011, 4, 24}, {2038, 4, 25}, {2285, 3, 22}};
  for (const auto& r : rows) EXPECT_EQ(SolarOf(EasterSerial(r.year)), (SolarDate{r.year, r.month, r.day}));
}
