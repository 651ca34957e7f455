/*
 * Builds the figures for the statistics pages and reports with SQL over the orders, order lines,
 * goods, recharge history and settings. Each page list is described as a ui::RowSource, which
 * holds SQL text and its bound values, so the page can run it directly. The matching function runs
 * that same source through PrepareQuery and adds the rows into Money totals. Periods come from
 * db::DaysPeriod as a half-open order_date range bound to ?1 and ?2, and the seller is bound to
 * ?3, where an empty text disables the filter. Reports that need several statements run them under
 * one db::ReadTransaction so every part sees the same state.
 */
#include "common/backoffice/statistics.h"

#include <algorithm>
#include <map>
#include <string>

#include "common/backoffice/named_query.h"
#include "common/db/connection.h"
#include "common/db/period.h"
#include "common/db/read_transaction.h"
#include "common/text/numbers.h"

namespace shop::bo::stats {

// Keeps an order only when none of its lines has the barcode bk or cz; the surrounding statement
// must use the alias o for orderlist.
const char* const kWithoutCardFeesAndRecharges =
    "NOT EXISTS (SELECT 1 FROM order_detail bx WHERE bx.order_id = o.order_id AND bx.barcode IN ('bk', 'cz'))";

namespace {

using db::Statement;

QString Text(const Statement& st, int col) { return QString::fromStdString(st.text(col)); }
// A NULL column gives a zero Money instead of failing.
Money Real(const Statement& st, int col) { return st.isNull(col) ? Money() : Money::FromDouble(st.getDouble(col)); }
// A column summed in SQL as whole ten-thousandths (MoneySum).
Money Units(const Statement& st, int col) { return db::ExactSumValue(st, col); }

// The text is trimmed, and the all-sellers entry becomes an empty string, which kSellerFilter
// treats as no filter.
std::string SellerText(const QString& seller) {
  const QString s = seller.trimmed();
  return s == QString::fromUtf8(kAllSellers) ? std::string() : s.toStdString();
}

// "(? = '' OR o.seller = ?)": bound with the seller twice.
const char* const kSellerFilter = "(?3 = '' OR o.seller = ?3)";

const char* const kReportOrderColumns =
    "o.order_id, o.card_id, o.total_money, o.total_cost, o.cash, o.yinlian, o.weixin, o.zhifb, o.seller, "
    "o.sales_id, s.sales_name, o.order_date";

// Columns are read by position in the order of kReportOrderColumns; a NULL sales_id becomes 0.
ReportOrderRow ReadReportOrder(const Statement& st) {
  ReportOrderRow r;
  r.orderId = Text(st, 0);
  r.cardId = Text(st, 1);
  r.totalMoney = Real(st, 2);
  r.totalCost = Real(st, 3);
  r.cash = Real(st, 4);
  r.yinlian = Real(st, 5);
  r.weixin = Real(st, 6);
  r.zhifb = Real(st, 7);
  r.seller = Text(st, 8);
  r.salesId = st.isNull(9) ? 0 : st.getInt(9);
  r.salesName = Text(st, 10);
  r.orderDate = Text(st, 11);
  return r;
}

// The discount as a percentage of the list value: subtotal 8, price 5 and amount 2 give 8 / 10 *
// 100 = 80, formatted by MoneyText. A zero price, amount or product gives an empty text, so
// nothing is divided by zero.
QString ZhekouText(Money subtotal, Money price, double amount) {
  const double base = price.toDouble() * amount;
  if (price.isZero() || amount == 0 || base == 0) return {};
  const double rate = subtotal.toDouble() / base * 100;
  return QString::fromStdString(MoneyText(rate));
}

}  // namespace

const ui::PageColumns<DayCol>& DayColumns() {
  using ui::ColumnKind;
  // The columns are built once on first use and shared afterwards; each field must match an alias
  // that DayListSql selects.
  static const ui::PageColumns<DayCol> columns = {
      {.id = DayCol::OrderId, .caption = "流水号", .field = "order_id", .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = DayCol::Seller, .caption = "收银员", .field = "seller"},
      {.id = DayCol::SalesName, .caption = "销售人员", .field = "sales_name"},
      {.id = DayCol::CardId, .caption = "会员卡", .field = "card_id"},
      {.id = DayCol::TotalMoney, .caption = "销售额", .field = "total_money", .kind = ColumnKind::Money},
      {.id = DayCol::Maolirun, .caption = "毛利润", .field = "maolirun", .kind = ColumnKind::Money},
  };
  return columns;
}

// Lists the day's sales in insertion (rowid) order, with profit taken as total_money minus
// total_cost and a NULL cost counted as 0.
std::string DayListSql() {
  return std::string(
             "SELECT o.order_id, o.seller, s.sales_name, o.card_id, o.total_money, "
             "o.total_money - ifnull(o.total_cost, 0) AS maolirun "
             "FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
             "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND ") +
         kSellerFilter + " AND " + kWithoutCardFeesAndRecharges + " ORDER BY o.rowid";
}

// Both ends are the same day, so the period is that one day.
ui::RowSource DayListQuery(const QDate& day, const QString& seller) {
  const db::Period p = db::DaysPeriod(day, day);
  return ui::RowSource::Query(QString::fromStdString(DayListSql()), {p.from, p.to, SellerText(seller)});
}

// This runs the very source the page shows, so the returned rows and totals match the grid.
DayList DayOrders(db::Connection& conn, const QDate& day, const QString& seller) {
  Statement st = PrepareQuery(conn, DayListQuery(day, seller));
  DayList out;
  while (st.step()) {
    DayOrderRow r;
    r.orderId = Text(st, 0);
    r.seller = Text(st, 1);
    r.salesName = Text(st, 2);
    r.cardId = Text(st, 3);
    r.totalMoney = Real(st, 4);
    r.profit = Real(st, 5);
    out.totalMoney += r.totalMoney;
    out.totalProfit += r.profit;
    out.rows.push_back(std::move(r));
  }
  return out;
}

DayReport DayReportData(db::Connection& conn, const QDate& day, const QString& seller) {
  // Both statements run in one read transaction so the lines match the orders that were listed.
  db::ReadTransaction read(conn);
  const db::Period p = db::DaysPeriod(day, day);
  const std::string sellerText = SellerText(seller);
  DayReport out;
  {
    std::string sql = std::string("SELECT ") + kReportOrderColumns +
                      " FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
                      "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
                      kSellerFilter + " ORDER BY o.rowid";
    Statement st = conn.prepare(sql);
    // ?3 appears twice in kSellerFilter, but a numbered parameter takes one value, so it is bound
    // once.
    st.bind(1, p.from).bind(2, p.to).bind(3, sellerText);
    while (st.step()) out.orders.push_back(ReadReportOrder(st));
  }
  // The lines of exactly these orders: joined on order_id, not by a detail_id
  // range (a range pulls in lines of other orders). The price is the one of
  // the line's own goods row, so two goods rows sharing a barcode do not
  // repeat the line.
  std::string sql =
      "SELECT d.detail_id, d.order_id, d.barcode, d.goods_id, d.amount, d.subtotal, g.price, g.name, g.guige "
      "FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
      "LEFT JOIN goods g ON g.goods_id = d.goods_id "
      "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
      std::string(kSellerFilter) + " ORDER BY o.rowid, d.detail_id";
  Statement st = conn.prepare(sql);
  st.bind(1, p.from).bind(2, p.to).bind(3, sellerText);
  // Two orders saved in the same second share a number; their lines are
  // listed once.
  std::map<int64_t, bool> seen;
  while (st.step()) {
    ReportLineRow r;
    r.detailId = st.getInt(0);
    // operator[] inserts false for an unseen id, so the first sighting passes and marks the id as
    // seen.
    if (seen[r.detailId]) continue;
    seen[r.detailId] = true;
    r.orderId = Text(st, 1);
    r.barcode = Text(st, 2);
    r.goodsId = st.isNull(3) ? 0 : st.getInt(3);
    r.amount = st.getDouble(4);
    r.subtotal = Real(st, 5);
    r.price = Real(st, 6);
    // This is computed only after subtotal, price and amount are filled in, because it is derived
    // from them.
    r.zhekou = ZhekouText(r.subtotal, r.price, r.amount);
    r.goodsName = Text(st, 7);
    r.guige = Text(st, 8);
    out.lines.push_back(std::move(r));
  }
  return out;
}

const ui::PageColumns<MonthDayCol>& MonthDayColumns() {
  using ui::ColumnKind;
  // The fields must match the aliases of MonthByDayQuery, with riqi as the grouped date.
  static const ui::PageColumns<MonthDayCol> columns = {
      {.id = MonthDayCol::Riqi, .caption = "日期", .field = "riqi", .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = MonthDayCol::TotalMoney, .caption = "销售额", .field = "total_money", .kind = ColumnKind::Money},
      {.id = MonthDayCol::Maolirun, .caption = "毛利润", .field = "maolirun", .kind = ColumnKind::Money},
      {.id = MonthDayCol::Ticheng, .caption = "提成", .field = "ticheng", .kind = ColumnKind::Money},
  };
  return columns;
}

ui::RowSource MonthByDayQuery(const QDate& from, const QDate& to, const QString& seller) {
  const db::Period p = db::DaysPeriod(from, to);
  // Groups by the date part of order_date, so each day that has sales gives one row and days
  // without sales are absent.
  const std::string sql = "SELECT date(o.order_date) AS riqi, " + ExactYuan("o.total_money") + " AS total_money, " +
                          ExactYuan("o.total_money - ifnull(o.total_cost, 0)") + " AS maolirun, " +
                          ExactYuan("o.ticheng") +
                          " AS ticheng FROM orderlist o WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
                          kSellerFilter + " AND " + kWithoutCardFeesAndRecharges + " GROUP BY riqi ORDER BY riqi";
  return ui::RowSource::Query(QString::fromStdString(sql), {p.from, p.to, SellerText(seller)});
}

MonthDays MonthByDay(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  Statement st = PrepareQuery(conn, MonthByDayQuery(from, to, seller));
  MonthDays out;
  while (st.step()) {
    // Columns are read by position into day, totalMoney, profit and ticheng.
    MonthDayRow r{Text(st, 0), Real(st, 1), Real(st, 2), Real(st, 3)};
    out.totalMoney += r.totalMoney;
    out.totalProfit += r.profit;
    out.totalTicheng += r.ticheng;
    out.rows.push_back(std::move(r));
  }
  return out;
}

const ui::PageColumns<ClassCol>& ClassColumns() {
  using ui::ColumnKind;
  // The amount footer sums the column; the trailing 1 in the footer belongs to
  // ui::FooterKind::Sum.
  static const ui::PageColumns<ClassCol> columns = {
      {.id = ClassCol::ClassName, .caption = "类别", .field = "class_name", .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = ClassCol::Amount, .caption = "销售数量", .field = "amount", .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}, 1}},
      {.id = ClassCol::Subtotal, .caption = "销售额", .field = "subtotal", .kind = ColumnKind::Money},
  };
  return columns;
}

ui::RowSource MonthByClassQuery(const QDate& from, const QDate& to, const QString& seller) {
  const db::Period p = db::DaysPeriod(from, to);
  // NULL and empty class are one group, shown as kNoClass.
  const std::string sql =
      "SELECT CASE WHEN cls = '' THEN ?4 ELSE cls END AS class_name, amount, subtotal FROM ("
      "SELECT ifnull(g.class_name, '') AS cls, total(d.amount) AS amount, " +
      ExactYuan("d.subtotal") +
      " AS subtotal FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
      "LEFT JOIN goods g ON g.goods_id = d.goods_id "
      "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
      std::string(kSellerFilter) + " GROUP BY cls) ORDER BY subtotal DESC";
  // The fourth value is kNoClass, bound to ?4.
  return ui::RowSource::Query(QString::fromStdString(sql),
                              {p.from, p.to, SellerText(seller), std::string(kNoClass)});
}

ClassList MonthByClass(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  Statement st = PrepareQuery(conn, MonthByClassQuery(from, to, seller));
  ClassList out;
  while (st.step()) {
    ClassRow r;
    r.className = Text(st, 0);
    r.amount = st.getDouble(1);
    r.subtotal = Real(st, 2);
    out.totalAmount += r.amount;
    out.totalSubtotal += r.subtotal;
    out.rows.push_back(std::move(r));
  }
  return out;
}

// Runs three statements under one read transaction: the sales orders with their totals, the
// quantity of all lines, and the period's recharges.
MonthReport MonthReportData(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  db::ReadTransaction read(conn);
  const db::Period p = db::DaysPeriod(from, to);
  const std::string sellerText = SellerText(seller);
  MonthReport out;
  {
    std::string sql = std::string("SELECT ") + kReportOrderColumns +
                      " FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
                      "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
                      kSellerFilter + " AND " + kWithoutCardFeesAndRecharges + " ORDER BY o.order_date, o.rowid";
    Statement st = conn.prepare(sql);
    st.bind(1, p.from).bind(2, p.to).bind(3, sellerText);
    while (st.step()) {
      ReportOrderRow r = ReadReportOrder(st);
      out.totalMoney += r.totalMoney;
      // Each order's profit is total money minus total cost, added up as Money.
      out.totalProfit += r.totalMoney - r.totalCost;
      out.orders.push_back(std::move(r));
    }
  }
  {
    std::string sql =
        "SELECT total(d.amount) FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
        "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND " +
        std::string(kSellerFilter);
    Statement st = conn.prepare(sql);
    st.bind(1, p.from).bind(2, p.to).bind(3, sellerText);
    if (st.step()) out.totalAmount = st.getDouble(0);
  }
  {
    // recharge_his has no seller column, so this sum covers every user.
    Statement st = conn.prepare("SELECT " + db::ExactSum("recharge") +
                                " FROM recharge_his WHERE recharge_date >= ?1 AND recharge_date < ?2");
    st.bind(1, p.from).bind(2, p.to);
    if (st.step()) out.chongzhi = Units(st, 0);
  }
  return out;
}

QString MonthPeriodText(const QDate& from, const QDate& to) {
  const QString f = QStringLiteral("yyyy年MM月");
  // Two dates in the same month give that month's label alone; otherwise the two labels are joined
  // by a hyphen.
  if (from.year() != to.year() || from.month() != to.month())
    return from.toString(f) + QStringLiteral("-") + to.toString(f);
  return to.toString(f);
}

TopReport TopSellers(db::Connection& conn, const QDate& from, const QDate& to) {
  db::ReadTransaction read(conn);
  const db::Period p = db::DaysPeriod(from, to);
  TopReport out;
  {
    // Lines are grouped by goods_id without bk and cz lines, the 100 largest quantities are kept
    // with ties broken by goods_id, and goods details come from a left join, so a goods row that
    // no longer exists gives empty texts.
    std::string sql =
        "SELECT t.goods_id, g.barcode, g.name, g.goods_no, g.class_name, g.price, t.sum3, t.sum4 FROM "
        "(SELECT d.goods_id, total(d.amount) AS sum3, " +
        db::ExactSum("d.subtotal") +
        " AS sum4 FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
        "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND ifnull(d.barcode, '') NOT IN ('bk', 'cz') "
        "GROUP BY d.goods_id) t LEFT JOIN goods g ON g.goods_id = t.goods_id "
        "ORDER BY t.sum3 DESC, t.goods_id LIMIT 100";
    Statement st = conn.prepare(sql);
    st.bind(1, p.from).bind(2, p.to);
    while (st.step()) {
      TopRow r;
      r.goodsId = st.isNull(0) ? 0 : st.getInt(0);
      r.barcode = Text(st, 1);
      r.name = Text(st, 2);
      r.goodsNo = Text(st, 3);
      r.className = Text(st, 4);
      r.price = Real(st, 5);
      r.sum3 = st.getDouble(6);
      r.sum4 = Units(st, 7);
      out.rows.push_back(std::move(r));
    }
  }
  {
    // This sum groups by barcode rather than goods_id and keeps bookings, so it can differ from
    // the sum of the listed rows' sum4; ifnull gives 0 for a period with no lines.
    std::string sql = "SELECT ifnull(sum(amt), 0) FROM (SELECT " + db::ExactSum("d.subtotal") +
                      " AS amt FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
                      "WHERE o.order_date >= ?1 AND o.order_date < ?2 GROUP BY d.barcode "
                      "ORDER BY amt DESC LIMIT 100)";
    Statement st = conn.prepare(sql);
    st.bind(1, p.from).bind(2, p.to);
    if (st.step()) out.sum1 = Units(st, 0);
  }
  {
    std::string sql = "SELECT " + db::ExactSum("d.subtotal") +
                      " FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
                      "WHERE o.order_date >= ?1 AND o.order_date < ?2";
    // Covers every line of the period without any filter.
    Statement st = conn.prepare(sql);
    st.bind(1, p.from).bind(2, p.to);
    if (st.step()) out.sum2 = Units(st, 0);
  }
  return out;
}

std::optional<int> ParseYearText(const QString& text, int currentYear) {
  // The text is trimmed; the current-year entry maps to currentYear, and any other text must be a
  // whole number from 1 to 9999 or the result is nullopt.
  const QString t = text.trimmed();
  if (t == QStringLiteral("本年度")) return currentYear;
  const std::optional<int64_t> n = ParseWholeNumber(t.toStdString());
  if (!n || *n < 1 || *n > 9999) return std::nullopt;
  return static_cast<int>(*n);
}

QString ProfitRateText(Money profit, Money sales) {
  if (sales.isZero()) return QStringLiteral("0.00");
  // Works in doubles: a profit of 25 on sales of 200 gives 12.5 before MoneyText formats it.
  return QString::fromStdString(MoneyText(profit.toDouble() / sales.toDouble() * 100));
}

YearSummary YearFigures(db::Connection& conn, int year) {
  db::ReadTransaction read(conn);
  // The period runs from the first to the last day of the year, both included.
  const db::Period p = db::DaysPeriod(QDate(year, 1, 1), QDate(year, 12, 31));
  YearSummary out;
  {
    Statement st = conn.prepare("SELECT " + db::ExactSum("o.total_money") + ", " +
                                db::ExactSum("o.total_money - ifnull(o.total_cost, 0)") +
                                ", count(*) FROM orderlist o WHERE o.order_date >= ?1 AND o.order_date < ?2");
    st.bind(1, p.from).bind(2, p.to);
    if (st.step()) {
      out.totalMoney = Units(st, 0);
      out.profit = Units(st, 1);
      // This counts every order row of the year, card fees and recharges included.
      out.orders = st.getInt(2);
    }
  }
  {
    // The member count is not limited to the year.
    Statement st = conn.prepare("SELECT count(*) FROM member");
    if (st.step()) out.members = st.getInt(0);
  }
  {
    Statement st = conn.prepare("SELECT " + db::ExactSum("recharge") + ", " + db::ExactSum("gifts") +
                                " FROM recharge_his WHERE recharge_date >= ?1 AND recharge_date < ?2");
    st.bind(1, p.from).bind(2, p.to);
    if (st.step()) {
      out.recharge = Units(st, 0);
      out.gifts = Units(st, 1);
    }
  }
  return out;
}

YearReport YearReportData(db::Connection& conn, int year) {
  db::ReadTransaction read(conn);
  const db::Period p = db::DaysPeriod(QDate(year, 1, 1), QDate(year, 12, 31));
  YearReport out;
  {
    // strftime gives a two-digit month, so rows sort from 01 to 12 and months without orders are
    // absent.
    Statement st = conn.prepare("SELECT strftime('%m', o.order_date) AS yue, " + db::ExactSum("o.total_money") + ", " +
                                db::ExactSum("ifnull(o.total_cost, 0)") +
                                " FROM orderlist o WHERE o.order_date >= ?1 AND o.order_date < ?2 "
                                "GROUP BY yue ORDER BY yue");
    st.bind(1, p.from).bind(2, p.to);
    while (st.step()) {
      YearMonthRow r{Text(st, 0), Units(st, 1), Units(st, 2), {}};
      // The difference is taken in Money after reading, so each month's sum3 is exactly its sum1
      // minus its sum2.
      r.sum3 = r.sum1 - r.sum2;
      out.sum1 += r.sum1;
      out.sum2 += r.sum2;
      out.sum3 += r.sum3;
      out.months.push_back(std::move(r));
    }
  }
  Statement st = conn.prepare(
      "SELECT total(d.amount) FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
      "WHERE o.order_date >= ?1 AND o.order_date < ?2");
  st.bind(1, p.from).bind(2, p.to);
  if (st.step()) out.totalAmount = st.getDouble(0);
  return out;
}

double MarginRate(Money gain, Money sale) {
  // Gives a percentage: a gain of 30 on a sale of 120 gives 25; a zero sale gives 0 instead of a
  // division.
  return sale.isZero() ? 0 : gain.toDouble() / sale.toDouble() * 100;
}

QString RateText(const QVariant& rate) {
  // An invalid or null value shows as 100.00%; any other value is formatted by MoneyText, followed
  // by a percent sign.
  if (!rate.isValid() || rate.isNull()) return QStringLiteral("100.00%");
  return QString::fromStdString(MoneyText(rate.toDouble())) + QStringLiteral("%");
}

const ui::PageColumns<StockCol>& StockColumns() {
  using ui::ColumnKind;
  static const ui::PageColumns<StockCol> columns = {
      {.id = StockCol::ClassName, .caption = "商品类别", .field = "class_name", .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = StockCol::Amount, .caption = "库存数量", .field = "amount", .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}, 1}},
      {.id = StockCol::Cost, .caption = "进货价值", .field = "cost", .kind = ColumnKind::Money},
      {.id = StockCol::Sale, .caption = "预计销售", .field = "sale", .kind = ColumnKind::Money},
      {.id = StockCol::Gain, .caption = "预计毛利额", .field = "gain", .kind = ColumnKind::Money},
      {.id = StockCol::Maolilv, .caption = "平均毛利率", .field = "maolilv", .kind = ColumnKind::Number,
       .alignment = Qt::AlignRight | Qt::AlignVCenter, .format = &RateText},
  };
  return columns;
}

ui::RowSource StockByClassQuery() {
  // Grouped by the stored class (NULL and empty alike) so unclassified goods
  // sort last, as the class name descending puts an empty name.
  const std::string sql =
      "SELECT CASE WHEN cls = '' THEN ?1 ELSE cls END AS class_name, amount, cost / 10000.0 AS cost, "
      "sale / 10000.0 AS sale, (sale - cost) / 10000.0 AS gain, "
      "CASE WHEN sale = 0 THEN 0 ELSE (sale - cost) * 100.0 / sale END AS maolilv FROM ("
      "SELECT ifnull(class_name, '') AS cls, total(amount) AS amount, " +
      db::ExactSum("ifnull(costprice, 0) * amount") + " AS cost, " + db::ExactSum("ifnull(price, 0) * amount") +
      " AS sale FROM goods WHERE hide = 0 AND g_type = 1 AND amount > 0 GROUP BY cls) ORDER BY cls DESC";
  // kNoClass is bound to ?1 and replaces the empty class.
  return ui::RowSource::Query(QString::fromStdString(sql), {std::string(kNoClass)});
}

StockList StockByClass(db::Connection& conn) {
  Statement st = PrepareQuery(conn, StockByClassQuery());
  StockList out;
  while (st.step()) {
    StockClassRow r;
    r.className = Text(st, 0);
    r.amount = st.getDouble(1);
    r.cost = Real(st, 2);
    r.sale = Real(st, 3);
    // Gain is recomputed from the Money values rather than read from the gain column, so the row
    // gains add up exactly to totalGain.
    r.gain = r.sale - r.cost;
    r.rate = st.getDouble(5);
    out.totalAmount += r.amount;
    out.totalCost += r.cost;
    out.totalSale += r.sale;
    out.totalGain += r.gain;
    out.rows.push_back(std::move(r));
  }
  // The total rate comes from the summed Money values, not from an average of the row rates.
  out.totalRate = MarginRate(out.totalGain, out.totalSale);
  return out;
}

LowStock LowStockList(db::Connection& conn) {
  db::ReadTransaction read(conn);
  LowStock out;
  // A missing or non-numeric low_warning leaves the threshold at its default.
  const std::string warning = conn.scalarText("SELECT low_warning FROM setting LIMIT 1");
  if (const std::optional<double> v = ParseDecimal(warning)) out.threshold = *v;
  // Lists goods with stock at or below the threshold. The supplier comes from a goodsIn row joined
  // by goods_id, and GROUP BY g.barcode keeps one row per barcode even when several goodsIn rows
  // match.
  Statement st = conn.prepare(
      "SELECT g.class_name, g.barcode, g.goods_no, g.name, g.guige, g.amount, g.costprice, gi.pifa_id, "
      "sp.sup_name FROM goods g LEFT JOIN goodsIn gi ON gi.goods_id = g.goods_id "
      "LEFT JOIN supplier sp ON sp.sup_id = gi.pifa_id "
      "WHERE g.hide = 0 AND g.g_type = 1 AND g.amount <= ?1 GROUP BY g.barcode "
      "ORDER BY sp.sup_name, g.amount");
  st.bind(1, out.threshold);
  while (st.step()) {
    LowStockRow r;
    r.className = Text(st, 0);
    r.barcode = Text(st, 1);
    r.goodsNo = Text(st, 2);
    r.name = Text(st, 3);
    r.guige = Text(st, 4);
    r.kucun = st.getDouble(5);
    r.jinjia = Real(st, 6);
    r.pifaId = Text(st, 7);
    r.supName = Text(st, 8);
    out.rows.push_back(std::move(r));
  }
  return out;
}

const ui::PageColumns<CommissionCol>& CommissionColumns() {
  using ui::ColumnKind;
  static const ui::PageColumns<CommissionCol> columns = {
      {.id = CommissionCol::Name, .caption = "商品名称", .field = "name", .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = CommissionCol::Barcode, .caption = "商品条码", .field = "barcode"},
      {.id = CommissionCol::Tamount, .caption = "销售数量", .field = "tamount", .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}}},
      {.id = CommissionCol::Salemoney, .caption = "销售金额", .field = "salemoney", .kind = ColumnKind::Money},
      {.id = CommissionCol::Tcmoney, .caption = "提成金额", .field = "tcmoney", .kind = ColumnKind::Money},
  };
  return columns;
}

// Groups the period's lines by goods_id, leaving out goods_id 0 or below, with no seller filter;
// goods_id is selected last so each row can carry it.
ui::RowSource CommissionsQuery(const QDate& from, const QDate& to) {
  const db::Period p = db::DaysPeriod(from, to);
  const std::string sql = "SELECT g.name, g.barcode, total(d.amount) AS tamount, " + ExactYuan("d.subtotal") +
                          " AS salemoney, " + ExactYuan("d.ticheng") +
                          " AS tcmoney, d.goods_id FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
                          "LEFT JOIN goods g ON g.goods_id = d.goods_id "
                          "WHERE o.order_date >= ?1 AND o.order_date < ?2 AND d.goods_id > 0 "
                          "GROUP BY d.goods_id ORDER BY d.goods_id";
  return ui::RowSource::Query(QString::fromStdString(sql), {p.from, p.to});
}

CommissionList Commissions(db::Connection& conn, const QDate& from, const QDate& to) {
  Statement st = PrepareQuery(conn, CommissionsQuery(from, to));
  CommissionList out;
  while (st.step()) {
    CommissionRow r;
    r.name = Text(st, 0);
    r.barcode = Text(st, 1);
    r.tamount = st.getDouble(2);
    r.salemoney = Real(st, 3);
    r.tcmoney = Real(st, 4);
    // goods_id is read without a NULL check, since the query's goods_id > 0 condition excludes
    // NULL.
    r.goodsId = st.getInt(5);
    out.totalAmount += r.tamount;
    out.totalSales += r.salemoney;
    out.totalCommission += r.tcmoney;
    out.rows.push_back(std::move(r));
  }
  return out;
}

QStringList SellerChoices(db::Connection& conn) {
  // The all-sellers entry comes first, so choosing index 0 means no filter.
  QStringList out{QString::fromUtf8(kAllSellers)};
  Statement st = conn.prepare("SELECT seller FROM seller ORDER BY rowid");
  while (st.step()) out << Text(st, 0);
  return out;
}

QString QuantityText(double amount) {
  // Rounds to tenths with RoundToScaled, and a value it cannot scale shows as 0.0. The sign is
  // written separately because -3 tenths gives a whole part of 0, so "-0.3" would otherwise lose
  // its minus sign.
  const std::optional<int64_t> tenths = RoundToScaled(amount, 1);
  if (!tenths) return QStringLiteral("0.0");
  const int64_t v = *tenths;
  const int64_t a = v < 0 ? -v : v;
  return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(a / 10).arg(a % 10);
}

}  // namespace shop::bo::stats
