#pragma once
// The till's rounding options. Each rounds the magnitude of an amount and
// keeps its sign, so a return refunds exactly what the sale charged.
#include <cmath>

#include "common/core/text/money.h"

namespace shop::till {

struct TillSettings;

struct RoundingOptions {
  bool s4r5 = false;     // add 0.005, then to one decimal, ties to even
  bool quzheng = false;  // add 0.05, then to a whole yuan, ties to even
  bool round1 = false;   // drop the fraction
};

RoundingOptions RoundingOf(const TillSettings& settings);

Money RoundS4r5(Money amount);
Money RoundQuzheng(Money amount);
Money DropFraction(Money amount);
// Every option that is set, in the order s4r5, quzheng, round1.
Money ApplyRounding(Money amount, const RoundingOptions& options);
// The one option in force (the settings let at most one be on), for the
// discount dialog.
Money ApplyRoundingInForce(Money amount, const RoundingOptions& options);

// A discount rate as the line stores and shows it: a whole percent ("0." format).
inline int WholeRate(double rate) { return static_cast<int>(std::lround(rate)); }

}  // namespace shop::till
