/*
 * Converts between day serials and lunar dates through one table built at compile time. The table
 * lists every month of the range in order with its first serial, year, number and leap flag, ends
 * with a sentinel start for the day after the range, and records each year's first entry. One bit
 * per month of a year's month word gives 29 or 30 days, and one nibble per year gives the month
 * that a leap month follows. FromSolar binary-searches the month starts, and ToSolar indexes them
 * directly; YearDays and LastSerial read differences of starts. The solar conversions are
 * civil-from-days arithmetic that does not use the tables.
 */
#include "cashier/lunar/lunar_calendar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "cashier/lunar/lunar_tables.h"

namespace shop::lunar {
namespace {

constexpr int kYears = kLastYear - kFirstYear + 1;
static_assert(tables::kMonthWords.size() == kYears);
// The leap table packs two years per byte, so it holds half the years, rounded up.
static_assert(tables::kLeapMonths.size() == (kYears + 1) / 2);
static_assert(tables::kSolarTerms.size() == kYears * 12);

constexpr int kFirstDay = 32;  // 1900-01-31

constexpr int LeapOf(int year) {
  if (year < kFirstYear || year > kLastYear) return 0;
  const int i = year - kFirstYear;
  const uint8_t b = tables::kLeapMonths[i / 2];
  // An even year offset is in the high nibble and an odd one in the low nibble: 1901 is offset 1,
  // the low nibble of byte 0.
  return i % 2 == 0 ? b >> 4 : b & 0x0F;
}

// Bit of the month word for month m (or its leap month), top bit first.
constexpr int DaysAt(int year, int position) {
  // Position 0 reads bit 15; position 12, the thirteenth month of a leap year, reads bit 3.
  return (tables::kMonthWords[year - kFirstYear] >> (15 - position)) & 1 ? 30 : 29;
}

// Every month of the range in order, with its first day: the conversion is a
// search over these starts, the way back a direct index.
struct MonthStart {
  int32_t first = 0;
  int16_t year = 0;
  int8_t month = 0;
  bool leap = false;
};

constexpr int CountMonths() {
  int n = 0;
  for (int y = kFirstYear; y <= kLastYear; ++y) n += LeapOf(y) ? 13 : 12;
  return n;
}
constexpr int kMonths = CountMonths();

struct Index {
  std::array<MonthStart, kMonths + 1> months{};  // one more: the day after the range
  std::array<int16_t, kYears + 1> yearFirstMonth{};
};

constexpr Index BuildIndex() {
  Index ix;
  int at = 0;
  int32_t first = kFirstDay;
  for (int y = kFirstYear; y <= kLastYear; ++y) {
    ix.yearFirstMonth[y - kFirstYear] = static_cast<int16_t>(at);
    const int leap = LeapOf(y);
    const int count = leap ? 13 : 12;
    int number = 0;
    for (int pos = 0; pos < count; ++pos) {
      // With leap month 4, positions 0 to 3 are months 1 to 4, position 4 is the leap 4 (its
      // number is not advanced), and positions 5 to 12 are months 5 to 12.
      const bool isLeap = leap && pos == leap;
      if (!isLeap) ++number;
      ix.months[at] = {first, static_cast<int16_t>(y), static_cast<int8_t>(number), isLeap};
      first += DaysAt(y, pos);
      ++at;
    }
  }
  ix.yearFirstMonth[kYears] = static_cast<int16_t>(at);
  // The sentinel's first is the day after the range; LastSerial and YearDays of the last year read
  // it.
  ix.months[at] = {first, kLastYear + 1, 1, false};
  return ix;
}
constexpr Index kIndex = BuildIndex();

static_assert(kIndex.months[0].first == kFirstDay);

// Position of a month within its year's month word.
constexpr int PositionOf(int year, int month, bool leap) {
  const int l = LeapOf(year);
  // With leap month 4: month 3 is at position 2, month 4 at 3, leap 4 at 4, and month 5 at 5.
  return (l && (month > l || (month == l && leap))) ? month : month - 1;
}

}  // namespace

// Days from civil (H. Hinnant's algorithm), shifted to the 1899-12-30 epoch;
// 64-bit inside so that no year of an int overflows on the way.
int SerialOf(int year, int month, int day) {
  // Counting January and February in the previous year puts the leap day at the year's end, so
  // month lengths from March repeat regularly.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day 0 to 1970-01-01; the clamp keeps far years inside an int instead of wrapping.
  const int64_t serial = era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
  return static_cast<int>(std::clamp<int64_t>(serial, INT32_MIN, INT32_MAX));
}

SolarDate SolarOf(int serial) {
  const int64_t z = static_cast<int64_t>(serial) - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

bool IsLeapSolarYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int SolarMonthDays(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapSolarYear(year) ? 29 : kDays[month - 1];
}

int IsoWeekday(int serial) {
  // Day 0 (1899-12-30) was a Saturday.
  const int r = static_cast<int>(((static_cast<int64_t>(serial) + 5) % 7 + 7) % 7);  // Monday 0
  return r + 1;
}

int LeapMonth(int year) { return LeapOf(year); }

int MonthDays(int year, int month, bool leap) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return 0;
  if (leap && LeapOf(year) != month) return 0;
  return DaysAt(year, PositionOf(year, month, leap));
}

int LeapMonthDays(int year) {
  const int l = LeapOf(year);
  return l ? MonthDays(year, l, true) : 0;
}

int YearDays(int year) {
  if (year < kFirstYear || year > kLastYear) return 0;
  const int i = year - kFirstYear;
  // The length is the next year's first start minus this year's first start; the last year uses
  // the sentinel entry.
  return kIndex.months[kIndex.yearFirstMonth[i + 1]].first - kIndex.months[kIndex.yearFirstMonth[i]].first;
}

int MonthsInYear(int year) {
  if (year < kFirstYear || year > kLastYear) return 0;
  return LeapOf(year) ? 13 : 12;
}

int FirstSerial() { return kFirstDay; }
int LastSerial() { return kIndex.months[kMonths].first - 1; }

std::optional<int> NewYearSerial(int year) {
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  return kIndex.months[kIndex.yearFirstMonth[year - kFirstYear]].first;
}

std::optional<LunarDay> FromSolar(int serial) {
  if (serial < kFirstDay || serial > LastSerial()) return std::nullopt;
  // The last month whose first day is on or before the date.
  const auto* begin = kIndex.months.data();
  const auto* end = begin + kMonths;
  // upper_bound finds the first month starting after the date, and the entry before it holds the
  // date. Serial 32 lands on months[1], so the date is month 0, day 1. The search stops before the
  // sentinel, so a date in the last month gets end and steps back to that month.
  const auto* it =
      std::upper_bound(begin, end, serial, [](int s, const MonthStart& m) { return s < m.first; });
  const MonthStart& m = *(it - 1);
  return LunarDay{m.year, m.month, serial - m.first + 1, m.leap};
}

std::optional<int> ToSolar(const LunarDay& d) {
  const int days = MonthDays(d.year, d.month, d.leap);
  if (days == 0 || d.day < 1 || d.day > days) return std::nullopt;
  // MonthDays has already vouched for year, month and leap, so the index is within the year's
  // months.
  const int at = kIndex.yearFirstMonth[d.year - kFirstYear] + PositionOf(d.year, d.month, d.leap);
  return kIndex.months[at].first + d.day - 1;
}

}  // namespace shop::lunar
