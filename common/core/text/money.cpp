#include "common/core/text/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace shop {
namespace {

constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000,
                              100000000000000000,
                              1000000000000000000};

// a / b rounded half away from zero, for a >= 0, b > 0.
int64_t DivRoundHalfUp(int64_t a, int64_t b) { return a / b + ((a % b) * 2 >= b ? 1 : 0); }

}  // namespace

std::optional<int64_t> RoundToScaled(double v, int decimals) {
  if (!std::isfinite(v) || decimals < 0 || decimals > 10) return std::nullopt;
  if (v == 0) return 0;
  // Fifteen significant digits are what a double reliably holds, and they are
  // the digits the user typed: "%.14e" gives them as d.dddddddddddddde±x.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  int64_t digits = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
  const int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
  // value = digits * 10^(exp10 - 14); scaled = digits * 10^(exp10 - 14 + decimals).
  const int shift = exp10 - 14 + decimals;
  int64_t scaled = 0;
  if (shift >= 0) {
    if (shift > 18 || digits > std::numeric_limits<int64_t>::max() / kPow10[shift]) return std::nullopt;
    scaled = digits * kPow10[shift];
  } else if (-shift <= 18) {
    scaled = DivRoundHalfUp(digits, kPow10[-shift]);
  }
  return v < 0 ? -scaled : scaled;
}

Money Money::FromDouble(double yuan) {
  if (!std::isfinite(yuan)) return Money();
  if (auto u = RoundToScaled(yuan, 4)) return Money(*u);
  return Money(yuan < 0 ? std::numeric_limits<int64_t>::min() + 1 : std::numeric_limits<int64_t>::max());
}

int64_t Money::fen() const {
  // In unsigned arithmetic: the magnitude of the lowest int64 has no int64.
  constexpr uint64_t step = kScale / 100;
  const uint64_t a = units_ < 0 ? 0 - static_cast<uint64_t>(units_) : static_cast<uint64_t>(units_);
  const auto f = static_cast<int64_t>(a / step + ((a % step) * 2 >= step ? 1 : 0));
  return units_ < 0 ? -f : f;
}

Money Money::roundedToFen() const { return Money(fen() * (kScale / 100)); }

std::string Money::text2() const {
  int64_t f = fen();
  const bool neg = f < 0;  // a value that rounds to 0 fen has lost its sign here
  if (neg) f = -f;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", neg ? "-" : "", static_cast<long long>(f / 100),
                static_cast<long long>(f % 100));
  return buf;
}

Money StoredMoney(double yuan) {
  if (!std::isfinite(yuan) || std::fabs(yuan) > static_cast<double>(kMaxMoney.units() / Money::kScale))
    throw MoneyOverflow();
  return Money::FromDouble(yuan);
}

Money StoredMoney(int64_t yuan) {
  const Money m = Money::FromYuan(yuan);
  if (!WithinMoneyLimit(m)) throw MoneyOverflow();
  return m;
}

Money Money::times(double factor) const {
  // Whole factors (most quantities) are exact in whole units; the range
  // keeps the product far inside int64.
  if (factor == std::trunc(factor) && std::fabs(factor) < 1e6 && units_ > -1000000000LL &&
      units_ < 1000000000LL)
    return Money(units_ * static_cast<int64_t>(factor));
  const double product = toDouble() * factor;
  if (!std::isfinite(product)) throw MoneyOverflow();
  const auto u = RoundToScaled(product, 4);
  if (!u) throw MoneyOverflow();
  return Money(*u);
}

}  // namespace shop
