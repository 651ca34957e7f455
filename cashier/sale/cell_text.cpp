/*
 * Converts between money amounts and the text of sale-line cells, and multiplies money by a
 * factor. Each function tries a short exact route for plain values and falls back to the general
 * readers (ParseMoneyValue, NumberText, Money::times) for everything else. CellMoney tries
 * PlainMoney first, which reads an optional sign, at most 14 whole digits and a fraction kept to
 * four places.
 */
#include "cashier/sale/cell_text.h"

#include <charconv>
#include <cmath>

#include "cashier/sale/sale_line.h"
#include "common/text/numbers.h"

namespace shop::till {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimals (what the engine writes) read directly; anything else (a
// currency sign, thousands commas, unreadable text) takes the full reading.
std::optional<Money> PlainMoney(const std::string& s) {
  const char* p = s.data();
  const char* e = p + s.size();
  while (p < e && IsSpace(*p)) ++p;
  while (e > p && IsSpace(e[-1])) --e;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  int64_t whole = 0;
  int wholeDigits = 0;
  for (; p < e && IsDigit(*p); ++p) {
    if (++wholeDigits > 14) return std::nullopt;
    whole = whole * 10 + (*p - '0');
  }
  int64_t frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  if (p < e && *p == '.') {
    for (++p; p < e && IsDigit(*p); ++p, ++fracDigits) {
      if (fracDigits < 4) {
        frac = frac * 10 + (*p - '0');
      } else if (fracDigits == 4) {
        // Only the fifth decimal decides rounding: it adds one unit when it is 5 or more, and any
        // later digits are ignored.
        roundUp = *p >= '5';
      }
    }
  }
  // Leftover characters, or a text with no digit at all such as "." or "-", give none so that
  // CellMoney takes the general reading.
  if (p != e || (wholeDigits == 0 && fracDigits == 0)) return std::nullopt;
  // Pads the fraction to four places, so "12.5" keeps frac 5 with one digit and it becomes 5000,
  // added to 12 times kScale.
  for (int i = fracDigits; i < 4; ++i) frac *= 10;
  const int64_t units = whole * Money::kScale + frac + (roundUp ? 1 : 0);
  return Money::FromUnits(neg ? -units : units);
}

}  // namespace

Money CellMoney(const std::string& cell) {
  if (auto m = PlainMoney(cell)) return *m;
  return ParseMoneyValue(cell);
}

std::string MoneyCell(Money m) {
  const int64_t fen = m.fen();
  int64_t a = fen < 0 ? -fen : fen;
  char buf[32];
  char* p = buf;
  if (fen < 0) *p++ = '-';
  // Writes the absolute fen as whole units, a point and two digits; -1205 fen gives a = 1205, then
  // "-", 12, ".", 0 and 5, so "-12.05".
  p = std::to_chars(p, buf + sizeof buf, a / 100).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + a % 100 / 10);
  *p++ = static_cast<char>('0' + a % 10);
  return std::string(buf, p);
}

std::string QuantityCell(double q) {
  // A whole quantity under 1e15 prints as an integer, so 3.0 gives "3"; the bound keeps the cast
  // inside int64.
  if (q == std::trunc(q) && std::fabs(q) < 1e15) return std::to_string(static_cast<int64_t>(q));
  return NumberText(q);
}

Money Times(Money m, double factor) {
  // Whole factors within range are exact in whole units.
  if (factor == std::trunc(factor) && std::fabs(factor) < 1e6 && std::llabs(m.units()) < 1000000000LL)
    return Money::FromUnits(m.units() * static_cast<int64_t>(factor));
  return m.times(factor);
}

}  // namespace shop::till
