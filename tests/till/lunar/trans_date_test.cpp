/*
 * Tests TTransDate, which holds a solar date together with a TLunarDate that it keeps in step.
 * Setting the solar date converts it and fills the lunar fields; a lunar setter that takes effect
 * moves the component's date through the lunar date's OnChange hook. Counter replaces the
 * component's hook and wraps the lunar one, so each test can count how many times each side
 * notified. Dates outside the calendar are still stored, but they leave an invalid lunar date. The
 * text-reading methods refuse bad input by throwing.
 */
#include "cashier/lunar/trans_date.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cashier/lunar/lunar_names.h"
#include "tests/support/core/fixed_clock.h"

using namespace shop::lunar;

namespace {

// Counts the notifications of a component and of its lunar date.
struct Counter {
  // Both lambdas capture this, so the Counter must stay alive as long as t can notify. Each test
  // keeps it in scope for that reason.
  explicit Counter(TTransDate& t) {
    t.OnChange = [this](TTransDate&) { ++component; };
    // The component's own hook stays; wrap it to count as well.
    auto hook = t.LunarDate().OnChange;
    // The original hook runs after the count. It is what carries a lunar change back into the
    // component's date, so the tests below depend on it being kept.
    t.LunarDate().OnChange = [this, hook](TLunarDate& ld) {
      ++lunar;
      hook(ld);
    };
  }
  int component = 0;
  int lunar = 0;
};

}  // namespace

// 23:59 on 2017-01-28 is still lunar new year's day. Week numbering starts out non-ISO, and the
// leap prefix is "闰".
TEST(TTransDate, StartsOnTheClocksToday) {
  shop::test::FixedClock clock(QDateTime(QDate(2017, 1, 28), QTime(23, 59)));
  TTransDate t;
  EXPECT_EQ(t.Date(), QDate(2017, 1, 28));
  EXPECT_EQ(t.LunarDate().lYear(), 2017);
  EXPECT_EQ(t.LunarDate().lMonth(), 1);
  EXPECT_EQ(t.LunarDate().lDay(), 1);
  EXPECT_FALSE(t.ISO8601());
  EXPECT_EQ(t.LunarDateSeparator().sLeapMonth, "闰");
}

TEST(TTransDate, WritingDateFillsEverything) {
  TTransDate t(QDate(2000, 1, 1));
  t.setDate(QDate(2017, 7, 23));
  const TLunarDate& ld = t.LunarDate();
  EXPECT_TRUE(ld.isValid());
  EXPECT_EQ(ld.lYear(), 2017);
  EXPECT_EQ(ld.lMonth(), 6);
  EXPECT_EQ(ld.lDay(), 1);
  EXPECT_TRUE(ld.FlagLeapMonth());
  // The lunar month length here is 30, while the component's MaxMonthDays is July's 31.
  EXPECT_EQ(ld.MaxMonthDays(), 30);  // the leap sixth month of 2017 is long
  EXPECT_EQ(ld.cYear(), "丁酉");
  EXPECT_EQ(ld.cMonth(), "丁未");
  EXPECT_EQ(ld.AnimalYear(), "鸡");
  EXPECT_EQ(t.MaxMonthDays(), 31);
  // Without ISO8601 numbering, Sunday is day 1.
  EXPECT_EQ(t.Week(), 1);  // a Sunday
  EXPECT_EQ(t.Constellation(), "狮子座");
  EXPECT_EQ(t.LunarDateToStr(), "2017年 闰6月 1日");
  t.setDate(QDate(2017, 8, 22));
  EXPECT_EQ(t.LunarDateToStr(), "2017年 7月 1日");
  EXPECT_FALSE(t.LunarDate().FlagLeapMonth());
}

TEST(TTransDate, SolarTermAndLunarFeasts) {
  TTransDate t(QDate(2017, 4, 4));
  EXPECT_EQ(t.LunarDate().SolarTerm(), "清明");
  EXPECT_EQ(t.LunarDate().FeastOfLunar(), "清明节");
  t.setDate(QDate(2024, 2, 9));  // the 30th of the twelfth month of 2023
  EXPECT_EQ(t.LunarDate().FeastOfLunar(), "除夕");
  EXPECT_EQ(t.LunarDate().SolarTerm(), "");
  t.setDate(QDate(2024, 10, 1));
  EXPECT_EQ(t.Feast(), "国庆节 国际音乐日 国际老人节");
}

// Setting the same date again does not notify, and an invalid QDate is ignored while the previous
// date is kept.
TEST(TTransDate, SameDateTwiceNotifiesOnce) {
  TTransDate t(QDate(2000, 1, 1));
  Counter n(t);
  t.setDate(QDate(2023, 3, 22));
  t.setDate(QDate(2023, 3, 22));
  EXPECT_EQ(n.component, 1);
  EXPECT_EQ(n.lunar, 0);  // a conversion fills the lunar date without its setters
  t.setDate(QDate());     // an invalid date is no date: ignored
  EXPECT_EQ(n.component, 1);
  EXPECT_EQ(t.Date(), QDate(2023, 3, 22));
}

// Dates outside the calendar, even Julian days beyond an int, are stored and notify once. Their
// lunar date is invalid, with zero fields and empty texts, yet Week still gives a weekday.
TEST(TTransDate, DatesOutsideTheCalendarHaveNoLunarDate) {
  struct Row {
    const char* name;
    QDate date;
  } rows[] = {{"1900-01-30", QDate(1900, 1, 30)},
              {"1800-06-01", QDate(1800, 6, 1)},
              {"2057-02-04", QDate(2057, 2, 4)},
              {"9999-12-31", QDate(9999, 12, 31)},
              {"beyond an int of days", QDate::fromJulianDay(5000000000LL)},
              {"before an int of days", QDate::fromJulianDay(-5000000000LL)}};
  for (const auto& r : rows) {
    TTransDate t(QDate(2024, 1, 1));
    Counter n(t);
    t.setDate(r.date);
    EXPECT_EQ(t.Date(), r.date) << r.name;
    EXPECT_EQ(n.component, 1) << r.name;
    EXPECT_FALSE(t.LunarDate().isValid()) << r.name;
    EXPECT_EQ(t.LunarDate().lMonth(), 0) << r.name;
    EXPECT_EQ(t.LunarDate().lDay(), 0) << r.name;
    EXPECT_EQ(t.LunarDate().cDay(), "") << r.name;
    EXPECT_EQ(t.LunarDateToStr(), "") << r.name;
    EXPECT_FALSE(t.LunarDateToDate(t.LunarDate()).isValid()) << r.name;
    EXPECT_GE(t.Week(), 1) << r.name;
  }
}

// Setters that are out of range, that leave a value unchanged, or that set a day past the month's
// end change nothing and notify nobody. Each setter that takes effect notifies the lunar date and
// the component once, so three such changes give 3 and 3.
TEST(TLunarDate, SetterRules) {
  TTransDate t(QDate(2017, 8, 22));  // lunar 2017-7-1; the seventh month has 29 days
  Counter n(t);
  TLunarDate& ld = t.LunarDate();

  ld.setLMonth(13);
  ld.setLYear(2057);
  ld.setLYear(1899);
  ld.setLMonth(7);  // unchanged
  ld.setLDay(30);   // beyond the month
  EXPECT_EQ(ld.lYear(), 2017);
  EXPECT_EQ(ld.lMonth(), 7);
  EXPECT_EQ(ld.lDay(), 1);
  EXPECT_EQ(n.lunar, 0);
  EXPECT_EQ(n.component, 0);

  ld.setLMonth(12);  // 30 days
  EXPECT_EQ(n.lunar, 1);
  EXPECT_EQ(n.component, 1);
  ld.setLDay(30);
  EXPECT_EQ(t.Date(), QDate(2018, 2, 15));
  // Moving the 30th into a 29-day month cuts it to the 29th instead of refusing the change.
  ld.setLMonth(9);  // 2017's ninth month has 29 days: the 30th is cut to the 29th
  EXPECT_EQ(ld.lDay(), 29);
  EXPECT_EQ(t.Date(), QDate(2017, 11, 17));
  ld.setLDay(31);  // ignored in any month
  EXPECT_EQ(ld.lDay(), 29);
  EXPECT_EQ(n.lunar, 3);
  EXPECT_EQ(n.component, 3);
}

// Day 31 is refused even though 30 is valid here. Going from the 30th to the 1st moves the date 29
// days back: 2018-02-15 − 29 = 2018-01-17.
TEST(TLunarDate, DayThirtyOneIsIgnoredInAThirtyDayMonth) {
  TTransDate t(QDate(2018, 2, 15));  // lunar 2017-12-30
  Counter n(t);
  ASSERT_EQ(t.LunarDate().MaxMonthDays(), 30);
  t.LunarDate().setLDay(31);
  EXPECT_EQ(t.LunarDate().lDay(), 30);
  EXPECT_EQ(n.component, 0);
  t.LunarDate().setLDay(1);
  EXPECT_EQ(t.Date(), QDate(2018, 1, 17));
  EXPECT_EQ(n.lunar, 1);
  EXPECT_EQ(n.component, 1);
}

// The leap sixth month of 2017 starts 29 days after the ordinary sixth, because the ordinary sixth
// has 29 days: 2017-06-24 + 29 = 2017-07-23. The cyclic day follows the new date.
TEST(TLunarDate, TheLeapFlagMovesBetweenTheMonthAndItsLeapMonth) {
  TTransDate t(QDate(2017, 6, 24));  // lunar 2017-6-1
  Counter n(t);
  t.LunarDate().setFlagLeapMonth(true);
  EXPECT_EQ(t.Date(), QDate(2017, 7, 23));
  EXPECT_EQ(t.LunarDate().MaxMonthDays(), 30);
  EXPECT_EQ(t.LunarDate().cDay().toStdString(), CyclicDay(SerialOfDate(QDate(2017, 7, 23))));
  EXPECT_EQ(n.component, 1);
  t.setLeapMonth(false);
  EXPECT_EQ(t.Date(), QDate(2017, 6, 24));
  EXPECT_EQ(n.component, 2);
  // The flag on a month without a leap month changes no date.
  t.LunarDate().setLMonth(5);
  const QDate may = t.Date();
  t.setLeapMonth(true);
  EXPECT_EQ(t.Date(), may);
  EXPECT_FALSE(t.LunarDate().FlagLeapMonth());
}

// v starts from an unrelated date and is then set to the first day of leap 11 in 2033. t takes
// over its fields, which means 2033-12-22, and notifies once.
TEST(TTransDate, WritingTheLunarDate) {
  TTransDate t(QDate(2024, 1, 1));
  Counter n(t);
  TLunarDate v(QDate(2000, 1, 1));
  v.setLYear(2033);
  v.setLMonth(11);
  v.setFlagLeapMonth(true);
  v.setLDay(1);
  t.setLunarDate(v);
  EXPECT_EQ(t.Date(), QDate(2033, 12, 22));
  EXPECT_TRUE(t.LunarDate().FlagLeapMonth());
  EXPECT_EQ(n.component, 1);
  // The component keeps its own lunar date: changing v later does nothing to it.
  v.setLDay(2);
  EXPECT_EQ(t.Date(), QDate(2033, 12, 22));
  t.LunarDate().setLDay(2);
  EXPECT_EQ(t.Date(), QDate(2033, 12, 23));
}

// StrToLunarDate writes into the given lunar date, which moves the component's date. A day past
// the month's end is cut to the last day. The current leap flag is dropped when the year has no
// leap month with that number.
TEST(TTransDate, ReadsLunarDateTexts) {
  TTransDate t(QDate(2024, 1, 1));
  t.StrToLunarDate("2017年 闰6月 1日", t.LunarDate());
  EXPECT_EQ(t.Date(), QDate(2017, 7, 23));
  EXPECT_EQ(t.LunarDateToStr(), "2017年 闰6月 1日");
  t.StrToLunarDate(" 2023 年 12 月 30 日", t.LunarDate());
  EXPECT_EQ(t.Date(), QDate(2024, 2, 9));
  t.StrToLunarDate("2024年 12月 30日", t.LunarDate());  // the month has 29 days: cut
  EXPECT_EQ(t.LunarDateToStr(), "2024年 12月 29日");
  t.setLeapMonth(true);
  t.StrToLunarDate("2024年 5月 3日", t.LunarDate());
  EXPECT_FALSE(t.LeapMonth());  // 2024 has no leap fifth month
}

// Texts with a bad shape and texts out of range both throw std::invalid_argument with the same
// message, unlike ParseLunarText, which reads out-of-range numbers. The date stays as it was each
// time.
TEST(TTransDate, RefusesTextsThatAreNoLunarDate) {
  TTransDate t(QDate(2017, 1, 28));
  const char* bad[] = {"abc",
                       "2017年 六月 1日",
                       "2057年 1月 1日",
                       "1899年 12月 1日",
                       "2017年 13月 1日",
                       "2017年 0月 1日",
                       "2017年 6月 0日",
                       "2017年 6月"};
  for (const char* text : bad) {
    try {
      t.StrToLunarDate(QString::fromUtf8(text), t.LunarDate());
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("不是有效的农历日期"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Date(), QDate(2017, 1, 28)) << text;
  }
}

// By default Sunday is 1 and Monday is 2. With ISO8601, Monday is 1 and Sunday is 7.
TEST(TTransDate, WeekNumbering) {
  TTransDate t(QDate(2024, 2, 11));  // a Sunday
  EXPECT_EQ(t.Week(), 1);
  t.setISO8601(true);
  EXPECT_EQ(t.Week(), 7);
  t.setDate(QDate(2024, 2, 12));
  EXPECT_EQ(t.Week(), 1);
  t.setISO8601(false);
  EXPECT_EQ(t.Week(), 2);
}

TEST(TTransDate, BirthdayTextsOfTheComingDays) {
  // What the birthday window reads: lunar month and day of today and tomorrow.
  TTransDate t(QDate(2023, 4, 5));
  // 2023-04-05 is the 15th of 2023's leap second month, 14 days after that month starts on 03-22.
  // The text carries no leap mark, so it reads the same as a day of the ordinary second month.
  EXPECT_EQ(QString("%1月%2日").arg(t.LunarDate().lMonth()).arg(t.LunarDate().lDay()), "2月15日");
  t.setDate(QDate(2023, 3, 7));
  // 2023-03-07 is the 16th of the ordinary second month, which starts on 2023-02-20.
  EXPECT_EQ(QString("%1月%2日").arg(t.LunarDate().lMonth()).arg(t.LunarDate().lDay()), "2月16日");
}
