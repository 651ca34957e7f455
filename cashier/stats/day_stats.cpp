/*
 * Reads one day's sales from orderlist, order_detail, sales and goods, and turns the figures into
 * printer bytes, SMS text and a push body. QueryDayStats runs four statements that all share
 * OrdersWhere and Bind. So the order list, the totals, the quantity and the per-goods rows cover
 * the same orders: the day's period, narrowed to one cashier when the filter names one.
 * DaySummaryBytes, DaySmsText, DaySmsParams and DayPushBody then read the resulting DayFigures,
 * and MoneyFooterText gives every amount there the same signed currency form.
 */
#include "cashier/stats/day_stats.h"

#include "common/db/connection.h"
#include "common/db/period.h"
#include "common/db/read_transaction.h"
#include "common/text/numbers.h"
#include "common/text/qt_text.h"
#include "common/text/textfile.h"

namespace shop::till {
namespace {

// The stored-value part of an order: what no other means paid.
const char* const kKafu =
    "(ifnull(o.total_money,0) - ifnull(o.cash,0) - ifnull(o.yinlian,0) - ifnull(o.weixin,0) - ifnull(o.zhifb,0) "
    "- ifnull(o.wxtransfer,0) - ifnull(o.alitransfer,0))";

// The orders of the filter: "o" over orderlist, parameters ?1 ?2 (the day) and ?3 (cashier).
std::string OrdersWhere(const DayFilter& f) {
  // The period is half-open: an order stamped exactly at ?2 falls outside this day.
  std::string w = " WHERE o.order_date >= ?1 AND o.order_date < ?2";
  // ?3 appears only when a seller is set, and Bind binds it under the same test, so the two must
  // change together; an empty seller means every cashier.
  if (!f.seller.isEmpty()) w += " AND o.seller = ?3";
  return w;
}

void Bind(db::Statement& st, const DayFilter& f) {
  db::BindPeriod(st, 1, db::DayPeriod(f.day));
  if (!f.seller.isEmpty()) st.bind(3, f.seller.toStdString());
}

// A NULL column, such as a means the order did not use, reads as zero money.
Money Cell(const db::Statement& st, int col) { return Money::FromDouble(st.isNull(col) ? 0 : st.getDouble(col)); }

QString Stamp(const QDate& day, const QDateTime& now) {
  // Joins the month and day of `day` with the clock time of `now` in one pair of brackets, so a
  // note about an earlier day still carries the time it was made.
  return day.toString(QStringLiteral("(MM月dd日")) + now.toString(QStringLiteral("hh:mm)"));
}


}  // namespace

DayStats QueryDayStats(db::Connection& conn, const DayFilter& f) {
  DayStats out;
  // Holds the four reads below in one transaction, which is ended explicitly before the result is
  // returned.
  db::ReadTransaction read(conn);
  // The LEFT JOIN keeps orders without a salesperson; their Sales_no column reads as NULL.
  auto orders = conn.prepare(
      std::string("SELECT o.order_id, o.total_money, o.cash, o.yinlian, o.weixin, o.zhifb, o.wxtransfer, "
                  "o.alitransfer, ") +
      kKafu + ", o.card_id, s.Sales_no, o.seller FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id" +
      OrdersWhere(f) + " ORDER BY o.order_id");
  Bind(orders, f);
  while (orders.step()) {
    DayOrderRow r;
    r.order_id = orders.text(0);
    r.total_money = Cell(orders, 1);
    r.cash = Cell(orders, 2);
    r.yinlian = Cell(orders, 3);
    r.weixin = Cell(orders, 4);
    r.zhifb = Cell(orders, 5);
    r.wxtransfer = Cell(orders, 6);
    r.alitransfer = Cell(orders, 7);
    // Column 8 is the computed remainder: total 100, cash 60 and weixin 30 leave 10 as kafu.
    r.kafu = Cell(orders, 8);
    r.card_id = orders.text(9);
    r.sales_no = orders.text(10);
    r.seller = orders.text(11);
    out.orders.push_back(std::move(r));
  }

  // The totals come from the database over the same WHERE clause, not from adding up the rows read
  // above.
  auto sums = conn.prepare("SELECT count(*), " + db::ExactSum("o.total_money") + ", " + db::ExactSum("o.cash") + ", " +
                           db::ExactSum("o.yinlian") + ", " + db::ExactSum(kKafu) + ", " + db::ExactSum("o.weixin") +
                           ", " + db::ExactSum("o.zhifb") + ", " + db::ExactSum("o.wxtransfer") + ", " +
                           db::ExactSum("o.alitransfer") + " FROM orderlist o" + OrdersWhere(f));
  Bind(sums, f);
  // An aggregate without GROUP BY always yields one row, even for a day with no orders, so step()
  // is not checked.
  sums.step();
  DayFigures& fig = out.figures;
  fig.orders = sums.getInt(0);
  fig.total_money = db::ExactSumValue(sums, 1);
  fig.cash = db::ExactSumValue(sums, 2);
  fig.yinlian = db::ExactSumValue(sums, 3);
  fig.kafu = db::ExactSumValue(sums, 4);
  fig.weixin = db::ExactSumValue(sums, 5);
  fig.zhifb = db::ExactSumValue(sums, 6);
  fig.wxtransfer = db::ExactSumValue(sums, 7);
  fig.alitransfer = db::ExactSumValue(sums, 8);

  // total() yields 0.0, not NULL, when no detail row matches, so getDouble is safe on an empty
  // day.
  auto quantity = conn.prepare("SELECT total(d.amount) FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id" +
                               OrdersWhere(f));
  Bind(quantity, f);
  quantity.step();
  // Quantities carry a few decimals at most: 0.1 x 3 shows 0.3.
  fig.quantity = static_cast<double>(std::llround(quantity.getDouble(0) * 10000)) / 10000;

  // The LEFT JOIN keeps detail lines whose goods row is gone; they group together under NULL
  // barcode, name and class.
  auto goods = conn.prepare(
      "SELECT g.barcode, g.name, g.class_name, total(d.amount), " + db::ExactSum("d.subtotal") +
      " FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id LEFT JOIN goods g ON g.goods_id = d.goods_id" +
      OrdersWhere(f) + " GROUP BY g.barcode, g.name, g.class_name ORDER BY g.barcode, g.name");
  Bind(goods, f);
  while (goods.step()) {
    DayGoodsRow r;
    r.bcode = goods.text(0);
    r.name = goods.text(1);
    r.class_name = goods.text(2);
    // Rounded to four decimals as the day quantity is: a float sum such as 0.30000000000000004
    // becomes 3000 and then 0.3.
    r.shuliang = static_cast<double>(std::llround(goods.getDouble(3) * 10000)) / 10000;
    r.jine = db::ExactSumValue(goods, 4);
    out.goods.push_back(std::move(r));
  }
  read.end();
  return out;
}

int64_t DayReturnCount(db::Connection& conn, const QDate& day) {
  // Returns are orders with a negative total; this count covers every cashier, whatever the filter
  // elsewhere.
  auto st = conn.prepare("SELECT count(*) FROM orderlist WHERE " + db::PeriodCondition() + " AND total_money < 0");
  db::BindPeriod(st, 1, db::DayPeriod(day));
  st.step();
  return st.getInt(0);
}

// A zero amount gives an empty cell, so grids show blanks instead of zeros.
QString MoneyCellText(Money m) { return m.isZero() ? QString() : MoneyFooterText(m); }

QString MoneyFooterText(Money m) {
  // For example, a text2 of "-12.50" becomes "-￥12.50", not "￥-12.50".
  const std::string t = m.text2();
  // The sign before the currency sign, as the grids write it.
  if (!t.empty() && t[0] == '-') return QStringLiteral("-￥") + ToQString(t.substr(1));
  return QStringLiteral("￥") + ToQString(t);
}

std::string DaySummaryBytes(const DayFigures& f, const QDate& day, const QString& cashier, const QDateTime& now) {
  const QString dashes(32, QLatin1Char('-'));
  QStringList lines{QStringLiteral("            日小结"),
                    dashes,
                    QStringLiteral("打印日期:") + day.toString(QStringLiteral("yyyy-MM-dd")),
                    QStringLiteral("打印时间:") + now.toString(QStringLiteral("hh:mm:ss")),
                    QStringLiteral("收银员:") + cashier,
                    dashes,
                    QStringLiteral("本日销售单数：") + QString::number(f.orders),
                    QStringLiteral("销售商品数量：") + ToQString(NumberText(f.quantity)),
                    QStringLiteral("  本日销售额：") + MoneyFooterText(f.total_money),
                    QStringLiteral("    收来现金：") + MoneyFooterText(f.cash),
                    QStringLiteral("    银联支付：") + MoneyFooterText(f.yinlian),
                    QStringLiteral("  充值卡支付：") + MoneyFooterText(f.kafu),
                    QString(),
                    QString(),
                    QStringLiteral("签字："),
                    QString(),
                    QString(),
                    QString(),
                    QString(),
                    QString()};
  // ESC @ resets the printer before the lines are sent; the blank lines after the signature line
  // print as empty rows.
  std::string bytes = "\x1B\x40\r\n";
  for (const QString& l : lines) bytes += EncodeTextBytes((l + QStringLiteral("\n")).toStdString());
  return bytes;
}

QString DaySmsText(const DayFigures& f, const QDate& day, const QDateTime& now) {
  return QStringLiteral("日统计通知:累计销售单数:") + QString::number(f.orders) + QStringLiteral(",卖出商品数量:") +
         ToQString(NumberText(f.quantity)) + QStringLiteral("销售额:") + MoneyFooterText(f.total_money) + Stamp(day, now);
}

QString DaySmsParams(const DayFigures& f, const QDate& day, const QDateTime& now) {
  // The four values in the order of DaySmsText, separated by "|&|".
  const QString sep = QStringLiteral("|&|");
  return QString::number(f.orders) + sep + ToQString(NumberText(f.quantity)) + sep + MoneyFooterText(f.total_money) + sep +
         Stamp(day, now);
}

ApiJson DayPushBody(const std::string& shopId, const QString& shopName, const DayFigures& f, const QString& user,
                    int64_t returns) {
  ApiJson b;
  b["shopid"] = shopId;
  b["shopname"] = shopName.toStdString();
  // Amounts go as text from ApiNumberText, and counts as decimal integer strings.
  b["sale"] = ApiNumberText(f.total_money.toDouble());
  b["number"] = std::to_string(f.orders);
  b["amount"] = ApiNumberText(f.quantity);
  b["cash"] = ApiNumberText(f.cash.toDouble());
  b["bank"] = ApiNumberText(f.yinlian.toDouble());
  b["card"] = ApiNumberText(f.kafu.toDouble());
  b["seller"] = user.toStdString();
  b["back"] = std::to_string(returns);
  return b;
}

bool DayPushAccepted(const std::string& reply) {
  const std::optional<ApiJson> j = ParseReply(reply);
  // Only a reply that parses to an object whose success field reads "true" counts; anything
  // unparsable counts as refused.
  return j && j->is_object() && ReplyField(*j, "success") == "true";
}

}  // namespace shop::till
