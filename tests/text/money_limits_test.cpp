// One limit for money that can be typed or reached, the same at every parser,
// and arithmetic that reports an overflow instead of wrapping.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "common/text/money.h"
#include "common/text/numbers.h"

using namespace shop;

// Each row is checked at three parsers: ParseMoneyValue in units, ParseMoney in yuan (units
// divided by kScale), and StrToFloatEx, which must equal ParseMoney. "the limit" gives
// 10000000000000000 units for 1000000000000 yuan, four decimal places. Any text past the limit,
// even by 0.00001, parses to 0 rather than failing.
TEST(MoneyLimit, EveryParserDrawsTheLineAtOneTrillion) {
  struct Row {
    const char* name;
    const char* text;
    int64_t units;  // what ParseMoneyValue gives; ParseMoney gives the same in yuan
  } rows[] = {
      {"the limit", "1000000000000", 10000000000000000},
      {"the limit with sign and commas", "-￥1,000,000,000,000.00", -10000000000000000},
      {"just under", "999999999999.9999", 9999999999999999},
      {"a hair over", "1000000000000.0001", 0},
      {"over in the fifth decimal", "1000000000000.00001", 0},
      {"one over", "1000000000001", 0},
      {"quadrillion", "1000000000000000", 0},
      {"beyond int64", "99999999999999999999", 0},
      {"negative over", "-1000000000000.01", 0},
      {"leading zeros", "0001000000000000", 10000000000000000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ParseMoneyValue(r.text).units(), r.units) << r.name;
    EXPECT_DOUBLE_EQ(ParseMoney(r.text), static_cast<double>(r.units) / Money::kScale) << r.name;
    EXPECT_DOUBLE_EQ(StrToFloatEx(r.text), ParseMoney(r.text)) << r.name;
  }
  // The limit is inclusive: kMaxMoney passes, and one unit beyond it on either side fails.
  EXPECT_TRUE(WithinMoneyLimit(kMaxMoney));
  EXPECT_FALSE(WithinMoneyLimit(kMaxMoney + Money::FromUnits(1)));
  EXPECT_FALSE(WithinMoneyLimit(-kMaxMoney - Money::FromUnits(1)));
}

TEST(MoneyArithmetic, OverflowIsAnErrorNeverAWrappedValue) {
  // Every operation in the table below starts from or runs past the int64 ends, so each must throw
  // MoneyOverflow.
  const Money top = Money::FromUnits(std::numeric_limits<int64_t>::max());
  const Money bottom = Money::FromUnits(std::numeric_limits<int64_t>::min());
  const Money one = Money::FromUnits(1);
  struct Row { const char* name; std::function<Money()> op; } rows[] = {
      {"plus", [&] { return top + one; }},
      {"minus", [&] { return bottom - one; }},
      {"plus assign", [&] { Money m = top; m += one; return m; }},
      {"minus assign", [&] { Money m = bottom; m -= one; return m; }},
      {"negate the lowest", [&] { return -bottom; }},
      {"times", [&] { return top.times(2); }},
      {"times a negative", [&] { return top.times(-3.5); }},
      {"times infinity", [&] { return one.times(std::numeric_limits<double>::infinity()); }},
  };
  for (const auto& r : rows) EXPECT_THROW(r.op(), MoneyOverflow) << r.name;
  // Going one unit under the top and back stays in range, so no throw happens and the original
  // value returns.
  EXPECT_EQ((top - one + one).units(), top.units());
  // 1000 units times 1.5 gives exactly 1500.
  EXPECT_EQ(Money::FromUnits(1000).times(1.5).units(), 1500);
}

TEST(MoneyArithmetic, TwoFullPaymentBoxesDoNotWrap) {
  // Each box as typed; beyond the limit a box reads nothing.
  const Money box = ParseMoneyValue("922337203685476");
  // This text is above the one-trillion limit, so the box reads as zero and adding two such boxes
  // cannot overflow.
  EXPECT_TRUE(box.isZero());
  const Money most = ParseMoneyValue("1000000000000");
  // Two values at the limit add to 2e16 units, far below int64's range, and text2 prints two
  // decimals.
  EXPECT_EQ((most + most).text2(), "2000000000000.00");
  // Values that do not come from a parser are still checked.
  const Money raw = Money::FromUnits(9223372036854760000);
  EXPECT_THROW(raw + raw, MoneyOverflow);
  // The sum runs a second time so the caught exception's message can be checked.
  try {
    (void)(raw + raw);
  } catch (const MoneyOverflow& e) {
    EXPECT_STREQ(e.what(), "金额超出范围");
  }
}
