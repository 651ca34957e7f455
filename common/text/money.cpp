#include "common/text/money.h"

#include <cmath>
#include <cstdio>

namespace shop {

Money Money::FromDouble(double yuan) {
  if (!std::isfinite(yuan)) return Money();
  // Round on the scaled value after a tiny nudge by the binary error of the input,
  // so 2.675 (stored as 2.67499999...) counts as the 2.675 the user typed.
  double scaled = yuan * kScale;
  double r = std::round(scaled);
  if (std::fabs(scaled - r) < 1e-6 * std::max(1.0, std::fabs(scaled))) return Money(static_cast<int64_t>(r));
  return Money(static_cast<int64_t>(std::llround(scaled)));
}

Money Money::roundedToFen() const {
  const int64_t step = kScale / 100;
  int64_t a = units_ < 0 ? -units_ : units_;
  a = (a + step / 2) / step * step;
  return Money(units_ < 0 ? -a : a);
}

std::string Money::text2() const {
  int64_t f = roundedToFen().units_ / (kScale / 100);
  bool neg = f < 0;
  if (neg) f = -f;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", neg ? "-" : "", static_cast<long long>(f / 100),
                static_cast<long long>(f % 100));
  return buf;
}

Money Money::times(double factor) const { return FromDouble(toDouble() * factor); }

}  // namespace shop
