/*
 * Tests the parsers that read typed numbers and the formatters that turn numbers into text.
 * ParseMoney and StrToFloatEx drop the yuan sign, commas and surrounding spaces, accept a minus
 * before or after the sign, and give 0 for anything else. ParseMoneyValue does the same into exact
 * ten-thousandths. ParseWholeNumber and ParseDecimal are strict and return nothing instead of 0.
 * The formatters produce grid text, API number text and whole fen.
 */
#include "common/core/text/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
constexpr const char* kYuan = "\xEF\xBF\xA5";  // ￥

std::string Y(const char* rest) { return std::string(kYuan) + rest; }
}  // namespace

// Commas are removed wherever they fall, not checked as thousands groups, so 9,99.5 reads 999.5.
// An exponent, infinity, a second point or sign, or trailing text such as 元 turns the whole text
// into 0, never a partial number.
TEST(ParseMoney, DropsSignsAndCommasReadsTheRest) {
  struct Row {
    const char* name;
    std::string in;
    double want;
  } rows[] = {
      {"sign and comma", Y("1,50.25"), 150.25},
      {"comma anywhere", Y("9,99.5"), 999.5},
      {"minus before sign", "-" + Y("12.00"), -12},
      {"minus after sign", Y("-12.00"), -12},
      {"plain negative", "-12.00", -12},
      {"plain", "3.5", 3.5},
      {"surrounding spaces", "  7.25 ", 7.25},
      {"sign only", Y(""), 0},
      {"empty", "", 0},
      {"not a number", "abc", 0},
      {"trailing junk", "12.5元", 0},
      {"exponent", "1e3", 0},
      {"two points", "1.2.3", 0},
      {"infinity", "inf", 0},
      {"sign twice", "--1", 0},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(shop::ParseMoney(r.in), r.want) << r.name;
    EXPECT_DOUBLE_EQ(shop::StrToFloatEx(r.in), r.want) << r.name;
  }
}

// Rounding works on the decimal digits: 2.67495 goes up to 26750 units, 2.67494999 stays at 26749,
// and text past int64 gives 0.
TEST(ParseMoneyValue, ExactToTheTenThousandth) {
  struct Row {
    const char* name;
    std::string in;
    int64_t units;
  } rows[] = {
      {"sign and comma", Y("1,50.25"), 1502500},
      {"negative", "-" + Y("12.00"), -120000},
      {"fifth decimal rounds up", "2.67495", 26750},
      {"fifth decimal rounds away negative", "-2.67495", -26750},
      {"fifth decimal below half", "2.67494999", 26749},
      {"no whole part", ".5", 5000},
      {"unreadable", "abc", 0},
      {"empty", "", 0},
      {"overflow", "99999999999999999999", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::ParseMoneyValue(r.in).units(), r.units) << r.name;
}

// Surrounding spaces and one sign of either kind are allowed. The int64 maximum parses, but one
// more is refused rather than wrapped.
TEST(ParseWholeNumber, StrictDigitsOnly) {
  struct Row {
    const char* name;
    const char* in;
    std::optional<int64_t> want;
  } rows[] = {
      {"plain", "109", 109},
      {"negative", "-5", -5},
      {"plus", "+5", 5},
      {"spaces", " 42\t", 42},
      {"empty", "", std::nullopt},
      {"blank", "  ", std::nullopt},
      {"decimal", "1.0", std::nullopt},
      {"inner space", "1 2", std::nullopt},
      {"plus minus", "+-5", std::nullopt},
      {"hex", "0x10", std::nullopt},
      {"sign only", "-", std::nullopt},
      {"max", "9223372036854775807", INT64_MAX},
      {"overflow", "9223372036854775808", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::ParseWholeNumber(r.in), r.want) << r.name;
}

// Only a point separates decimals, whatever the locale. A comma, an exponent, nan or a lone point
// returns nothing.
TEST(ParseDecimal, StrictNoLocale) {
  struct Row {
    const char* name;
    const char* in;
    std::optional<double> want;
  } rows[] = {
      {"plain", "12.5", 12.5},           {"whole", "12", 12},
      {"leading point", ".5", 0.5},      {"trailing point", "5.", 5},
      {"negative", " -0.25 ", -0.25},    {"comma separator", "12,5", std::nullopt},
      {"exponent", "1e2", std::nullopt}, {"nan", "nan", std::nullopt},
      {"point only", ".", std::nullopt}, {"empty", "", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::ParseDecimal(r.in), r.want) << r.name;
}

// Grid text rounds to two decimals, shows a missing value as zero, and puts the minus before the
// yuan sign. An amount that rounds to zero shows no minus.
TEST(MoneyGetText, GridLook) {
  struct Row {
    const char* name;
    std::optional<double> in;
    std::string want;
  } rows[] = {
      {"rounded", 3.456, Y("3.46")},
      {"null", std::nullopt, Y("0.00")},
      {"negative puts the minus first", -3.456, "-" + Y("3.46")},
      {"negative zero", -0.001, Y("0.00")},
      {"whole", 100, Y("100.00")},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::MoneyGetText(r.in), r.want) << r.name;
}

// A missing value shows as empty text, and a present double uses its short form, 10.5 rather than
// 10.50.
TEST(NullAsEmptyGetText, NullIsEmpty) {
  EXPECT_EQ(shop::NullAsEmptyGetText(std::optional<std::string>()), "");
  EXPECT_EQ(shop::NullAsEmptyGetText(std::optional<std::string>("张三")), "张三");
  EXPECT_EQ(shop::NullAsEmptyGetText(std::optional<double>()), "");
  EXPECT_EQ(shop::NullAsEmptyGetText(std::optional<double>(10.5)), "10.5");
}

// Output has fifteen significant digits with trailing zeros trimmed and never uses exponent
// notation. 1e-7 is written out in full, digits past the fifteenth become zeros, and infinity
// becomes 0.
TEST(ApiNumberText, FifteenDigitsTrimmedNoExponent) {
  struct Row {
    const char* name;
    double in;
    const char* want;
  } rows[] = {
      {"binary error", 0.1 + 0.2, "0.3"},
      {"whole", 100, "100"},
      {"fraction", 10.5, "10.5"},
      {"negative", -12.34, "-12.34"},
      {"zero", 0, "0"},
      {"negative zero", -0.0, "0"},
      {"small", 0.0001, "0.0001"},
      {"very small stays positional", 1e-7, "0.0000001"},
      {"large", 123456789012.5, "123456789012.5"},
      {"beyond 15 digits", 1234567890123456789.0, "1234567890123460000"},
      {"product", 1.1 * 1.1, "1.21"},
      {"third", 1.0 / 3, "0.333333333333333"},
      {"not finite", std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::ApiNumberText(r.in), r.want) << r.name;
}

// Amounts are rounded to whole fen half away from zero: 12.345 yuan is 1234.5 fen and gives 1235,
// while -0.015 gives -2.
TEST(FenText, WholeFenHalfAway) {
  struct Row {
    const char* name;
    double yuan;
    const char* want;
  } rows[] = {
      {"plain", 12.3, "1230"}, {"half", 12.345, "1235"},   {"binary error", 0.1 + 0.2, "30"},
      {"zero", 0, "0"},        {"negative", -0.015, "-2"},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::FenText(shop::Money::FromDouble(r.yuan)), r.want) << r.name;
}
