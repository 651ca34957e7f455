#pragma once
// The Chinese lunar calendar of lunar years 1900 to 2056: month lengths, leap
// months and the conversion between solar dates and lunar dates.
//
// Solar dates are day serials counted from 1899-12-30 (day 0), so 1900-01-31,
// the first day of lunar 1900, is day 32. Everything here is a pure function
// over the generated tables; a date outside the range has no lunar date (an
// empty optional), answered at once.
#include <optional>

namespace shop::lunar {

inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2056;

// ---- Solar dates (proleptic Gregorian; serials of an int, years of a few million) ----

struct SolarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const SolarDate&) const = default;
};

int SerialOf(int year, int month, int day);
inline int SerialOf(const SolarDate& d) { return SerialOf(d.year, d.month, d.day); }
SolarDate SolarOf(int serial);
bool IsLeapSolarYear(int year);
int SolarMonthDays(int year, int month);  // 0 for a month outside 1..12
int IsoWeekday(int serial);               // Monday 1 ... Sunday 7

// ---- Lunar months ----

struct LunarDay {
  int year = 0;
  int month = 0;  // 1..12; a leap month has the number of the month it repeats
  int day = 0;
  bool leap = false;
  bool operator==(const LunarDay&) const = default;
};

// The month of `year` that is followed by a leap month; 0 for none and for
// years outside the range.
int LeapMonth(int year);
// Days of month `month` (its leap month when `leap`); 0 when there is no such
// month (year outside the range, month outside 1..12, or no such leap month).
int MonthDays(int year, int month, bool leap = false);
int LeapMonthDays(int year);  // 0 when the year has no leap month
int YearDays(int year);       // 0 outside the range
int MonthsInYear(int year);   // 12 or 13; 0 outside the range

// The first and the last day serial that have a lunar date.
int FirstSerial();
int LastSerial();
// Day serial of the first day of a lunar year; empty outside the range.
std::optional<int> NewYearSerial(int year);

// Solar day serial to lunar date; empty outside FirstSerial()..LastSerial().
std::optional<LunarDay> FromSolar(int serial);
// Lunar date to solar day serial; empty unless `d` is a real date of the
// range (a leap flag on a month that has no leap month is not one).
std::optional<int> ToSolar(const LunarDay& d);

}  // namespace shop::lunar
