#pragma once
// Fast forms of the number texts the line cells use. Each gives exactly what
// the common text units give (MoneyText, NumberText, Money::times); they only
// skip the general paths for the plain values a recomputation writes and
// reads hundreds of times.
#include <string>

#include "common/text/money.h"

namespace shop::till {

// "0.00" of an amount, as Money::text2.
std::string MoneyCell(Money m);
// Shortest number text of a quantity, as NumberText.
std::string QuantityCell(double q);
// m times a quantity or factor, as Money::times.
Money Times(Money m, double factor);

}  // namespace shop::till
