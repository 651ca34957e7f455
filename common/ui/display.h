#pragma once
// Display texts of grid cells and the conversion between database values and
// the QVariants that models hand to views.
#include <QString>
#include <QVariant>

#include "common/core/db/connection.h"
#include "common/core/text/money.h"

namespace shop::ui {

// "￥0.00" look of money cells: NULL shows "￥0.00", others rounded to two
// decimals half away from zero; negatives as "-￥12.00", never "-￥0.00".
QString MoneyGetText(const QVariant& raw);
QString MoneyText(Money m);
// NULL shows an empty text; anything else its column text.
QString NullAsEmptyGetText(const QVariant& raw);
// The column text of a raw value: NULL "", integers as digits, reals in 15
// significant digits without a trailing ".0".
QString ValueDisplayText(const QVariant& raw);

// Flags are stored as -1 (yes) and 0 (no); only -1 counts as yes.
bool FlagIsSet(const QVariant& raw);

QVariant ToVariant(const db::Value& v);
// Null/invalid variants become NULL; bools become -1/0 (the flag convention).
db::Value ToValue(const QVariant& v);

// Sort order of raw values: NULL first, numbers by value, then texts.
// Returns <0, 0 or >0.
int CompareRaw(const QVariant& a, const QVariant& b);

}  // namespace shop::ui
