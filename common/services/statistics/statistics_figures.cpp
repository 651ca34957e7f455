// The figures of the statistics pages and reports, each from one count of
// its period (statistics.cpp): orders once, lines once, totals in code.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/core/text/numbers.h"
#include "common/services/statistics/statistics.h"

namespace shop::bo::stats {

namespace {

using db::Statement;

// A missing optional gives a null QString, so a goods without that column shows empty.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }
// A NULL column reads as zero Money instead of failing.
Money Real(const Statement& st, int col) {
  return st.isNull(col) ? Money() : Money::FromDouble(st.getDouble(col));
}

// sales_id → sales_name, the left join of sales the lists show.
std::unordered_map<int64_t, QString> SalesNames(db::Connection& conn) {
  // emplace keeps the first name seen for a sales_id, and rows come in rowid order, so where two
  // rows share an id the earliest saved one is shown.
  std::unordered_map<int64_t, QString> out;
  Statement st =
      conn.prepare("SELECT sales_id, sales_name FROM sales WHERE sales_id IS NOT NULL ORDER BY rowid");
  while (st.step()) out.emplace(st.getInt(0), Q(st.getString(1)));
  return out;
}

// A NULL sales_id, or one with no sales row, gives an empty name, as the left join would.
QString SalesNameOf(const std::unordered_map<int64_t, QString>& names, const PeriodOrder& o) {
  if (o.salesIdNull) return {};
  const auto it = names.find(o.salesId);
  return it == names.end() ? QString() : it->second;
}

// A NULL sales_id is reported as 0; the date is the stored text unchanged.
ReportOrderRow ReportOrder(const PeriodOrder& o, const std::unordered_map<int64_t, QString>& names) {
  ReportOrderRow r;
  r.rowid = o.rowid;
  r.orderId = Q(o.orderId);
  r.cardId = Q(o.cardId);
  r.totalMoney = o.totalMoney;
  r.totalCost = o.totalCost;
  r.cash = o.cash;
  r.yinlian = o.yinlian;
  r.weixin = o.weixin;
  r.zhifb = o.zhifb;
  r.seller = Q(o.seller);
  r.salesId = o.salesIdNull ? 0 : o.salesId;
  r.salesName = SalesNameOf(names, o);
  // The view is not zero-terminated, so the size is passed explicitly.
  r.orderDate = QString::fromUtf8(o.date().data(), static_cast<qsizetype>(o.date().size()));
  return r;
}

// The orders a list shows, in the order they were saved.
std::vector<const PeriodOrder*> ByRowid(const PeriodCount& count, bool withBookings) {
  // Keeps only orders the seller filter passed, and drops bookings unless asked for them.
  // count.orders() comes by order_date, so the sort by rowid is what gives save order.
  std::vector<const PeriodOrder*> out;
  for (const PeriodOrder& o : count.orders())
    if (o.passes && (withBookings || !o.booking)) out.push_back(&o);
  std::sort(out.begin(), out.end(),
            [](const PeriodOrder* a, const PeriodOrder* b) { return a->rowid < b->rowid; });
  return out;
}

// For example, subtotal 8.00 at price 10.00 for amount 1 gives base 10 and rate 80, which
// MoneyText formats. A zero price, zero amount or zero product gives "".
QString ZhekouText(Money subtotal, Money price, double amount) {
  const double base = price.toDouble() * amount;
  if (price.isZero() || amount == 0 || base == 0) return {};
  const double rate = subtotal.toDouble() / base * 100;
  return QString::fromStdString(MoneyText(rate));
}

}  // namespace

// ---- day page and report -------------------------------------------------

DayList DayOrders(db::Connection& conn, const QDate& day, const QString& seller) {
  // The count, the sales names and (in the report) the lines are all read under this one
  // transaction, so they describe one state of the file.
  db::ReadTransaction read(conn);
  const PeriodCount count(conn, db::DayPeriod(day), seller);
  const auto names = SalesNames(conn);
  DayList out;
  // false: the day page leaves out card fees and recharges, so its totals add only the listed
  // rows.
  const std::vector<const PeriodOrder*> orders = ByRowid(count, false);
  out.rows.reserve(orders.size());
  for (const PeriodOrder* o : orders) {
    DayOrderRow r;
    r.orderId = Q(o->orderId);
    r.cardId = Q(o->cardId);
    r.totalMoney = o->totalMoney;
    r.profit = o->profit();
    r.seller = Q(o->seller);
    r.salesName = SalesNameOf(names, *o);
    out.totalMoney += r.totalMoney;
    out.totalProfit += r.profit;
    out.rows.push_back(std::move(r));
  }
  return out;
}

DayReport DayReportData(db::Connection& conn, const QDate& day, const QString& seller) {
  db::ReadTransaction read(conn);
  const PeriodCount count(conn, db::DayPeriod(day), seller);
  const auto names = SalesNames(conn);
  DayReport out;
  for (const PeriodOrder* o : ByRowid(count, true)) {
    out.orders.push_back(ReportOrder(*o, names));
    // Set as soon as any listed order is a booking, telling the caller this total differs from the
    // day page's.
    out.withBookings = out.withBookings || o->booking;
  }
  // The lines of exactly these orders, each once and under the order it
  // belongs to; the price is the one of the line's own goods row.
  count.forEachLine([&](const PeriodLine& l) {
    // Lines of orders the seller filter dropped are skipped. l.order is set here because the count
    // reads orders and lines.
    if (!l.passes) return;
    ReportLineRow r;
    r.detailId = l.detailId;
    r.orderRowid = l.order->rowid;
    r.orderId = Q(l.order->orderId);
    r.barcode = QString::fromUtf8(l.barcode.data(), static_cast<qsizetype>(l.barcode.size()));
    r.goodsId = l.goodsIdNull ? 0 : l.goodsId;
    r.amount = l.amount;
    r.subtotal = l.subtotal;
    out.lines.push_back(std::move(r));
  });
  // Ids are collected per line, duplicates included, so goods facts are read once for all lines
  // instead of once per line. A NULL goods id is looked up as 0.
  std::vector<int64_t> ids;
  for (const ReportLineRow& r : out.lines) ids.push_back(r.goodsId);
  const GoodsFactsList goods = ReadGoods(conn, ids);
  for (ReportLineRow& r : out.lines) {
    const GoodsFacts& g = goods.of(r.goodsId);
    r.price = g.price;
    r.zhekou = ZhekouText(r.subtotal, r.price, r.amount);
    r.goodsName = Q(g.name);
    r.guige = Q(g.guige);
  }
  // forEachLine yields lines in order_date order; this regroups them under the report's orders by
  // rowid, then detail_id.
  std::stable_sort(out.lines.begin(), out.lines.end(), [](const ReportLineRow& a, const ReportLineRow& b) {
    return std::tie(a.orderRowid, a.detailId) < std::tie(b.orderRowid, b.detailId);
  });
  return out;
}

// ---- month page and reports -------------------------------------------------

MonthReport MonthReportData(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  db::ReadTransaction read(conn);
  const db::Period p = db::DaysPeriod(from, to);
  const PeriodCount count(conn, p, seller);
  const auto names = SalesNames(conn);
  MonthReport out;
  // ByRowid leaves save order; the stable sort on the fixed-format date text then orders by
  // order_date, keeping save order within one second.
  std::vector<const PeriodOrder*> orders = ByRowid(count, false);
  std::stable_sort(orders.begin(), orders.end(),
                   [](const PeriodOrder* a, const PeriodOrder* b) { return a->date() < b->date(); });
  for (const PeriodOrder* o : orders) {
    out.orders.push_back(ReportOrder(*o, names));
    out.totalMoney += o->totalMoney;
    out.totalProfit += o->profit();
  }
  // Every line of a passing order counts toward the quantity total, booking lines ("bk"/"cz")
  // included.
  count.forEachLine([&](const PeriodLine& l) {
    if (l.passes) out.totalAmount += l.amount;
  });
  // Recharge history is summed over the same period with no seller filter; if no row comes back,
  // chongzhi stays zero.
  Statement st = conn.prepare("SELECT " + db::ExactSum("recharge") + " FROM recharge_his WHERE " +
                              db::PeriodCondition("recharge_date"));
  db::BindPeriod(st, 1, p);
  if (st.step()) out.chongzhi = db::ExactSumValue(st, 0);
  return out;
}

// ---- year page and report ----------------------------------------------------

YearTexts YearSummaryTexts(const YearSummary& y) {
  // The first four labels carry kWithBookings. The rate is ProfitRateText of profit over
  // totalMoney with "%" appended.
  const QString with = QString::fromUtf8(kWithBookings);
  const auto yuan = [](Money m) { return QStringLiteral("￥") + Q(m.text2()); };
  YearTexts t;
  t.total = QStringLiteral("年销售额") + with + QStringLiteral(": ") + yuan(y.totalMoney);
  t.profit = QStringLiteral("年毛利润") + with + QStringLiteral(": ") + yuan(y.profit);
  t.orders = QStringLiteral("销售单数") + with + QStringLiteral(": %1").arg(y.orders);
  t.rate = QStringLiteral("年利润率") + with + QStringLiteral(": ") + ProfitRateText(y.profit, y.totalMoney) +
           QStringLiteral("%");
  t.members = QStringLiteral("会员总数: %1").arg(y.members);
  t.recharge = QStringLiteral("累计充值: ") + yuan(y.recharge);
  t.gifts = QStringLiteral("充值赠送: ") + yuan(y.gifts);
  return t;
}

// ---- stock page and low-stock report ------------------------------------------

StockList StockByClass(db::Connection& conn) {
  // Grouped by the stored class (NULL and empty alike) so unclassified goods
  // sort last, as the class name descending puts an empty name.
  Statement st = conn.prepare(
      "SELECT ifnull(class_name, '') AS cls, total(amount), " +
      db::ExactSum("ifnull(costprice, 0) * amount") + ", " + db::ExactSum("ifnull(price, 0) * amount") +
      " FROM goods WHERE hide = 0 AND g_type = 1 AND amount > 0 GROUP BY cls ORDER BY cls DESC");
  StockList out;
  while (st.step()) {
    StockClassRow r;
    // ifnull turns NULL into "", so NULL and empty classes share one row, labelled kNoClass.
    const std::string cls = st.getString(0);
    r.className = cls.empty() ? QString::fromUtf8(kNoClass) : Q(cls);
    r.amount = st.getDouble(1);
    r.cost = db::ExactSumValue(st, 2);
    r.sale = db::ExactSumValue(st, 3);
    // Gain is derived from the two exact sums. For example, cost 60.00 and sale 100.00 give gain
    // 40.00, and the rate is MarginRate(40.00, 100.00).
    r.gain = r.sale - r.cost;
    r.rate = MarginRate(r.gain, r.sale);
    out.totalAmount += r.amount;
    out.totalCost += r.cost;
    out.totalSale += r.sale;
    out.totalGain += r.gain;
    out.rows.push_back(std::move(r));
  }
  // The footer rate comes from the totals, not from an average of the row rates.
  out.totalRate = MarginRate(out.totalGain, out.totalSale);
  return out;
}

LowStock LowStockList(db::Connection& conn) {
  db::ReadTransaction read(conn);
  LowStock out;
  const std::string warning = conn.scalarText("SELECT low_warning FROM setting LIMIT 1");
  // The default threshold of 3 stays in force when the setting text does not parse as a decimal.
  if (const std::optional<double> v = ParseDecimal(warning)) out.threshold = *v;
  Statement st = conn.prepare(
      "SELECT g.class_name, g.barcode, g.goods_no, g.name, g.guige, g.amount, g.costprice, gi.pifa_id, "
      "sp.sup_name FROM goods g LEFT JOIN goodsIn gi ON gi.goods_id = g.goods_id "
      "LEFT JOIN supplier sp ON sp.sup_id = gi.pifa_id "
      "WHERE g.hide = 0 AND g.g_type = 1 AND g.amount <= ?1 GROUP BY g.barcode "
      "ORDER BY sp.sup_name, g.amount");
  // The threshold is bound as ?1, so the comparison amount <= ?1 includes stock exactly at it.
  st.bind(1, out.threshold);
  while (st.step()) {
    LowStockRow r;
    r.className = Q(st.text(0));
    r.barcode = Q(st.text(1));
    r.goodsNo = Q(st.text(2));
    r.name = Q(st.text(3));
    r.guige = Q(st.text(4));
    r.kucun = st.getDouble(5);
    r.jinjia = Real(st, 6);
    r.pifaId = Q(st.text(7));
    r.supName = Q(st.text(8));
    out.rows.push_back(std::move(r));
  }
  return out;
}

}  // namespace shop::bo::stats
