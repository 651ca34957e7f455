#pragma once
// The statistics pages' figures as plain queries: rows out, Money totals
// beside them. Each figure's statement lives here once; the pages and the
// report bindings only show what these return.
//
// Periods are whole days, both ends included. An order belongs to a day by
// the date part of order_date; the statements compare order_date as a text
// range so the date index is used.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text/money.h"
#include "common/ui/page_model.h"

namespace shop::db {
class Connection;
}

namespace shop::bo::stats {

// The user box's first entry: no seller filter.
inline constexpr const char* kAllSellers = "所有收银员";
// The class shown for goods without one (NULL or empty alike).
inline constexpr const char* kNoClass = "未分类";

// The condition "without card fees and recharges" on an orderlist row named o.
extern const char* const kWithoutCardFeesAndRecharges;

// Day page list: the day's orders without card fees and recharges.
struct DayOrderRow {
  QString orderId;
  QString cardId;
  Money totalMoney;
  Money profit;  // maolirun
  QString seller;
  QString salesName;
};
struct DayList {
  std::vector<DayOrderRow> rows;
  Money totalMoney;
  Money totalProfit;
};
// The day list as its page shows it (yuan columns; profit as maolirun).
enum class DayCol { OrderId, Seller, SalesName, CardId, TotalMoney, Maolirun };
const ui::PageColumns<DayCol>& DayColumns();
ui::RowSource DayListQuery(const QDate& day, const QString& seller);
// The day list's statement: ?1, ?2 the period, ?3 the seller ('' for all).
std::string DayListSql();
// seller empty or kAllSellers: every user's orders.
DayList DayOrders(db::Connection& conn, const QDate& day, const QString& seller);

// Day report: every order of the day (card fees and recharges included)
// and the lines of those orders.
struct ReportOrderRow {
  QString orderId;
  QString cardId;
  Money totalMoney;
  Money totalCost;
  Money cash;
  Money yinlian;
  Money weixin;
  Money zhifb;
  QString seller;
  int64_t salesId = 0;
  QString salesName;  // empty when sales_id names no salesperson
  QString orderDate;
};
struct ReportLineRow {
  int64_t detailId = 0;
  QString orderId;
  QString barcode;
  int64_t goodsId = 0;
  double amount = 0;
  Money subtotal;
  Money price;        // the retail price of the line's goods_id
  QString zhekou;     // subtotal / (price x amount) x 100, "" when either is 0
  QString goodsName;
  QString guige;
};
struct DayReport {
  std::vector<ReportOrderRow> orders;
  std::vector<ReportLineRow> lines;  // in order of the orders, then detail_id
};
DayReport DayReportData(db::Connection& conn, const QDate& day, const QString& seller);

// Month page per-day list, without card fees and recharges.
struct MonthDayRow {
  QString day;  // yyyy-MM-dd
  Money totalMoney;
  Money profit;
  Money ticheng;
};
struct MonthDays {
  std::vector<MonthDayRow> rows;
  Money totalMoney;
  Money totalProfit;
  Money totalTicheng;
};
MonthDays MonthByDay(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller);
enum class MonthDayCol { Riqi, TotalMoney, Maolirun, Ticheng };
const ui::PageColumns<MonthDayCol>& MonthDayColumns();
ui::RowSource MonthByDayQuery(const QDate& from, const QDate& to, const QString& seller);

// Month page per-class list: every line of the period's orders.
struct ClassRow {
  QString className;
  double amount = 0;
  Money subtotal;
};
struct ClassList {
  std::vector<ClassRow> rows;
  double totalAmount = 0;
  Money totalSubtotal;
};
ClassList MonthByClass(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller);
enum class ClassCol { ClassName, Amount, Subtotal };
const ui::PageColumns<ClassCol>& ClassColumns();
ui::RowSource MonthByClassQuery(const QDate& from, const QDate& to, const QString& seller);

// Month report: the period's orders without card fees and recharges, by date.
struct MonthReport {
  std::vector<ReportOrderRow> orders;
  double totalAmount = 0;  // "total_amount": quantities of every line, seller filter
  Money chongzhi;          // recharge history of the period, no seller filter
  Money totalMoney;
  Money totalProfit;
};
MonthReport MonthReportData(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller);

// "yue": "yyyy年MM月", or "from-to" when the two lie in different months.
QString MonthPeriodText(const QDate& from, const QDate& to);

// Top 100 by quantity (lines "bk" and "cz" skipped, no seller filter).
struct TopRow {
  int64_t goodsId = 0;
  QString barcode;  // bcode
  QString name;
  QString goodsNo;
  QString className;
  Money price;
  double sum3 = 0;  // quantity
  Money sum4;       // line amount
};
struct TopReport {
  std::vector<TopRow> rows;
  Money sum1;  // the 100 barcodes with the highest line amount, bookings included
  Money sum2;  // every line of the period
};
TopReport TopSellers(db::Connection& conn, const QDate& from, const QDate& to);

// Year page summary over every order of the year.
struct YearSummary {
  Money totalMoney;
  Money profit;
  int64_t orders = 0;
  int64_t members = 0;
  Money recharge;
  Money gifts;
};
YearSummary YearFigures(db::Connection& conn, int year);
struct YearMonthRow {
  QString yue;  // "01".."12"
  Money sum1;   // total_money
  Money sum2;   // total_cost
  Money sum3;   // sum1 - sum2
};
struct YearReport {
  std::vector<YearMonthRow> months;
  double totalAmount = 0;
  Money sum1;
  Money sum2;
  Money sum3;
};
YearReport YearReportData(db::Connection& conn, int year);
// The year box's text as a year; empty when it is not a whole number.
// "本年度" is the current year.
std::optional<int> ParseYearText(const QString& text, int currentYear);
// The "年利润率" text: "0.00" for no sales.
QString ProfitRateText(Money profit, Money sales);

// Stock page: per class over visible counted goods with stock above 0.
struct StockClassRow {
  QString className;
  double amount = 0;
  Money cost;       // 进货价值
  Money sale;       // 预计销售
  Money gain;       // 预计毛利额
  double rate = 0;  // maolilv
};
struct StockList {
  std::vector<StockClassRow> rows;
  double totalAmount = 0;
  Money totalCost;
  Money totalSale;
  Money totalGain;
  double totalRate = 0;
};
StockList StockByClass(db::Connection& conn);
enum class StockCol { ClassName, Amount, Cost, Sale, Gain, Maolilv };
const ui::PageColumns<StockCol>& StockColumns();
ui::RowSource StockByClassQuery();
// The rate of the totals: 0 when nothing would be sold.
double MarginRate(Money gain, Money sale);
// A margin rate as the grid shows it: "12.34%", "100.00%" for none.
QString RateText(const QVariant& rate);

// Low-stock list (one row per barcode) and the threshold it used.
struct LowStockRow {
  QString className;
  QString barcode;
  QString goodsNo;
  QString name;
  QString guige;
  double kucun = 0;
  Money jinjia;
  QString pifaId;
  QString supName;
};
struct LowStock {
  double threshold = 3;
  std::vector<LowStockRow> rows;
};
LowStock LowStockList(db::Connection& conn);

// Commission page: per goods over the period's lines with goods_id above 0.
struct CommissionRow {
  int64_t goodsId = 0;
  QString name;
  QString barcode;
  double tamount = 0;
  Money salemoney;
  Money tcmoney;
};
struct CommissionList {
  std::vector<CommissionRow> rows;
  double totalAmount = 0;
  Money totalSales;
  Money totalCommission;
};
CommissionList Commissions(db::Connection& conn, const QDate& from, const QDate& to);
enum class CommissionCol { Name, Barcode, Tamount, Salemoney, Tcmoney };
const ui::PageColumns<CommissionCol>& CommissionColumns();
ui::RowSource CommissionsQuery(const QDate& from, const QDate& to);

// Users for the user boxes: kAllSellers, then every seller in table order.
QStringList SellerChoices(db::Connection& conn);

// A quantity as the footers show it ("0.0").
QString QuantityText(double amount);

}  // namespace shop::bo::stats
