/*
 * Checks the text bounds that Period values carry and the SQL fragments built around them. Each
 * period is half-open: it runs from its first moment up to, but not including, its end, so one day
 * ends at the next midnight and a reversed range has equal ends. The later tests bind a day's
 * period to a real query over orderlist. They show which rows at the day's edges fall inside, and
 * that the scaled sum adds tenths with no rounding error.
 */
#include "common/core/db/period.h"

#include <gtest/gtest.h>

#include "common/core/db/connection.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

namespace {

// One parameterised case: got is computed when the suite is built, and expected holds the literal
// bound texts it must match.
struct PeriodCase {
  const char* name;
  Period got;
  Period expected;
};

class PeriodTexts : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTexts, BoundTexts) {
  const PeriodCase& c = GetParam();
  EXPECT_EQ(c.got.from, c.expected.from);
  EXPECT_EQ(c.got.to, c.expected.to);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PeriodTexts,
    ::testing::Values(
        PeriodCase{"one_day", DayPeriod(QDate(2026, 12, 16)), {"2026-12-16", "2026-12-17"}},
        PeriodCase{"days_over_a_year_end",
                   DaysPeriod(QDate(2026, 12, 30), QDate(2027, 1, 2)),
                   {"2026-12-30", "2027-01-03"}},
        PeriodCase{"last_before_first_is_empty",
                   DaysPeriod(QDate(2026, 5, 2), QDate(2026, 5, 1)),
                   {"2026-05-02", "2026-05-02"}},
        PeriodCase{"february_of_a_leap_year", MonthPeriod(QDate(2028, 2, 29)), {"2028-02-01", "2028-03-01"}},
        PeriodCase{"december", MonthPeriod(QDate(2026, 12, 16)), {"2026-12-01", "2027-01-01"}},
        PeriodCase{"moments",
                   MomentsPeriod(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 5)),
                                 QDateTime(QDate(2026, 1, 2), QTime(17, 30, 0))),
                   {"2026-01-02 08:00:05", "2026-01-02 17:30:00"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(Period, TodayComesFromTheClock) {
  test::FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(0, 0, 1)));
  // One second after midnight still yields the whole calendar day, ending at the next midnight.
  EXPECT_EQ(TodayPeriod(clock), (Period{"2026-03-01", "2026-03-02"}));
}

TEST(Period, ConditionAndExactSumTexts) {
  // With no column given the condition uses order_date; the strict less-than on the end keeps the
  // next period's first moment out.
  EXPECT_EQ(PeriodCondition(), "order_date >= ? AND order_date < ?");
  EXPECT_EQ(PeriodCondition("change_date"), "change_date >= ? AND change_date < ?");
  // Each value, with NULL taken as 0, is scaled by 10000 and rounded to an integer before summing,
  // so 0.1 becomes 1000 units and the total is an integer sum.
  EXPECT_EQ(ExactSum("total_money"), "sum(CAST(round(ifnull(total_money,0)*10000) AS INTEGER))");
}

// The day's ends: midnight belongs to the day it starts, the last second of
// the day before does not; the sum of many tenths is exact.
TEST(Period, DayRangeTakesTheWholeDayAndSumsExactly) {
  test::TempShop shop;
  auto& c = shop.conn();
  Transaction t(c);
  const char* insert = "INSERT INTO orderlist (order_id, order_date, total_money) VALUES (?, ?, ?)";
  // One second before the day starts: outside the period.
  c.exec(insert, "before", "2026-12-15 23:59:59", 100.0);
  c.exec(insert, "midnight", "2026-12-16 00:00:00", 0.1);
  for (int i = 0; i < 9; ++i) c.exec(insert, "t" + std::to_string(i), "2026-12-16 12:00:00", 0.1);
  // A NULL money row is counted but adds nothing to the sum.
  c.exec(insert, "null_money", "2026-12-16 13:00:00", Value(Null{}));
  c.exec(insert, "last_second", "2026-12-16 23:59:59", 0.05);
  // The next midnight fails the strict less-than, so it is outside.
  c.exec(insert, "next_day", "2026-12-17 00:00:00", 100.0);
  t.commit();

  auto st =
      c.prepare("SELECT count(*), " + ExactSum("total_money") + " FROM orderlist WHERE " + PeriodCondition());
  // Binds from and to at indexes 1 and 2 and returns 3, the index after the two it bound.
  EXPECT_EQ(BindPeriod(st, 1, DayPeriod(QDate(2026, 12, 16))), 3);
  ASSERT_TRUE(st.step());
  // Midnight, the nine noon rows, the NULL row and the last second make 12.
  EXPECT_EQ(st.getInt(0), 12);
  // 1000 + 9 × 1000 + 0 + 500 = 10500 units.
  EXPECT_EQ(ExactSumValue(st, 1), Money::FromUnits(10500));  // 1.05 exactly
}

TEST(Period, ExactSumOfNoRowsIsZero) {
  test::TempShop shop;
  auto st =
      shop.conn().prepare("SELECT " + ExactSum("total_money") + " FROM orderlist WHERE " + PeriodCondition());
  BindPeriod(st, 1, DayPeriod(QDate(2026, 12, 16)));
  ASSERT_TRUE(st.step());
  // An SQL sum over no rows is NULL, and ExactSumValue turns that into zero money.
  EXPECT_EQ(ExactSumValue(st, 0), Money());
}
