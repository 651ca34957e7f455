/*
 * Reads and writes number and money texts with no locale. SplitDecimal checks a decimal and splits
 * it into sign, whole digits and fraction digits. ParseDecimal turns those parts into a double and
 * ParseMoneyValue turns them into exact Money; the money readers first drop yuan signs and commas,
 * and give 0 for anything BeyondMoneyLimit. The writers go back to text: MoneyText rounds to fen,
 * and NumberText writes 15 significant digits in positional form.
 */
#include "common/core/text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/core/text/ascii_trim.h"

namespace shop {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a strictly checked decimal text.
struct DecimalParts {
  bool negative = false;
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after it
};

// "-.5" gives negative, whole "" and fraction "5". "." or a lone sign give empty because neither
// side of the point has a digit, and "1 2" gives empty because the trim leaves its inner space.
std::optional<DecimalParts> SplitDecimal(std::string_view text) {
  std::string_view s = TrimSpaces(text);
  DecimalParts d;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    d.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  d.whole = s.substr(0, i);
  if (i < s.size() && s[i] == '.') {
    const size_t start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    d.fraction = s.substr(start, i - start);
  }
  if (i != s.size() || (d.whole.empty() && d.fraction.empty())) return std::nullopt;
  return d;
}

// Drops every "￥" and every ","; what is left is the number.
std::string StripMoneyMarks(std::string_view text) {
  static constexpr std::string_view kYuanSign = "\xEF\xBF\xA5";  // ￥ U+FFE5
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, kYuanSign.size()) == kYuanSign) {
      i += kYuanSign.size();
    } else if (text[i] == ',') {
      ++i;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Is the exact decimal beyond kMaxMoney (one trillion)? Decided on the digits,
// so every money parser draws the line at the same place.
bool BeyondMoneyLimit(const DecimalParts& d) {
  std::string_view whole = d.whole;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  constexpr std::string_view kLimit = "1000000000000";
  // Digit runs of equal length compare as strings in numeric order. The limit itself passes only
  // when every fraction digit is zero: "1000000000000.00" is within, "1000000000000.01" is beyond.
  if (whole.size() != kLimit.size()) return whole.size() > kLimit.size();
  if (whole != kLimit) return whole > kLimit;
  return d.fraction.find_first_not_of('0') != std::string_view::npos;
}

}  // namespace

std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  std::string_view s = TrimSpaces(text);
  // from_chars takes no "+", so the plus is removed here; "+-5" still fails because the character
  // after the plus must be a digit.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  const size_t firstDigit = !plus && !s.empty() && s.front() == '-' ? 1 : 0;
  if (s.size() <= firstDigit || !IsDigit(s[firstDigit])) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseDecimal(std::string_view text) {
  auto d = SplitDecimal(text);
  if (!d) return std::nullopt;
  // Rebuilds the text without a "+" or a bare point: "+.5" becomes "0.5" and "5." becomes "5".
  std::string canonical;
  canonical.reserve(d->whole.size() + d->fraction.size() + 3);
  if (d->negative) canonical += '-';
  canonical += d->whole.empty() ? std::string_view("0") : d->whole;
  if (!d->fraction.empty()) {
    canonical += '.';
    canonical += d->fraction;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), v);
  if (ec != std::errc() || end != canonical.data() + canonical.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

double ParseMoney(std::string_view text) {
  const std::string s = StripMoneyMarks(text);
  const auto d = SplitDecimal(s);
  if (!d || BeyondMoneyLimit(*d)) return 0.0;
  return ParseDecimal(s).value_or(0.0);
}

double StrToFloatEx(std::string_view text) { return ParseMoney(text); }

Money ParseMoneyValue(std::string_view text) {
  const std::string s = StripMoneyMarks(text);
  auto d = SplitDecimal(s);
  if (!d || BeyondMoneyLimit(*d)) return Money();
  // Exact in decimal: whole part and four fraction digits, the fifth rounds.
  // Within the limit none of this can overflow.
  int64_t units = 0;
  for (char c : d->whole) units = units * 10 + (c - '0');
  units *= Money::kScale;
  int64_t frac = 0;
  for (size_t i = 0; i < 4; ++i) frac = frac * 10 + (i < d->fraction.size() ? d->fraction[i] - '0' : 0);
  units += frac;
  // Fraction digits past the fourth are ignored except the fifth, which rounds the magnitude up.
  // "-12.34567" gives 120000 + 3456, bumped by its 7 to 123457, then negated to -123457, so halves
  // go away from zero on either side.
  if (d->fraction.size() > 4 && d->fraction[4] >= '5') ++units;
  return Money::FromUnits(d->negative ? -units : units);
}

std::string MoneyText(Money m) { return m.text2(); }

std::string MoneyText(double yuan) {
  // 2.675 gives 268 fen. A negative value that rounds to 0 fen comes back as 0, since -0 is 0, so
  // no "-0.00" is written.
  auto fen = RoundToScaled(yuan, 2);
  if (!fen) return Money::FromDouble(yuan).text2();  // not finite or huge: saturate like Money
  int64_t f = *fen;
  const bool neg = f < 0;
  if (neg) f = -f;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", neg ? "-" : "", static_cast<long long>(f / 100),
                static_cast<long long>(f % 100));
  return buf;
}

std::string MoneyGetText(std::optional<double> value) {
  std::string t = MoneyText(value.value_or(0.0));
  if (!t.empty() && t.front() == '-') return "-\xEF\xBF\xA5" + t.substr(1);
  return "\xEF\xBF\xA5" + t;
}

std::string NullAsEmptyGetText(const std::optional<std::string>& value) {
  return value.value_or(std::string());
}

std::string NullAsEmptyGetText(std::optional<double> value) {
  return value ? NumberText(*value) : std::string();
}

std::string NumberText(double v) {
  if (!std::isfinite(v) || v == 0) return "0";
  // The 15 significant digits and the decimal exponent, then written out in
  // plain positional form.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // digits d1 d2 ... with the point after the (exp10 + 1)-th digit.
  std::string out = v < 0 ? "-" : "";
  const int point = exp10 + 1;
  const int n = static_cast<int>(digits.size());
  // For 0.3 the digits trim to "3" with exp10 -1, so point is 0 and the text is "0.3". For 100.0
  // the digits are "1" and point is 3, so two zeros follow. For 12.5 the digits are "125" and
  // point is 2, giving "12.5".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<size_t>(point - n), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

std::string ApiNumberText(double v) { return NumberText(v); }

// 123450 units (12.345 yuan) gives 1235 through the half-away-from-zero rounding of Money::fen.
std::string FenText(Money m) { return std::to_string(m.fen()); }

}  // namespace shop
