/*
 * Names the feasts of a day as text. LunarFeastOf looks up a non-leap lunar date in a fixed table;
 * the last day of the twelfth month and the solar term checked at the end replace any earlier
 * match. SolarFeastOf joins, separated by spaces, Easter, the US Thanksgiving, every matching
 * nth-weekday and last-weekday row, and at most one fixed-day row. Every table is a constexpr
 * array searched linearly, and an empty string means no feast.
 */
#include "cashier/lunar/lunar_feasts.h"

#include <string_view>

#include "cashier/lunar/lunar_names.h"

namespace shop::lunar {
namespace {

struct DayFeast {
  int month, day;
  std::string_view name;
};

constexpr DayFeast kLunarFeasts[] = {
    {1, 1, "春节"},
    {1, 15, "元宵节"},
    {2, 1, "中和节"},
    {2, 2, "龙抬头节"},
    {3, 23, "妈祖生辰"},
    {7, 7, "七夕情人节"},
    {7, 15, "中元节(鬼节、盂兰盆)"},
    {8, 15, "中秋节"},
    {9, 9, "重阳节 中国老年节"},
    {12, 8, "腊八节"},
    {12, 23, "祭灶节"},
    {12, 24, "小年"},
};

// One row per day, in date order.
constexpr DayFeast kSolarFeasts[] = {
    {1, 1, "元旦"},
    {1, 10, "中国人民警察节"},
    {1, 26, "国际海关日"},
    {2, 2, "世界湿地日"},
    {2, 4, "世界抗癌日"},
    {2, 14, "情人节"},
    {2, 21, "国际母语日"},
    {3, 1, "国际海豹日"},
    {3, 3, "全国爱耳日"},
    {3, 5, "学雷锋纪念日 中国青年志愿者服务日"},
    {3, 8, "妇女节"},
    {3, 12, "植树节 孙中山逝世纪念日"},
    {3, 15, "消费者权益日"},
    {3, 17, "中国国医节"},
    {3, 21, "世界森林日 消除种族歧视国际日 世界睡眠日"},
    {3, 22, "世界水日"},
    {3, 23, "世界气象日"},
    {3, 24, "世界防治结核病日"},
    {4, 1, "愚人节"},
    {4, 2, "国际儿童图书日 世界自闭症日"},
    {4, 7, "世界卫生日"},
    {4, 15, "全民国家安全教育日"},
    {4, 22, "世界地球日"},
    {4, 23, "世界读书日"},
    {4, 24, "中国航天日"},
    {4, 25, "全国预防接种宣传日 世界防治疟疾日"},
    {4, 26, "世界知识产权日"},
    {5, 1, "劳动节"},
    {5, 4, "青年节"},
    {5, 8, "世界红十字日"},
    {5, 12, "国际护士节 全国防灾减灾日"},
    {5, 15, "国际家庭日"},
    {5, 17, "世界电信日 世界高血压日"},
    {5, 18, "国际博物馆日"},
    {5, 19, "中国旅游日"},
    {5, 20, "全国学生营养日"},
    {5, 22, "国际生物多样性日"},
    {5, 31, "世界无烟日"},
    {6, 1, "国际儿童节"},
    {6, 5, "世界环境日"},
    {6, 6, "全国爱眼日"},
    {6, 8, "世界海洋日"},
    {6, 14, "世界献血日"},
    {6, 17, "世界防治荒漠化和干旱日"},
    {6, 23, "国际奥林匹克日"},
    {6, 25, "全国土地日"},
    {6, 26, "国际禁毒日"},
    {7, 1, "建党节 香港回归纪念日 世界建筑日"},
    {7, 2, "国际体育记者日"},
    {7, 7, "抗日战争纪念日"},
    {7, 11, "世界人口日 中国航海日"},
    {8, 1, "建军节"},
    {8, 8, "全民健身日"},
    {8, 12, "国际青年日"},
    {8, 15, "全国生态日"},
    {8, 19, "中国医师节"},
    {9, 3, "中国人民抗日战争胜利纪念日"},
    {9, 8, "国际扫盲日 国际新闻工作者日"},
    {9, 10, "教师节 世界预防自杀日"},
    {9, 16, "国际臭氧层保护日"},
    {9, 18, "九一八事变纪念日"},
    {9, 20, "全国爱牙日"},
    {9, 21, "国际和平日"},
    {9, 27, "世界旅游日"},
    {9, 28, "孔子诞辰"},
    {9, 30, "烈士纪念日"},
    {10, 1, "国庆节 国际音乐日 国际老人节"},
    {10, 4, "世界动物日"},
    {10, 8, "全国高血压日"},
    {10, 9, "世界邮政日"},
    {10, 10, "辛亥革命纪念日 世界精神卫生日"},
    {10, 14, "世界标准日"},
    {10, 15, "国际盲人节(白手杖节)"},
    {10, 16, "世界粮食日"},
    {10, 17, "国际消除贫困日"},
    {10, 20, "世界骨质疏松日"},
    {10, 24, "联合国日"},
    {10, 31, "世界勤俭日 世界城市日"},
    {11, 8, "中国记者节"},
    {11, 9, "全国消防日"},
    {11, 10, "世界青年节"},
    {11, 12, "孙中山诞辰纪念日"},
    {11, 14, "世界糖尿病日"},
    {11, 16, "国际宽容日"},
    {11, 17, "国际大学生节"},
    {11, 21, "世界问候日 世界电视日"},
    {12, 1, "世界艾滋病日"},
    {12, 2, "全国交通安全日"},
    {12, 3, "国际残疾人日"},
    {12, 4, "国家宪法日"},
    {12, 5, "国际志愿人员日 世界土壤日"},
    {12, 9, "一二·九运动纪念日 国际反腐败日"},
    {12, 10, "世界人权日"},
    {12, 12, "西安事变纪念日"},
    {12, 13, "南京大屠杀死难者国家公祭日"},
    {12, 18, "国际移徙者日"},
    {12, 20, "澳门回归纪念日"},
    {12, 24, "平安夜"},
    {12, 25, "圣诞节"},
    {12, 26, "毛泽东诞辰纪念日"},
};

// The occurrence n covers days 7n-6 to 7n of the month; for example, the third Sunday falls
// between day 15 and day 21.
struct WeekdayFeast {
  int month, occurrence, weekday;  // weekday: Monday 1 ... Sunday 7
  std::string_view name;
};

constexpr WeekdayFeast kWeekdayFeasts[] = {
    {1, 1, 7, "黑人日"},
    {4, 3, 7, "世界儿童日"},
    {4, 4, 3, "秘书节"},
    {5, 2, 7, "母亲节 救助贫困母亲日"},
    {5, 3, 7, "全国助残日"},
    {5, 3, 2, "国际牛奶日"},
    {6, 3, 7, "父亲节"},
    {7, 1, 6, "国际合作节"},
    {7, 3, 7, "被奴役国家周"},
    {9, 1, 1, "劳动日"},
    {9, 3, 6, "全民国防教育日"},
    {9, 3, 2, "国际和平日(2002年前)"},
    {9, 4, 7, "国际聋人节 世界儿童日"},
    {10, 1, 1, "国际住房日"},
    {10, 2, 1, "感恩节(Canada) Thanksgiving Day"},
    {10, 2, 3, "国际减轻自然灾害日"},
    {12, 2, 7, "国际儿童电视广播日"},
};

struct LastWeekdayFeast {
  int month, weekday;
  std::string_view name;
};

constexpr LastWeekdayFeast kLastWeekdayFeasts[] = {
    {1, 7, "世界麻风日"},
    {3, 1, "全国中小学生安全教育日"},
    {9, 7, "国际海事日 世界心脏日"},
};

}  // namespace

std::string LunarFeastOf(const LunarDay& d, int serial) {
  std::string feast;
  // A day of a leap month gets no lunar feast, though the solar term below still applies to it.
  if (!d.leap) {
    for (const auto& f : kLunarFeasts) {
      if (f.month == d.month && f.day == d.day) {
        feast = f.name;
        break;
      }
    }
    // The last day comes from the month's real length, so a 29-day twelfth month has its eve on
    // day 29. Outside the range MonthDays is 0, and no day matches.
    if (d.month == 12 && d.day == MonthDays(d.year, 12)) feast = "除夕";
  }
  // This test comes last, so it overwrites any lunar feast found above.
  if (SolarTermOn(serial) == 6) feast = "清明节";  // 清明
  return feast;
}

// The Gregorian computus (the "anonymous" algorithm of Meeus and Butcher).
int EasterSerial(int year) {
  // For 2024 this gives h 4 and l 5, so n is 123, which is 31 March.
  const int a = year % 19, b = year / 100, c = year % 100;
  const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int n = h + l - 7 * m + 114;
  // n / 31 is the month (3 or 4) and n % 31 + 1 is the day.
  return SerialOf(year, n / 31, n % 31 + 1);
}

std::string SolarFeastOf(int serial) {
  const SolarDate date = SolarOf(serial);
  const int weekday = IsoWeekday(serial);
  // Days 1 to 7 are the first occurrence and days 15 to 21 the third: day 15 gives 14 / 7 + 1 = 3.
  const int occurrence = (date.day - 1) / 7 + 1;
  std::string feast;

  // Each name before the fixed-day one ends in a space, so a day with no fixed-day feast leaves a
  // trailing space.
  if (serial == EasterSerial(date.year)) feast = "复活节 Easter Sunday ";
  // The fourth Thursday of November.
  if (date.month == 11 && weekday == 4 && occurrence == 4) feast += "感恩节(United States) Thanksgiving Day ";
  for (const auto& f : kWeekdayFeasts) {
    if (f.month == date.month && f.occurrence == occurrence && f.weekday == weekday) {
      feast += f.name;
      feast += ' ';
    }
  }
  // Only the last 7 days of the month can hold the month's last given weekday: in a 31-day month
  // that means days 25 to 31.
  const bool lastWeek = date.day > SolarMonthDays(date.year, date.month) - 7;
  for (const auto& f : kLastWeekdayFeasts) {
    if (lastWeek && f.month == date.month && f.weekday == weekday) {
      feast += f.name;
      feast += ' ';
    }
  }
  // The fixed-day table has one row per day, so the first match is the only one.
  for (const auto& f : kSolarFeasts) {
    if (f.month == date.month && f.day == date.day) {
      feast += f.name;
      break;
    }
  }
  return feast;
}

}  // namespace shop::lunar
