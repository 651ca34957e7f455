/*
 * Turns lunar and solar dates into their traditional names, and lunar dates into text and back.
 * Stem and Branch wrap any integer into their tables through Mod. The cyclic year, month and day
 * names are pairs of those two, offset from the year, from a month count and from the day serial,
 * and Animal shares the year's branch offset. Solar term days come from a packed table per year,
 * and SolarTermOn checks only the two terms of a date's own month. LunarDateToStr and
 * ParseLunarText take the same separators, so with the defaults a text written by one reads back
 * through the other.
 */
#include "cashier/lunar/lunar_names.h"

#include <array>
#include <climits>
#include <cstdint>

#include "cashier/lunar/lunar_tables.h"
#include "common/core/text/numbers.h"

namespace shop::lunar {
namespace {

constexpr std::array<std::string_view, 10> kStems = {"甲", "乙", "丙", "丁", "戊",
                                                     "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                        "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> kAnimals = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                       "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr std::array<std::string_view, kSolarTermCount> kTerms = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

// Floored remainder: C++ % keeps the sign of a, so Mod(-1, 10) is ((-1 % 10) + 10) % 10 = 9, and a
// negative index still lands in 0..n-1. Taking int64_t keeps year + 8 from overflowing an int.
int Mod(int64_t a, int n) { return static_cast<int>(((a % n) + n) % n); }

// Each count is reduced by its own table, so feeding the same k to both steps stem and branch
// together.
std::string Cyclic(int64_t stem, int64_t branch) {
  std::string s(Stem(stem));
  s += Branch(branch);
  return s;
}

// A whole number that does not fit an int is refused rather than cut down, so a huge year fails
// the parse instead of wrapping.
std::optional<int> ReadNumber(std::string_view text) {
  const auto v = ParseWholeNumber(text);
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

std::string_view Stem(int index) { return kStems[Mod(index, 10)]; }
std::string_view Branch(int index) { return kBranches[Mod(index, 12)]; }

// 2017: stem (2017+6) mod 10 = 3 gives 丁, and branch (2017+8) mod 12 = 9 gives 酉; Animal uses the
// same branch offset, so index 9 gives 鸡.
std::string CyclicYear(int lunarYear) { return Cyclic(int64_t{lunarYear} + 6, int64_t{lunarYear} + 8); }

std::string CyclicMonth(int lunarYear, int month) {
  // Months are counted on from lunar 1899: lunar 1900 month 1 gives k = 12 + 1 + 1 = 14, so stem 4
  // is 戊 and branch 2 is 寅.
  const int64_t k = (int64_t{lunarYear} - 1899) * 12 + month + 1;
  return Cyclic(k, k);
}

// Serial 32 (1900-01-31) gives 40: stem 0 is 甲 and branch 4 is 辰; each following day steps both by
// one.
std::string CyclicDay(int serial) { return Cyclic(int64_t{serial} + 8, int64_t{serial} + 8); }

std::string_view Animal(int lunarYear) { return kAnimals[Mod(int64_t{lunarYear} + 8, 12)]; }

std::string_view StarSign(int month, int day) {
  struct Sign {
    int from, to;
    std::string_view name;
  };
  static constexpr Sign kSigns[] = {{321, 419, "白羊座"},  {420, 520, "金牛座"},   {521, 620, "双子座"},
                                    {621, 722, "巨蟹座"},  {723, 822, "狮子座"},   {823, 922, "处女座"},
                                    {923, 1022, "天秤座"}, {1023, 1121, "天蝎座"}, {1122, 1221, "射手座"},
                                    {120, 218, "水瓶座"},  {219, 320, "双鱼座"}};
  // month*100+day makes dates comparable, e.g. 4 May gives 504, which falls in 420..520. 摩羯座 spans
  // the turn of the year (1222..1231 and 101..119), which no single from..to range can hold, so it
  // is the fallback.
  const int v = month * 100 + day;
  for (const auto& s : kSigns)
    if (v >= s.from && v <= s.to) return s.name;
  return "摩羯座";
}

std::string_view SolarTermName(int index) {
  if (index < 0 || index >= kSolarTermCount) return {};
  return kTerms[index];
}

int SolarTermDay(int year, int index) {
  if (year < kFirstYear || year > kLastYear || index < 0 || index >= kSolarTermCount) return 0;
  // Each year holds 12 bytes, one per solar month, and index/2 picks the month's byte. The high
  // nibble gives the first term as days before the 15th and the low nibble the second term as days
  // after it: a high nibble of 9 means day 6.
  const uint8_t b = tables::kSolarTerms[(year - kFirstYear) * 12 + index / 2];
  return index % 2 == 0 ? 15 - (b >> 4) : 15 + (b & 0x0F);
}

int SolarTermOn(int serial) {
  const SolarDate d = SolarOf(serial);
  const int first = (d.month - 1) * 2;
  // For a year out of range SolarTermDay gives 0, which no day equals, so the result is -1.
  if (SolarTermDay(d.year, first) == d.day) return first;
  if (SolarTermDay(d.year, first + 1) == d.day) return first + 1;
  return -1;
}

// A blank follows the year and month separators; the leap separator goes straight before the month
// number.
std::string LunarDateToStr(const LunarDay& d, const LunarSeparators& s) {
  std::string out = std::to_string(d.year);
  out += s.year;
  out += ' ';
  if (d.leap) out += s.leapMonth;
  out += std::to_string(d.month);
  out += s.month;
  out += ' ';
  out += std::to_string(d.day);
  out += s.day;
  return out;
}

std::optional<LunarText> ParseLunarText(std::string_view text, const LunarSeparators& s) {
  // An empty separator would be found at once wherever it is searched for, so the text could not
  // be split.
  if (s.year.empty() || s.month.empty() || s.day.empty()) return std::nullopt;
  LunarText r;
  // The leap separator is looked for anywhere in the text, not only at the month; an empty leap
  // separator never sets the flag.
  r.leap = !s.leapMonth.empty() && text.find(s.leapMonth) != std::string_view::npos;

  // Each later separator is searched for only after the end of the one before, so "2017年 6月 1日"
  // splits into "2017", " 6" and " 1"; text after the day separator is ignored.
  const size_t y = text.find(s.year);
  if (y == std::string_view::npos) return std::nullopt;
  const size_t monthFrom = y + s.year.size();
  const size_t m = text.find(s.month, monthFrom);
  if (m == std::string_view::npos) return std::nullopt;
  const size_t dayFrom = m + s.month.size();
  const size_t d = text.find(s.day, dayFrom);
  if (d == std::string_view::npos) return std::nullopt;

  std::string month(text.substr(monthFrom, m - monthFrom));
  if (r.leap) {
    // The leap separator stands before the month number.
    const size_t at = month.find(s.leapMonth);
    if (at != std::string::npos) month.erase(at, s.leapMonth.size());
  }
  const auto year = ReadNumber(text.substr(0, y));
  const auto mon = ReadNumber(month);
  const auto day = ReadNumber(text.substr(dayFrom, d - dayFrom));
  if (!year || !mon || !day) return std::nullopt;
  r.year = *year;
  r.month = *mon;
  r.day = *day;
  return r;
}

}  // namespace shop::lunar
