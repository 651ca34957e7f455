/*
 * Checks how doubles become Money and how amounts become two-decimal text. FromDouble rounds the
 * decimal as typed, not the stored binary value, to ten-thousandths, half away from zero. It maps
 * NaN and infinity to zero and keeps the sign of huge values. MoneyText rounds once to fen the
 * same way and never prints a minus on zero.
 */
#include "common/core/text/money.h"

#include <gtest/gtest.h>

#include "common/core/text/numbers.h"

using shop::Money;

// 2.67495 is stored just below its typed value, yet it still rounds up to 26750, because the typed
// decimal is what gets rounded.
TEST(MoneyFromDouble, RoundsTheTypedDecimalHalfAwayFromZero) {
  struct Row {
    const char* name;
    double in;
    int64_t units;
  } rows[] = {
      {"exact", 12.3, 123000},
      {"sum with binary error", 0.1 + 0.2, 3000},
      {"half stored below", 2.67495, 26750},
      {"negative half", -2.67495, -26750},
      {"below half", 1.23454, 12345},
      {"fifth decimal half", 1.00005, 10001},
      {"tiny", 0.00004, 0},
      {"zero", -0.0, 0},
      {"large", 12345678.9012, 123456789012},
  };
  for (const auto& r : rows) EXPECT_EQ(Money::FromDouble(r.in).units(), r.units) << r.name;
}

TEST(MoneyFromDouble, NotFiniteIsZeroAndHugeSaturates) {
  EXPECT_EQ(Money::FromDouble(std::numeric_limits<double>::quiet_NaN()).units(), 0);
  EXPECT_EQ(Money::FromDouble(std::numeric_limits<double>::infinity()).units(), 0);
  EXPECT_GT(Money::FromDouble(1e300).units(), 0);
  EXPECT_LT(Money::FromDouble(-1e300).units(), 0);
}

// The double overload rounds straight from the value to two decimals. Amounts that round to zero
// print 0.00, while -0.005 keeps its sign because it rounds away to -0.01.
TEST(MoneyText, TwoDecimalsHalfAwayNeverMinusZero) {
  struct Row {
    const char* name;
    double in;
    const char* want;
  } rows[] = {
      {"plain", 12.3, "12.30"},
      {"typed half", 2.675, "2.68"},
      {"negative half", -2.675, "-2.68"},
      {"small negative to zero", -0.004, "0.00"},
      {"negative zero", -0.0, "0.00"},
      {"below half", 1.0049, "1.00"},
      // Rounded once, from the value itself: 1.004951 is nearer 1.00 than 1.01.
      {"no double rounding", 1.004951, "1.00"},
      {"just negative", -0.005, "-0.01"},
      {"thousands", 123456.785, "123456.79"},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::MoneyText(r.in), r.want) << r.name;
}

TEST(MoneyText, OfMoneyValues) {
  struct Row {
    const char* name;
    int64_t units;
    const char* want;
  } rows[] = {
      {"half fen up", 26750, "2.68"},
      {"half fen down negative", -26750, "-2.68"},
      {"rounds to zero", -40, "0.00"},
      {"under a yuan", -5000, "-0.50"},
  };
  // Units are rounded to fen half away from zero, so 26750 units (2.675 yuan) shows 2.68 and -40
  // units shows 0.00.
  for (const auto& r : rows) EXPECT_EQ(shop::MoneyText(Money::FromUnits(r.units)), r.want) << r.name;
}

// fen rounds ten-thousandths to whole fen half away, so 1.005 yuan gives 101 and -1.005 gives
// -101. times scales units, so 12.5 × 0.85 is exactly 106250 units.
TEST(Money, FenAndRoundedToFen) {
  EXPECT_EQ(Money::FromDouble(1.005).fen(), 101);
  EXPECT_EQ(Money::FromDouble(-1.005).fen(), -101);
  EXPECT_EQ(Money::FromDouble(1.0049).roundedToFen().units(), 10000);
  EXPECT_EQ(Money::FromDouble(0.3).times(3).units(), 9000);
  EXPECT_EQ(Money::FromDouble(12.5).times(0.85).units(), 106250);
}
