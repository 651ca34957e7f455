#pragma once
// The statistics pages' figures: rows out, Money totals beside them. Every
// figure comes from one count of its period (PeriodCount below), which the
// till's day figures use as well; the pages and the report bindings only
// show what these return.
//
// Periods are whole days, both ends included. An order belongs to a day by
// the date part of order_date; the statements compare order_date as a text
// range so the date index is used.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/db/period.h"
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

// ---- The count of a period ----------------------------------------------
//
// Old files hold orders that share a number (two saved in the same second),
// and lines name their order only by that number. So orders and lines are
// counted apart: every order row once, every line once for its number. An
// order is a card fee or recharge when a line of its number is on "bk" or
// "cz"; where a number is shared, each such line marks the one order that
// matches it (its amount, no user, card "0" or none, no cost), so a sale is
// never hidden behind a booking of the same second. Money is read as whole
// ten-thousandths per value, the rounding of db::ExactSum.

struct PeriodOrder {
  int64_t rowid = 0;
  std::string orderId;
  std::string orderDate;
  Money totalMoney, totalCost, ticheng;
  Money cash, yinlian, weixin, zhifb, wxtransfer, alitransfer;
  std::string cardId;
  bool cardIdNull = false;
  std::string seller;
  bool sellerNull = false;
  int64_t salesId = 0;
  bool salesIdNull = false;
  bool booking = false;  // a card fee or recharge
  bool passes = true;    // taken by the seller filter

  Money profit() const { return totalMoney - totalCost; }
  // What no other means paid: the stored-value part.
  Money kafu() const { return totalMoney - cash - yinlian - weixin - zhifb - wxtransfer - alitransfer; }
  // "yyyy-MM-dd" of order_date.
  std::string_view day() const { return std::string_view(orderDate).substr(0, 10); }
};

// One line, as forEachLine hands it on; barcode is valid during the call.
struct PeriodLine {
  int64_t detailId = 0;
  std::string_view barcode;
  bool barcodeNull = false;
  int64_t goodsId = 0;
  bool goodsIdNull = false;
  double amount = 0;
  Money subtotal, ticheng;
  // The order the line is counted for: its booking, or the first sale of its number.
  const PeriodOrder* order = nullptr;
  // Taken by the seller filter: its order, or any sale of its number, passes.
  bool passes = true;
  bool isBooking() const { return !barcodeNull && (barcode == "bk" || barcode == "cz"); }
};

class PeriodCount {
 public:
  // Reads every order of the period (all users; `passes` marks the ones the
  // seller filter takes) and tells card fees and recharges apart by one
  // indexed look-up of the period's "bk" and "cz" lines. seller: empty or
  // kAllSellers for every user. The caller holds a db::ReadTransaction over
  // this and forEachLine, so both see one state of the file.
  PeriodCount(db::Connection& conn, const db::Period& period, const QString& seller);

  const std::vector<PeriodOrder>& orders() const { return orders_; }
  // Each line of the period's orders once, in the order of the orders
  // (order_date, then row), then detail_id.
  void forEachLine(const std::function<void(const PeriodLine&)>& visit) const;

  // The statements, for the plan test.
  static std::string OrdersSql();
  static std::string BookingLinesSql();
  static std::string LinesSql();

 private:
  struct Group {
    std::vector<int> members;  // order indexes sharing one number
    int firstSale = -1;         // the first that is no booking (-1: none)
    int firstPassingSale = -1;  // the first sale the seller filter takes
  };
  void readOrders();
  void markBookings();
  int indexOfRowid(int64_t rowid) const;

  db::Connection& conn_;
  db::Period period_;
  std::string seller_;
  std::vector<PeriodOrder> orders_;
  // Per order: the first of its number (whose row carries the number's lines),
  // and its group when the number is shared (-1 otherwise).
  std::vector<char> firstOfNumber_;
  std::vector<int> groupOf_;
  std::vector<Group> groups_;
  // "bk"/"cz" lines of shared numbers: the order each belongs to.
  std::unordered_map<int64_t, int> bookingOwner_;
  mutable std::unordered_map<int64_t, int> rowidIndex_;
};

// A seller box's text as the filter: "" for every user.
std::string SellerFilterText(const QString& seller);

// What the figures show of a goods row; read once per goods, never per line.
struct GoodsFacts {
  bool found = false;  // no row: every text NULL
  std::optional<std::string> barcode, name, className;
  std::string guige, goodsNo;
  Money price;
};
using GoodsById = std::unordered_map<int64_t, GoodsFacts>;
GoodsById ReadGoods(db::Connection& conn, std::vector<int64_t> goodsIds);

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
// seller empty or kAllSellers: every user's orders. In the order they were saved.
DayList DayOrders(db::Connection& conn, const QDate& day, const QString& seller);

// Day report: every order of the day (card fees and recharges included)
// and the lines of those orders.
struct ReportOrderRow {
  int64_t rowid = 0;  // tells apart two orders of one number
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
  int64_t orderRowid = 0;  // the order it is listed under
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
  // Card fees or recharges among the orders: the total then differs from the
  // day page's, which leaves them out.
  bool withBookings = false;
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

// Both grids of the month page from one count of the period.
struct MonthPage {
  MonthDays days;
  ClassList classes;
};
MonthPage MonthPageFigures(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller);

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
  // The sales alone (card fees and recharges left out): the profit rate's.
  Money salesMoney;
  Money salesProfit;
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
// The year box: "本年度", then every year from 2014 up to the current one.
QStringList YearChoices(int currentYear);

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

// Users for the user boxes: kAllSellers, then every seller in table order.
QStringList SellerChoices(db::Connection& conn);

// A quantity as the footers show it ("0.0").
QString QuantityText(double amount);

}  // namespace shop::bo::stats
