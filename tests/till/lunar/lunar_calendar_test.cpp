/*
 * Tests the day-serial arithmetic and the lunar conversion built on it, then checks the packed
 * lunar and solar-term tables against known rows and golden files. A serial counts days from
 * 1899-12-30, which is 0. FromSolar and ToSolar map serials to LunarDay and back only between
 * FirstSerial and LastSerial, and give nothing outside that range. The helpers turn results into
 * text that reads well in failure messages, and read the golden files in the same shape that
 * MonthLengths writes.
 */
#include "cashier/lunar/lunar_calendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cashier/lunar/lunar_names.h"
#include "cashier/lunar/lunar_tables.h"

using namespace shop::lunar;

namespace {

// Puts "L" before a leap month's number, so the first day of 2017's leap sixth month reads
// "2017-L6-1".
std::string Text(const LunarDay& d) {
  return std::to_string(d.year) + "-" + (d.leap ? "L" : "") + std::to_string(d.month) + "-" +
         std::to_string(d.day);
}

// An empty result prints "none", so a date that fails to convert shows up as a text mismatch and
// no empty optional is ever dereferenced.
std::string Text(const std::optional<LunarDay>& d) { return d ? Text(*d) : "none"; }

int Serial(const char* iso) {
  int y = 0, m = 0, d = 0;
  std::sscanf(iso, "%d-%d-%d", &y, &m, &d);
  // Fields that sscanf does not read stay 0 and are still passed to SerialOf.
  return SerialOf(y, m, d);
}

// Month lengths of a year in calendar order, the leap month marked "L".
std::string MonthLengths(int year) {
  std::string out;
  for (int m = 1; m <= 12; ++m) {
    out += (out.empty() ? "" : " ") + std::to_string(MonthDays(year, m));
    if (LeapMonth(year) == m) out += " L" + std::to_string(LeapMonthDays(year));
  }
  return out;
}

// Skips blank lines and lines starting with '#'. A file that is missing yields no lines, and the
// callers' row-count assertions then fail.
std::vector<std::string> DataLines(const std::string& name) {
  std::ifstream in(std::string(SHOP_TEST_DATA_DIR) + "/lunar/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

}  // namespace

// Day 1 is 1899-12-31 and day 2 is 1900-01-01, so 1900-01-31 is 2 + 30 = 32, the first lunar day.
// Serials below 0 count back before the origin.
TEST(SolarSerial, CountsFrom18991230) {
  EXPECT_EQ(SerialOf(1899, 12, 30), 0);
  EXPECT_EQ(SerialOf(1900, 1, 31), 32);
  EXPECT_EQ(SerialOf(2000, 1, 1), 36526);
  EXPECT_EQ(SolarOf(32), (SolarDate{1900, 1, 31}));
  EXPECT_EQ(SolarOf(-1), (SolarDate{1899, 12, 29}));
  EXPECT_EQ(IsoWeekday(0), 6);                     // 1899-12-30, a Saturday
  EXPECT_EQ(IsoWeekday(Serial("2017-01-28")), 6);  // Saturday
  EXPECT_EQ(IsoWeekday(Serial("2024-02-11")), 7);  // Sunday
  EXPECT_EQ(SolarMonthDays(1900, 2), 28);
  EXPECT_EQ(SolarMonthDays(2000, 2), 29);
  // Round-trips every 37th serial across the whole span, including negative serials.
  for (int s = -800; s < 80000; s += 37) EXPECT_EQ(SerialOf(SolarOf(s)), s) << s;
  // The ends of an int neither wrap nor trap.
  EXPECT_EQ(SerialOf(SolarOf(INT_MAX)), INT_MAX);
  EXPECT_EQ(SerialOf(SolarOf(INT_MIN)), INT_MIN);
  EXPECT_GE(IsoWeekday(INT_MAX), 1);
}

// Walks every serial in range. Each day must convert, come back to the same serial and lie within
// its month's length.
TEST(LunarConversion, EveryDayOfTheRangeGoesThereAndBack) {
  ASSERT_EQ(FirstSerial(), 32);
  std::optional<LunarDay> prev;
  for (int s = FirstSerial(); s <= LastSerial(); ++s) {
    const auto d = FromSolar(s);
    ASSERT_TRUE(d) << s;
    ASSERT_EQ(ToSolar(*d), s) << Text(*d);
    ASSERT_GE(d->day, 1);
    ASSERT_LE(d->day, MonthDays(d->year, d->month, d->leap)) << Text(*d);
    // Two neighbouring days either differ by one day in the same month, or the later one is the
    // 1st after the last day of the earlier month. That 1st opens the leap month of the same
    // number, the next month, or month 1 after month 12.
    if (prev) {
      const bool nextDay = d->year == prev->year && d->month == prev->month && d->leap == prev->leap &&
                           d->day == prev->day + 1;
      const bool intoLeap = d->year == prev->year && d->month == prev->month && !prev->leap && d->leap;
      const bool nextMonth = d->year == prev->year && d->month == prev->month + 1 && !d->leap;
      const bool newYear = d->year == prev->year + 1 && d->month == 1 && !d->leap && prev->month == 12;
      const bool monthStart = d->day == 1 && prev->day == MonthDays(prev->year, prev->month, prev->leap) &&
                              (intoLeap || nextMonth || newYear);
      ASSERT_TRUE(nextDay || monthStart) << Text(*prev) << " then " << Text(*d);
    }
    prev = d;
  }
  // The range ends on the last day of 2056's twelfth month.
  EXPECT_EQ(*prev, (LunarDay{2056, 12, MonthDays(2056, 12), false}));
}

TEST(LunarConversion, OutsideTheRangeThereIsNoLunarDate) {
  struct Row {
    const char* name;
    int serial;
  } rows[] = {{"day before lunar 1900", 31},
              {"1900-01-01", Serial("1900-01-01")},
              {"serial 0", 0},
              {"negative", -5000},
              {"day after lunar 2056", LastSerial() + 1},
              {"year 3000", Serial("3000-01-01")},
              {"INT_MAX", INT_MAX},
              {"INT_MIN", INT_MIN}};
  // Serial 31 is the day before FirstSerial. The int extremes must be refused without overflowing.
  for (const auto& r : rows) EXPECT_FALSE(FromSolar(r.serial)) << r.name;
  // The day after the range is where 2056's new year plus that year's length lands, which is the
  // would-be new year of 2057.
  EXPECT_EQ(SolarOf(LastSerial() + 1), SolarOf(*NewYearSerial(2056) + YearDays(2056)));
}

// 2017's only leap month is the sixth, so a leap fifth month does not exist, and 2018 has no leap
// month at all.
TEST(LunarConversion, LunarDatesThatDoNotExistHaveNoSolarDate) {
  struct Row {
    const char* name;
    LunarDay d;
  } rows[] = {{"year 1899", {1899, 12, 1, false}},
              {"year 2057", {2057, 1, 1, false}},
              {"month 0", {2017, 0, 1, false}},
              {"month 13", {2017, 13, 1, false}},
              {"day 0", {2017, 1, 0, false}},
              {"day 30 of a 29-day month", {2017, 1, 30, false}},
              {"leap flag on a month without leap", {2017, 5, 1, true}},
              {"leap flag in a year without leap", {2018, 6, 1, true}}};
  for (const auto& r : rows) EXPECT_FALSE(ToSolar(r.d)) << r.name;
  // The table queries return 0 out of range instead of failing.
  EXPECT_EQ(MonthDays(2057, 1), 0);
  EXPECT_EQ(MonthDays(2017, 13), 0);
  EXPECT_EQ(YearDays(1899), 0);
  EXPECT_EQ(LeapMonth(2057), 0);
}

// Covers lunar new years, the first days of leap months (2017's sixth, 2023's second, 2033's
// eleventh) and the months after them. It also covers a 30th of month twelve and the final day of
// the range.
TEST(LunarConversion, EdgeDates) {
  struct Row {
    const char* solar;
    LunarDay lunar;
  } rows[] = {
      {"1900-01-31", {1900, 1, 1, false}}, {"2017-01-28", {2017, 1, 1, false}},
      {"2017-07-23", {2017, 6, 1, true}},  {"2017-08-22", {2017, 7, 1, false}},
      {"2020-01-25", {2020, 1, 1, false}}, {"2023-01-22", {2023, 1, 1, false}},
      {"2023-03-22", {2023, 2, 1, true}},  {"2033-12-22", {2033, 11, 1, true}},
      {"2000-02-05", {2000, 1, 1, false}}, {"2024-02-09", {2023, 12, 30, false}},
      {"2024-02-10", {2024, 1, 1, false}}, {"2057-02-03", {2056, 12, 30, false}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Text(FromSolar(Serial(r.solar))), Text(r.lunar)) << r.solar;
    EXPECT_EQ(ToSolar(r.lunar), Serial(r.solar)) << r.solar;
  }
  EXPECT_EQ(LastSerial(), Serial("2057-02-03"));
}

// Rows whose month word, leap month, month lengths and first day are known.
TEST(LunarTables, TellingRows) {
  struct Row {
    int year;
    uint16_t word;
    int leap;
    const char* months;
    const char* first;
  } rows[] = {
      {1900, 0x4B68, 8, "29 30 29 29 30 29 30 30 L29 30 30 29 30", "1900-01-31"},
      {2017, 0x52B8, 6, "29 30 29 30 29 29 L30 29 30 29 30 30 30", "2017-01-28"},
      {2020, 0x74A8, 4, "29 30 30 30 L29 30 29 29 30 29 30 29 30", "2020-01-25"},
      {2023, 0x4DA8, 2, "29 30 L29 29 30 30 29 30 30 29 30 29 30", "2023-01-22"},
  };
  // kMonthWords is indexed by year − 1900.
  for (const auto& r : rows) {
    EXPECT_EQ(shop::lunar::tables::kMonthWords[r.year - 1900], r.word) << r.year;
    EXPECT_EQ(LeapMonth(r.year), r.leap) << r.year;
    EXPECT_EQ(MonthLengths(r.year), r.months) << r.year;
    EXPECT_EQ(NewYearSerial(r.year), Serial(r.first)) << r.year;
  }
  // kLeapMonths is indexed by (year − 1900) / 2, so two years share each entry.
  const auto& leaps = shop::lunar::tables::kLeapMonths;
  EXPECT_EQ(leaps[(1900 - 1900) / 2], 0x80);
  EXPECT_EQ(leaps[(2016 - 1900) / 2], 0x06);
  EXPECT_EQ(leaps[(2020 - 1900) / 2], 0x40);
  EXPECT_EQ(LeapMonth(2033), 11);
}

// The golden table was made by tools/lunargen and checked day by day against
// an independent converter for 1900-2049; it guards the committed tables.
TEST(LunarTables, NewYearsLeapMonthsAndMonthLengthsMatchTheGoldenTable) {
  // 157 rows, one for each year from 1900 to 2056. Each row holds the year, its new-year date, its
  // leap month and the month lengths. The leading blanks of the month lengths are stripped so the
  // text compares directly with MonthLengths.
  const auto lines = DataLines("lunar_years.txt");
  ASSERT_EQ(lines.size(), 157u);
  for (const auto& line : lines) {
    std::istringstream in(line);
    int year = 0, leap = 0;
    std::string first;
    in >> year >> first >> leap;
    std::string months;
    std::getline(in, months);
    months.erase(0, months.find_first_not_of(' '));
    EXPECT_EQ(NewYearSerial(year), Serial(first.c_str())) << year;
    EXPECT_EQ(LeapMonth(year), leap) << year;
    EXPECT_EQ(MonthLengths(year), months) << year;
  }
}

// Each golden row is a year followed by 24 "MM?DD" dates. Term i falls in month i/2 + 1, two terms
// per month, and SolarTermOn must give back i for the same day.
TEST(SolarTerms, MatchTheGoldenTable) {
  const auto lines = DataLines("solar_terms.txt");
  ASSERT_EQ(lines.size(), 157u);
  for (const auto& line : lines) {
    std::istringstream in(line);
    int year = 0;
    in >> year;
    for (int i = 0; i < kSolarTermCount; ++i) {
      std::string mmdd;
      in >> mmdd;
      const int month = std::stoi(mmdd.substr(0, 2)), day = std::stoi(mmdd.substr(3, 2));
      ASSERT_EQ(month, i / 2 + 1) << year << " " << i;
      EXPECT_EQ(SolarTermDay(year, i), day) << year << " " << SolarTermName(i);
      EXPECT_EQ(SolarTermOn(SerialOf(year, month, day)), i) << year << " " << SolarTermName(i);
    }
  }
}

TEST(SolarTerms, Of2017) {
  // 大暑 fell at 23:15 on July 22 and 冬至 at 00:28 on December 22 (UTC+8):
  // July and December read 0x87, not the 0x88 and 0x86 of a day off.
  const uint8_t want[12] = {0xA5, 0xC3, 0xA5, 0xB5, 0xA6, 0xA6, 0x87, 0x88, 0x88, 0x78, 0x87, 0x87};
  // kSolarTerms has twelve entries per year, indexed by (year − 1900) * 12 + month − 1.
  for (int m = 0; m < 12; ++m)
    EXPECT_EQ(shop::lunar::tables::kSolarTerms[(2017 - 1900) * 12 + m], want[m]) << "month " << m + 1;
  EXPECT_EQ(SolarTermDay(2017, 0), 5);              // 小寒
  EXPECT_EQ(SolarTermDay(2017, 1), 20);             // 大寒
  EXPECT_EQ(SolarTermDay(2017, 2), 3);              // 立春
  EXPECT_EQ(SolarTermOn(Serial("2017-04-04")), 6);  // 清明
  // The day after 清明 is no term day, so the result is −1.
  EXPECT_EQ(SolarTermOn(Serial("2017-04-05")), -1);
  // Years outside 1900–2056 give day 0, and a date past the range gives no term.
  EXPECT_EQ(SolarTermDay(1899, 0), 0);
  EXPECT_EQ(SolarTermDay(2057, 0), 0);
  EXPECT_EQ(SolarTermOn(Serial("2057-01-05")), -1);
}
