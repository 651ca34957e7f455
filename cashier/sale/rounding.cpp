/*
 * Implements the rounding options on Money's integer units. Each rounding works on the magnitude
 * and then puts the sign back.
 */
#include "cashier/sale/rounding.h"

#include "cashier/sale/till_settings.h"

namespace shop::till {
namespace {

// a (>= 0) to a multiple of step, halves to the even multiple.
int64_t RoundTiesEven(int64_t a, int64_t step) {
  int64_t q = a / step;
  const int64_t rem = a % step;
  // Rounds up past half a step, or at exactly half with an odd quotient: 2500 at step 1000 gives
  // 2000, while 3500 gives 4000.
  if (rem * 2 > step || (rem * 2 == step && q % 2 != 0)) ++q;
  return q * step;
}

template <typename F>
Money OnMagnitude(Money m, F f) {
  const int64_t u = m.units();
  const int64_t r = f(u < 0 ? -u : u);
  return Money::FromUnits(u < 0 ? -r : r);
}

}  // namespace

RoundingOptions RoundingOf(const TillSettings& s) { return {s.s4r5, s.quzheng, s.round1}; }

Money RoundS4r5(Money amount) {
  // With the header's 0.005 at 50 units, a yuan is 10000 units. So 1.25 is 12500; adding 50 gives
  // 12550, which rounds to 13000, that is 1.3.
  return OnMagnitude(amount, [](int64_t a) { return RoundTiesEven(a + 50, 1000); });
}

Money RoundQuzheng(Money amount) {
  return OnMagnitude(amount, [](int64_t a) { return RoundTiesEven(a + 500, 10000); });
}

Money DropFraction(Money amount) {
  return OnMagnitude(amount, [](int64_t a) { return a / 10000 * 10000; });
}

Money ApplyRounding(Money amount, const RoundingOptions& o) {
  if (o.s4r5) amount = RoundS4r5(amount);
  if (o.quzheng) amount = RoundQuzheng(amount);
  if (o.round1) amount = DropFraction(amount);
  return amount;
}

// Unlike ApplyRounding, this stops at the first option set instead of chaining them.
Money ApplyRoundingInForce(Money amount, const RoundingOptions& o) {
  if (o.s4r5) return RoundS4r5(amount);
  if (o.quzheng) return RoundQuzheng(amount);
  if (o.round1) return DropFraction(amount);
  return amount;
}

}  // namespace shop::till
