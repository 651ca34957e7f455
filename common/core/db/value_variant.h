#pragma once
// Database values as the QVariants that models hand to views, and back, with
// their column texts and sort order. Qt Core only (shop::ui by name, as the
// models and pages call them), so services read rows the same way.
#include <QString>
#include <QVariant>

#include "common/core/db/connection.h"

namespace shop::ui {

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
