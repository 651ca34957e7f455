// One limit for money that can be typed or reached, the same at every parser,
// and arithmetic that reports an overflow instead of wrapping.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include "common/core/text/money.h"
#include "common/core/text/numbers.h"

using namespace shop;

// Each row goes through three parsers that must agree: ParseMoneyValue gives units, ParseMoney
// gives the same amount in yuan as a double, and StrToFloatEx matches ParseMoney. Amounts up to
// one trillion yuan of either sign read exactly. Past that, even in a fifth decimal that rounding
// would otherwise remove, or past int64, the text reads as zero rather than being clamped.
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
  // kMaxMoney is the bound itself and counts as within. One unit beyond it in either direction
  // does not.
  EXPECT_TRUE(WithinMoneyLimit(kMaxMoney));
  EXPECT_FALSE(WithinMoneyLimit(kMaxMoney + Money::FromUnits(1)));
  EXPECT_FALSE(WithinMoneyLimit(-kMaxMoney - Money::FromUnits(1)));
}

// Every operation that would leave the int64 range of units throws MoneyOverflow. This includes
// negating the lowest value, which has no positive counterpart, and multiplying by infinity.
TEST(MoneyArithmetic, OverflowIsAnErrorNeverAWrappedValue) {
  const Money top = Money::FromUnits(std::numeric_limits<int64_t>::max());
  const Money bottom = Money::FromUnits(std::numeric_limits<int64_t>::min());
  const Money one = Money::FromUnits(1);
  struct Row {
    const char* name;
    std::function<Money()> op;
  } rows[] = {
      {"plus", [&] { return top + one; }},
      {"minus", [&] { return bottom - one; }},
      {"plus assign",
       [&] {
         Money m = top;
         m += one;
         return m;
       }},
      {"minus assign",
       [&] {
         Money m = bottom;
         m -= one;
         return m;
       }},
      {"negate the lowest", [&] { return -bottom; }},
      {"times", [&] { return top.times(2); }},
      {"times a negative", [&] { return top.times(-3.5); }},
      {"times infinity", [&] { return one.times(std::numeric_limits<double>::infinity()); }},
  };
  for (const auto& r : rows) EXPECT_THROW(r.op(), MoneyOverflow) << r.name;
  // Reaching the top is allowed: subtracting one and adding it back returns to the maximum without
  // a throw.
  EXPECT_EQ((top - one + one).units(), top.units());
  EXPECT_EQ(Money::FromUnits(1000).times(1.5).units(), 1500);
}

TEST(MoneyArithmetic, TwoFullPaymentBoxesDoNotWrap) {
  // Each box as typed; beyond the limit a box reads nothing.
  const Money box = ParseMoneyValue("922337203685476");
  // This amount is past the trillion limit, so the parser gives zero and there is nothing left to
  // overflow when two boxes are added.
  EXPECT_TRUE(box.isZero());
  const Money most = ParseMoneyValue("1000000000000");
  // Two amounts at the limit add to two trillion, far inside the int64 range of units.
  EXPECT_EQ((most + most).text2(), "2000000000000.00");
  // Values that do not come from a parser are still checked.
  const Money raw = Money::FromUnits(9223372036854760000);
  EXPECT_THROW(raw + raw, MoneyOverflow);
  // A second evaluation is caught so that the exception's message text can be checked.
  try {
    (void)(raw + raw);
  } catch (const MoneyOverflow& e) {
    EXPECT_STREQ(e.what(), "金额超出范围");
  }
}

// Values a database column or a setting can carry, which no box can type:
// each refused with MoneyOverflow, never wrapped (a UBSan run shows none).
TEST(MoneyFromStoredValues, OutOfRangeIsRefusedNeverWrapped) {
  constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
  constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();
  // FromYuan accepts whole yuan up to the int64 maximum divided by kScale, since one more would
  // overflow when scaled. StoredMoney also enforces the trillion bound for integers and reals, and
  // refuses infinity and NaN.
  struct Row {
    const char* name;
    std::function<Money()> convert;
    std::optional<int64_t> units;  // none: refused
  } rows[] = {
      {"whole yuan", [] { return Money::FromYuan(12); }, 120000},
      {"whole yuan at the edge of Money", [] { return Money::FromYuan(kTop / Money::kScale); },
       kTop / Money::kScale * Money::kScale},
      {"whole yuan past Money", [] { return Money::FromYuan(kTop / Money::kScale + 1); }, std::nullopt},
      {"the largest integer column", [] { return Money::FromYuan(kTop); }, std::nullopt},
      {"the lowest integer column", [] { return Money::FromYuan(kBottom); }, std::nullopt},
      {"a stored integer at the bound", [] { return StoredMoney(int64_t{1'000'000'000'000}); },
       kMaxMoney.units()},
      {"a stored integer past the bound", [] { return StoredMoney(int64_t{1'000'000'000'001}); },
       std::nullopt},
      {"a stored integer past Money", [] { return StoredMoney(kTop); }, std::nullopt},
      {"a stored real", [] { return StoredMoney(12.345); }, 123450},
      {"a stored negative real at the bound", [] { return StoredMoney(-1e12); }, -kMaxMoney.units()},
      {"a stored real past the bound", [] { return StoredMoney(1.5e12); }, std::nullopt},
      {"a stored 1e308", [] { return StoredMoney(1e308); }, std::nullopt},
      {"a stored infinity", [] { return StoredMoney(std::numeric_limits<double>::infinity()); },
       std::nullopt},
      {"a stored NaN", [] { return StoredMoney(std::numeric_limits<double>::quiet_NaN()); }, std::nullopt},
  };
  // Rows with units must convert to exactly that many units; rows without units must throw, so
  // none of these values is clamped or wrapped.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.units) {
      EXPECT_EQ(r.convert().units(), *r.units);
    } else {
      EXPECT_THROW(r.convert(), MoneyOverflow);
    }
  }
}

TEST(MoneyFromStoredValues, TheExtremesOfMoneyShowWithoutWrapping) {
  const Money bottom = Money::FromUnits(std::numeric_limits<int64_t>::min());
  const Money top = Money::FromUnits(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(bottom.text2(), "-922337203685477.58");
  EXPECT_EQ(top.text2(), "922337203685477.58");
  EXPECT_EQ(bottom.fen(), -92233720368547758);
}
