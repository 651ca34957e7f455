#pragma once
// Feasts of the lunar and of the solar calendar (UTF-8 texts).
#include <string>

#include "cashier/lunar/lunar_calendar.h"

namespace shop::lunar {

// The lunar feast of a lunar date: the feast of its month and day, "除夕" on
// the last day of the twelfth month, "清明节" on the day of the solar term
// 清明 (serial is the solar date); a later rule wins. Leap months keep no
// feasts of their own. Empty when none applies.
std::string LunarFeastOf(const LunarDay& d, int serial);

// The solar feasts of a solar date, in this order: Easter, the United States'
// Thanksgiving (fourth Thursday of November), the feasts on the n-th weekday
// of a month, those on the last weekday of a month, and the feast of the
// month and day. Each but the last kind ends with a blank.
std::string SolarFeastOf(int serial);

// Easter Sunday of a Gregorian year (day serial).
int EasterSerial(int year);

}  // namespace shop::lunar
