#pragma once
// The number and money texts of numbers.h as QString, for windows and
// messages. One set for every file, so no unit keeps a copy of its own.
#include <QString>
#include <string>

#include "common/core/text/money.h"
#include "common/core/text/numbers.h"

namespace shop {

// A UTF-8 std::string as QString.
inline QString ToQString(const std::string& s) { return QString::fromStdString(s); }
// 15 significant digits, trailing zeros trimmed (NumberText).
inline QString NumberQ(double v) { return ToQString(NumberText(v)); }
// Two decimals of the decimal value (MoneyText of Money::FromDouble).
inline QString MoneyQ(double v) { return ToQString(MoneyText(Money::FromDouble(v))); }

}  // namespace shop
