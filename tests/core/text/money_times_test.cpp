// Money::times takes whole factors exactly in whole units; the result is
// always that of the general path through FromDouble.
#include <gtest/gtest.h>

#include "common/core/text/money.h"

namespace shop::test {
namespace {

TEST(MoneyTimes, WholeFactorsGiveWhatTheGeneralPathGives) {
  for (int64_t u : {0LL, 12345LL, -99999LL, 33300LL, 999999999LL, -999999999LL, 5000000000LL}) {
    for (double f : {0.0, 1.0, 3.0, -2.0, 2.5, 0.9, 100.0, 999999.0, 1e7}) {
      const Money m = Money::FromUnits(u);
      EXPECT_EQ(m.times(f), Money::FromDouble(m.toDouble() * f)) << u << " x " << f;
    }
  }
}

}  // namespace
}  // namespace shop::test
