#pragma once
// Traditional names of dates (UTF-8 texts): cyclic stem-branch names, zodiac
// animals, star signs, solar terms, and the lunar date as text.
#include <optional>
#include <string>
#include <string_view>

#include "cashier/lunar/lunar_calendar.h"

namespace shop::lunar {

std::string_view Stem(int index);    // 0..9: 甲 ... 癸
std::string_view Branch(int index);  // 0..11: 子 ... 亥

// Cyclic names: a stem followed by a branch.
std::string CyclicYear(int lunarYear);              // 2017: 丁酉
std::string CyclicMonth(int lunarYear, int month);  // lunar 1900-01: 戊寅 (a leap month: that of its number)
std::string CyclicDay(int serial);                  // 1900-01-31: 甲辰
std::string_view Animal(int lunarYear);             // 2017: 鸡

// Star sign of a solar month and day; 摩羯座 outside the other signs.
std::string_view StarSign(int month, int day);

// The 24 solar terms in the order of the solar year: 0 小寒 (early January)
// ... 23 冬至. Term 2(m-1) is the first of solar month m, 2(m-1)+1 the second.
inline constexpr int kSolarTermCount = 24;
std::string_view SolarTermName(int index);  // empty outside 0..23
// Day of its month on which term `index` falls in solar year `year`; 0 when
// the year is outside 1900..2056.
int SolarTermDay(int year, int index);
// The term that falls on a solar date, or -1.
int SolarTermOn(int serial);

// Separators of the lunar date text.
struct LunarSeparators {
  std::string year = "年";
  std::string month = "月";
  std::string day = "日";
  std::string leapMonth = "闰";
};

// "2017年 6月 1日", in a leap month "2017年 闰6月 1日".
std::string LunarDateToStr(const LunarDay& d, const LunarSeparators& s = {});

// The numbers of a lunar date text (not checked against the calendar):
// the year before the first year separator, the month up to the next month
// separator, the day up to the day separator, each a whole number with blanks
// around it allowed; `leap` tells whether the text holds the leap separator
// (which may stand before the month number). Empty when a part is missing or
// not a number.
struct LunarText {
  int year = 0;
  int month = 0;
  int day = 0;
  bool leap = false;
};
std::optional<LunarText> ParseLunarText(std::string_view text, const LunarSeparators& s = {});

}  // namespace shop::lunar
