#pragma once
// The shop analysis: one grouped query per period and one pure function per
// sub-page that turns its groups into chart points and labels; and the
// figures of the health check.
//
// Turnover is the sum of order_detail.subtotal, quantity the sum of amount,
// over every line (bookings included) of the orders dated in the period,
// each line once also where two orders share a number (the statistics'
// count); an optional barcode limits the lines to that goods.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo::analysis {

struct ChartPoint {
  QString label;
  double value = 0;
};
using Points = std::vector<ChartPoint>;

// One goods' total in a period, largest first.
struct GoodsValue {
  int64_t goodsId = 0;
  QString barcode;
  QString name;
  double value = 0;
};
// quantity: sum of amount; else turnover.
std::vector<GoodsValue> GoodsTotals(db::Connection& conn, const QDate& from, const QDate& to, bool quantity);
// 量化分析: the nine largest, then "其他" with the rest (0 when none).
Points TopNineAndOthers(const std::vector<GoodsValue>& largestFirst);

enum class Grouping { Hour, Day, Week, Month };
// Turnover per group key over the days from..to: hour "00".."23", day
// "yyyy-MM-dd", week the Monday "yyyy-MM-dd", month "yyyy-MM". barcode empty:
// all goods.
std::map<QString, Money> TurnoverBy(db::Connection& conn, Grouping g, const QDate& from, const QDate& to,
                                    const QString& barcode = {});
// True when a goods row has the barcode (the barcode box's check).
bool GoodsExists(db::Connection& conn, const QString& barcode);

// The week id: year * 100 + week of year (weeks from Monday, numbered from 0) + 1.
int WeekId(const QDate& day);
QDate MondayOf(const QDate& day);
// Chinese month names whatever the locale: 1 → "一月".
QString MonthName(int month);

// 时间段分析: the hours 0..23.
Points HourPoints(const std::map<QString, Money>& byHour);
// 日环比: the n days up to today, labelled "MM-DD".
Points DayPoints(const std::map<QString, Money>& byDay, const QDate& today, int n);
// 周环比: the n calendar weeks up to this one (back across New Year),
// labelled "第" + the week id's last two digits + "周".
Points WeekPoints(const std::map<QString, Money>& byWeek, const QDate& today, int n);
// 月环比: the n calendar months up to this one, labelled by month name.
Points MonthPoints(const std::map<QString, Money>& byMonth, const QDate& today, int n);
// 同比分析: January to this month of last year and of this year.
struct YearOnYear {
  QString lastTitle, thisTitle;  // "2025营业额"
  Points last, current;          // labelled "一月份"…
};
YearOnYear YearOnYearPoints(const std::map<QString, Money>& byMonth, const QDate& today);
// The first day of each sub-page's period.
QDate DaysBack(const QDate& today, int n);    // n days up to today
QDate WeeksBack(const QDate& today, int n);   // Monday of the week n-1 weeks ago
QDate MonthsBack(const QDate& today, int n);  // first of the month n-1 months ago

// 滞销分析: goods with their quantity sold in the period (0 without a sale),
// fewest first, at most 100; one row per barcode.
struct SlowRow {
  QString barcode;
  QString name;
  double sold = 0;
  double stock = 0;
};
std::vector<SlowRow> SlowMovers(db::Connection& conn, const QDate& from, const QDate& to);
// The same rows for the sub-page's grid.
ui::RowSource SlowMoversQuery(const QDate& from, const QDate& to);

// 利润分析: the ten goods with the largest profit (subtotal less today's cost
// price times the quantity).
std::vector<GoodsValue> TopProfit(db::Connection& conn, const QDate& from, const QDate& to);

// ---- health check --------------------------------------------------------

// The goods and services the health check counts and lists: those the goods
// page shows (not hidden), never the built-in 办卡 and 充值 rows.
inline constexpr const char* kListedItems = "hide = 0 AND goods_id NOT IN (-2, -3)";

struct CodeNameValue {
  QString code;
  QString name;
  QString value;
};
struct HealthFigures {
  int64_t businessDays = 0;
  QString firstDay;  // empty without orders
  int64_t goods = 0, goodsBelow10 = 0, goodsBelow100 = 0;
  int64_t services = 0, servicesBelow10 = 0, servicesBelow100 = 0;
  int64_t members = 0, membersBelow100 = 0, membersBelow1000 = 0;
  int64_t newMembers = 0;
  Money newMemberSpending;
  Money total, cost;
  int months = 1;
  std::optional<double> dbMegabytes;      // dat.db, when present
  std::optional<double> backupMegabytes;  // 数据库备份, when present
  bool optimiseEnabled = false;           // the folder above 100 MB
};
// Every figure under one read transaction; health_check.h reads them part
// by part, as the health-check page shows them.
HealthFigures CheckShop(db::Connection& conn, const QString& appPath, const QDate& today);
// Whole months from the first order's month to this one, both counted
// (years x 12 + months + 1); 1 without orders.
int MonthCount(const QString& firstOrderDate, const QDate& today);
// "###,##0.00" of bytes in MB.
QString MegabyteText(double mb);
// The "查看" lists: goods or services (g_type 1/2) sold below the limit, and
// members whose spending is below it.
std::vector<CodeNameValue> LowSoldItems(db::Connection& conn, int gType, double below);
std::vector<CodeNameValue> LowSpendingMembers(db::Connection& conn, double below);
// The same lists for the "查看" grid.
ui::RowSource LowSoldQuery(int gType, double below);
ui::RowSource LowSpendingQuery(double below);

}  // namespace shop::bo::analysis
