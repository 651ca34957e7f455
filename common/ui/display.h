#pragma once
// Display texts of grid cells; the conversion between database values and
// the QVariants that models hand to views is common/core/db/value_variant.h.
#include <QString>
#include <QVariant>

#include "common/core/db/value_variant.h"
#include "common/core/text/money.h"

namespace shop::ui {

// "￥0.00" look of money cells: NULL shows "￥0.00", others rounded to two
// decimals half away from zero; negatives as "-￥12.00", never "-￥0.00".
QString MoneyGetText(const QVariant& raw);
QString MoneyText(Money m);
// NULL shows an empty text; anything else its column text.
QString NullAsEmptyGetText(const QVariant& raw);

}  // namespace shop::ui
