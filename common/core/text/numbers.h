#pragma once
// Number texts and parsers. No locale is involved anywhere: the decimal
// separator is always "." and no thousands separators are written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/text/money.h"

namespace shop {

// Strict parsers: surrounding ASCII white space is allowed, nothing else.
// Whole number: an optional sign and decimal digits; empty on overflow.
std::optional<int64_t> ParseWholeNumber(std::string_view text);
// Decimal: an optional sign, digits with at most one "." ("5", "5.", ".5"),
// no exponent, no "inf"/"nan", no thousands separators.
std::optional<double> ParseDecimal(std::string_view text);

// A money text as the till's labels and boxes show it: every "￥" and every ","
// is dropped wherever it stands ("-￥12.00" reads -12, "￥1,50.25" 150.25); the
// rest must be a decimal. Anything unreadable, an empty text, or an amount
// beyond kMaxMoney (one trillion yuan either way) gives 0.
double ParseMoney(std::string_view text);
// The same reading, exact to the ten-thousandth (rounded half away from zero).
Money ParseMoneyValue(std::string_view text);
// The back office's name for ParseMoney; both behave alike.
double StrToFloatEx(std::string_view text);

// Two decimals, halves away from zero, never "-0.00": "12.30", "-0.50".
std::string MoneyText(Money m);
std::string MoneyText(double yuan);  // of the decimal value (2.675 gives "2.68")

// Money in the grids: NULL shows "￥0.00", 3.456 "￥3.46", -3.456 "-￥3.46"
// (the sign goes before the currency sign).
std::string MoneyGetText(std::optional<double> value);
// NULL shows an empty text, anything else its own text (a number in 15
// significant digits, as NumberText).
std::string NullAsEmptyGetText(const std::optional<std::string>& value);
std::string NullAsEmptyGetText(std::optional<double> value);

// 15 significant digits, trailing zeros trimmed, "." as separator, never an
// exponent: 0.1 + 0.2 gives "0.3", 100.0 "100", -0.0 "0". Not finite gives "0".
std::string NumberText(double v);
// A number as the web API wants it (same rules as NumberText).
std::string ApiNumberText(double v);
// Whole fen, halves away from zero (the WeChat scan price): 12.345 yuan gives "1235".
std::string FenText(Money m);

}  // namespace shop
