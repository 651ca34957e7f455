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
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/core/db/period.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
class Statement;
}  // namespace shop::db

namespace shop::bo::stats {

class DayReader;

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
// never hidden behind a booking of the same second. The other lines of a
// shared number go to its sales in the order they were saved: each sale
// saved its lines together, so they are split into runs, one per sale, whose
// amounts come closest to the sales' totals (SplitLinesAmongSales). Every
// line thus has one order, whatever a seller filter lets through. Money is
// read as whole ten-thousandths per value, the rounding of db::ExactSum.

// order_date as stored ("yyyy-MM-dd hh:mm:ss"), held inside the order: a
// year of orders would otherwise cost a heap block each.
class OrderDateText {
 public:
  void assign(std::string_view t) {
    len_ = static_cast<unsigned char>(std::min(t.size(), sizeof text_));
    t.copy(text_, len_);
  }
  std::string_view view() const { return {text_, len_}; }

 private:
  char text_[31] = {};
  unsigned char len_ = 0;
};

struct PeriodOrder {
  int64_t rowid = 0;
  std::string orderId;
  OrderDateText orderDate;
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
  // order_date as stored, and its "yyyy-MM-dd".
  std::string_view date() const { return orderDate.view(); }
  std::string_view day() const { return date().substr(0, 10); }
};

// One line, as forEachLine hands it on; the texts are valid during the call.
struct PeriodLine {
  int64_t detailId = 0;
  std::string_view barcode;
  bool barcodeNull = false;
  std::string_view orderDate;  // of the order the line came with
  int64_t goodsId = 0;
  bool goodsIdNull = false;
  double amount = 0;
  Money subtotal, ticheng;
  // The order the line is counted for (where a number is shared: the booking
  // or the sale it belongs to).
  const PeriodOrder* order = nullptr;
  // Taken by the seller filter: the order it is counted for passes.
  bool passes = true;
  bool isBooking() const { return !barcodeNull && (barcode == "bk" || barcode == "cz"); }
};

// What a count reads: the orders with their kinds and the lines, or, for a
// figure of lines alone over every user, only the lines (each still once).
enum class CountScope { OrdersAndLines, LinesOnly };

class PeriodCount {
 public:
  // Reads every order of the period (all users; `passes` marks the ones the
  // seller filter takes) and tells card fees and recharges apart by one
  // indexed look-up of the period's "bk" and "cz" lines. seller: empty or
  // kAllSellers for every user. The caller holds a db::ReadTransaction over
  // this and forEachLine, so both see one state of the file.
  //
  // LinesOnly reads no orders: orders() is empty, every line passes and its
  // `order` is null; the seller is ignored.
  PeriodCount(db::Connection& conn, const db::Period& period, const QString& seller,
              CountScope scope = CountScope::OrdersAndLines);

  const std::vector<PeriodOrder>& orders() const { return orders_; }
  // Each line of the period's orders once, in the order of the orders
  // (order_date, then row), then detail_id.
  void forEachLine(const std::function<void(const PeriodLine&)>& visit) const;

  // The statements, for the plan test.
  static std::string OrdersSql();
  static std::string BookingLinesSql();
  static std::string LinesSql();
  static std::string NumberLinesSql();

 private:
  struct Group {
    std::vector<int> members;  // order indexes sharing one number
  };
  void readOrders();
  void markBookings();
  void placeSharedLines();
  int indexOfRowid(int64_t rowid) const;

  void forEachLineAlone(const std::function<void(const PeriodLine&)>& visit) const;

  db::Connection& conn_;
  db::Period period_;
  std::string seller_;
  CountScope scope_;
  std::vector<PeriodOrder> orders_;
  // Per order: the first of its number (whose row carries the number's lines),
  // and its group when the number is shared (-1 otherwise).
  std::vector<char> firstOfNumber_;
  std::vector<int> groupOf_;
  std::vector<Group> groups_;
  // Every line of a shared number (by detail_id): the order it belongs to.
  std::unordered_map<int64_t, int> lineOwner_;
  mutable std::unordered_map<int64_t, int> rowidIndex_;
};

// Among orders of one number, the index of the one a "bk"/"cz" line of that
// amount belongs to (orders already marked as bookings come last).
int BestBookingFit(const std::vector<const PeriodOrder*>& members, Money lineAmount);

// The sale lines of one number (in the order they were saved) split among
// its sales (likewise): one run of lines per sale, a run possibly empty,
// the runs' amounts as close to the sales' totals as they can be (the sum
// of the differences least; the earlier split where two are as close).
// Returns, per line, the index of its sale.
std::vector<int> SplitLinesAmongSales(const std::vector<Money>& lineAmounts,
                                      const std::vector<Money>& saleTotals);

// A seller box's text as the filter: "" for every user.
std::string SellerFilterText(const QString& seller);

// A money column as whole ten-thousandths, rounded per value as db::ExactSum does.
Money ColumnUnits(const db::Statement& st, int col);

// Per-goods sums of a period's lines, one entry per goods a line names (a
// month of a big shop sells tens of thousands of goods; the shop may hold
// far more): nothing is spent on a goods id no line names.
template <typename T>
class PerGoods {
 public:
  T& at(const PeriodLine& l) {
    if (l.goodsIdNull) {
      nullTouched_ = 1;
      return nullEntry_;
    }
    return byId_[l.goodsId];
  }
  // f(goodsId, isNull, sum) for every goods a line touched, NULL first, then by id.
  template <typename F>
  void forEach(F f) const {
    if (nullTouched_) f(int64_t{0}, true, nullEntry_);
    std::vector<int64_t> ids;
    ids.reserve(byId_.size());
    for (const auto& e : byId_) ids.push_back(e.first);
    std::sort(ids.begin(), ids.end());
    for (const int64_t id : ids) f(id, false, byId_.at(id));
  }

 private:
  std::unordered_map<int64_t, T> byId_;
  T nullEntry_{};
  char nullTouched_ = 0;
};

// What the figures show of a goods row; read once per goods, never per line.
struct GoodsFacts {
  bool found = false;  // no row: every text NULL
  std::optional<std::string> barcode, name, className;
  std::string guige, goodsNo;
  Money price;
};
// The columns a figure needs.
enum GoodsColumns : unsigned {
  kGoodsClass = 1,        // class_name
  kGoodsNameBarcode = 2,  // name, barcode
  kGoodsDetails = 4,      // guige, goods_no, price
  kGoodsAll = 7,
};
struct GoodsFactsList {
  std::vector<int64_t> ids;       // ascending, each once
  std::vector<GoodsFacts> facts;  // one per id
  // The facts of one id; a blank (not found) for an id not asked for.
  const GoodsFacts& of(int64_t id) const;
};
GoodsFactsList ReadGoods(db::Connection& conn, std::vector<int64_t> goodsIds, unsigned columns = kGoodsAll);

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
  Money price;     // the retail price of the line's goods_id
  QString zhekou;  // subtotal / (price x amount) x 100, "" when either is 0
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
ClassList MonthByClass(DayReader& days, const QDate& from, const QDate& to, const QString& seller);

// Both grids of the month page from one count of the period.
struct MonthPage {
  MonthDays days;
  ClassList classes;
};
MonthPage MonthPageFigures(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller);
// The same over a reader's days (kept_figures.h), inside its read transaction.
MonthPage MonthPageFigures(DayReader& days, const QDate& from, const QDate& to, const QString& seller);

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
  Money sum1;  // 前100名销售额: the rows listed, added up
  Money sum2;  // every line of the period, card fees and recharges included
};
TopReport TopSellers(db::Connection& conn, const QDate& from, const QDate& to);
TopReport TopSellers(DayReader& days, const QDate& from, const QDate& to);

// Year page summary over every order of the year, card fees and recharges
// included (their fee is all profit); the rate is of these two figures.
struct YearSummary {
  Money totalMoney;
  Money profit;
  int64_t orders = 0;
  int64_t members = 0;
  Money recharge;
  Money gifts;
};
YearSummary YearFigures(db::Connection& conn, int year);
YearSummary YearFigures(DayReader& days, int year);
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
YearReport YearReportData(DayReader& days, int year);
// The year box's text as a year; empty when it is not a whole number.
// "本年度" is the current year.
std::optional<int> ParseYearText(const QString& text, int currentYear);
// The "年利润率" text: "0.00" for no sales.
QString ProfitRateText(Money profit, Money sales);

// What a figure that counts card fees and recharges says after its name.
inline constexpr const char* kWithBookings = "（含办卡、充值）";

// The year page's labels. The first four count card fees and recharges and
// say so; the rate is 年毛利润 / 年销售额 of the same page (0.00% for a year
// without sales).
struct YearTexts {
  QString total, profit, orders, rate, members, recharge, gifts;
};
YearTexts YearSummaryTexts(const YearSummary& y);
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
CommissionList Commissions(DayReader& days, const QDate& from, const QDate& to);

// Users for the user boxes: kAllSellers, then every seller in table order.
QStringList SellerChoices(db::Connection& conn);

// A quantity as the footers show it ("0.0").
QString QuantityText(double amount);

}  // namespace shop::bo::stats
