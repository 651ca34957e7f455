/*
 * Builds the till's day figures from the back office's period count for one day, optionally for
 * one seller. Orders that pass the filter are sorted by order number, turned into rows with their
 * salesperson code, and summed into the figures. Lines that pass are summed per goods id, then
 * grouped by the goods row's barcode, name and class, read in one batch. All of this happens
 * inside one read transaction. The remaining functions turn the figures into texts: money cells,
 * the printer file's bytes, the SMS text and parameters, and the push request body and reply
 * check.
 */
#include "cashier/day_figures/day_figures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/core/text/textfile.h"
#include "common/services/online/service_switches.h"
#include "common/services/settings/users.h"
#include "common/services/statistics/statistics.h"

namespace shop::till {
namespace {

// A bracketed stamp: month and day of the shown day, then the hour and minute of now.
QString Stamp(const QDate& day, const QDateTime& now) {
  return day.toString(QStringLiteral("(MM月dd日")) + now.toString(QStringLiteral("hh:mm)"));
}

// Quantities carry a few decimals at most: 0.1 x 3 shows 0.3.
double Quantity(double q) { return static_cast<double>(std::llround(q * 10000)) / 10000; }

// A goods text as the grouping sees it: NULL apart from "".
using GoodsText = std::optional<std::string>;
// Barcode, name and class of a goods row.
using DayGoodsKey = std::tuple<GoodsText, GoodsText, GoodsText>;

struct DayGoodsSum {
  double quantity = 0;
  Money money;
};

// sales_id → Sales_no, the salesperson column of the orders list.
std::unordered_map<int64_t, std::string> SalesCodesById(db::Connection& conn) {
  std::unordered_map<int64_t, std::string> out;
  // emplace keeps the first entry, so with rowid order the earliest row wins for a repeated
  // sales_id.
  auto st = conn.prepare("SELECT sales_id, Sales_no FROM sales WHERE sales_id IS NOT NULL ORDER BY rowid");
  while (st.step()) out.emplace(st.getInt(0), st.text(1));
  return out;
}

DayOrderRow DayOrderRowOf(const bo::stats::PeriodOrder& o,
                          const std::unordered_map<int64_t, std::string>& salesNo) {
  DayOrderRow r;
  r.order_id = o.orderId;
  r.total_money = o.totalMoney;
  r.cash = o.cash;
  r.yinlian = o.yinlian;
  r.weixin = o.weixin;
  r.zhifb = o.zhifb;
  r.wxtransfer = o.wxtransfer;
  r.alitransfer = o.alitransfer;
  r.kafu = o.kafu();
  r.card_id = o.cardId;
  // sales_no stays empty when the order has no salesperson or the id has no sales row.
  if (!o.salesIdNull)
    if (const auto it = salesNo.find(o.salesId); it != salesNo.end()) r.sales_no = it->second;
  r.seller = o.seller;
  return r;
}

void AddToDayFigures(DayFigures& fig, const DayOrderRow& r) {
  ++fig.orders;
  fig.total_money += r.total_money;
  fig.cash += r.cash;
  fig.yinlian += r.yinlian;
  fig.kafu += r.kafu;
  fig.weixin += r.weixin;
  fig.zhifb += r.zhifb;
  fig.wxtransfer += r.wxtransfer;
  fig.alitransfer += r.alitransfer;
}

// The orders the filter takes, by order number, each added to the figures.
void AddDayOrders(db::Connection& conn, const bo::stats::PeriodCount& count, DayStats& out) {
  const std::unordered_map<int64_t, std::string> salesNo = SalesCodesById(conn);
  std::vector<const bo::stats::PeriodOrder*> orders;
  // Only orders the period count marked as passing are kept.
  for (const bo::stats::PeriodOrder& o : count.orders())
    if (o.passes) orders.push_back(&o);
  // stable_sort keeps the count's own order among orders with equal numbers.
  std::stable_sort(orders.begin(), orders.end(),
                   [](const auto* a, const auto* b) { return a->orderId < b->orderId; });
  out.orders.reserve(orders.size());
  for (const bo::stats::PeriodOrder* o : orders) {
    DayOrderRow r = DayOrderRowOf(*o, salesNo);
    AddToDayFigures(out.figures, r);
    out.orders.push_back(std::move(r));
  }
}

// The lines the filter takes, summed per goods id; their whole quantity
// goes to quantity.
bo::stats::PerGoods<DayGoodsSum> DayLinesPerGoods(const bo::stats::PeriodCount& count, double& quantity) {
  // The total quantity counts every passing line, whether or not its goods row still exists.
  bo::stats::PerGoods<DayGoodsSum> byGoods;
  count.forEachLine([&](const bo::stats::PeriodLine& l) {
    if (!l.passes) return;
    quantity += l.amount;
    DayGoodsSum& s = byGoods.at(l);
    s.quantity += l.amount;
    s.money += l.subtotal;
  });
  return byGoods;
}

// The per-goods sums grouped by their goods row's barcode, name and class,
// each goods row read once; a line whose goods row is gone groups with the
// others that have none. Ordered by barcode, then name; NULL first, as the
// engine sorts.
std::map<DayGoodsKey, DayGoodsSum> GroupByGoodsTexts(db::Connection& conn,
                                                     const bo::stats::PerGoods<DayGoodsSum>& byGoods) {
  // Only non-NULL ids are read, in one batch for all goods.
  std::vector<int64_t> ids;
  byGoods.forEach([&](int64_t id, bool isNull, const DayGoodsSum&) {
    if (!isNull) ids.push_back(id);
  });
  const bo::stats::GoodsFactsList goods =
      bo::stats::ReadGoods(conn, ids, bo::stats::kGoodsNameBarcode | bo::stats::kGoodsClass);
  std::map<DayGoodsKey, DayGoodsSum> grouped;
  auto add = [&grouped](const DayGoodsKey& key, const DayGoodsSum& s) {
    DayGoodsSum& g = grouped[key];
    g.quantity += s.quantity;
    g.money += s.money;
  };
  byGoods.forEach([&](int64_t id, bool isNull, const DayGoodsSum& s) {
    // A NULL id and an id with no goods row both fall to the all-empty key. Since an empty
    // optional sorts before any text, that group comes first in the map.
    const bo::stats::GoodsFacts& g = isNull ? bo::stats::GoodsFacts() : goods.of(id);
    if (!g.found)
      add({}, s);
    else
      add({g.barcode, g.name, g.className}, s);
  });
  return grouped;
}

// The goods sold list and the figures' quantity.
void AddDayGoods(db::Connection& conn, const bo::stats::PeriodCount& count, DayStats& out) {
  double quantity = 0;
  const bo::stats::PerGoods<DayGoodsSum> byGoods = DayLinesPerGoods(count, quantity);
  // The total is rounded once, after summing, not as a sum of rounded group quantities.
  out.figures.quantity = Quantity(quantity);
  for (const auto& [key, s] : GroupByGoodsTexts(conn, byGoods)) {
    DayGoodsRow r;
    // NULL texts become "" only here, after grouping kept them apart from real empty texts, so two
    // rows can show the same blank text.
    r.bcode = std::get<0>(key).value_or(std::string());
    r.name = std::get<1>(key).value_or(std::string());
    r.class_name = std::get<2>(key).value_or(std::string());
    r.shuliang = Quantity(s.quantity);
    r.jine = s.money;
    out.goods.push_back(std::move(r));
  }
}

}  // namespace

DayStats QueryDayStats(db::Connection& conn, const DayFilter& f) {
  DayStats out;
  // One read transaction, so the orders and the goods lines come from the same state of the
  // database.
  db::ReadTransaction read(conn);
  // The back office's count of the period: every order once, every line once
  // (also where two orders share a number); the till counts every kind.
  const bo::stats::PeriodCount count(conn, db::DayPeriod(f.day), f.seller);
  AddDayOrders(conn, count, out);
  AddDayGoods(conn, count, out);
  read.end();
  return out;
}

int64_t DayReturnCount(db::Connection& conn, const QDate& day) {
  // Counts orders with a negative total over the whole day, with no seller filter.
  auto st =
      conn.prepare("SELECT count(*) FROM orderlist WHERE " + db::PeriodCondition() + " AND total_money < 0");
  db::BindPeriod(st, 1, db::DayPeriod(day));
  st.step();
  return st.getInt(0);
}

QStringList DayCashiers(db::Connection& conn) { return bo::TillUsers(conn); }

bool DayPushSwitchedOn(db::Connection& conn) {
  return bo::ReadServiceSwitch(conn, QStringLiteral("微信日结"));
}

// Zero gives an empty cell; anything else has the footer's form.
QString MoneyCellText(Money m) { return m.isZero() ? QString() : MoneyFooterText(m); }

QString MoneyFooterText(Money m) {
  const std::string t = m.text2();
  // The sign before the currency sign, as the grids write it.
  if (!t.empty() && t[0] == '-') return QStringLiteral("-￥") + ToQString(t.substr(1));
  return QStringLiteral("￥") + ToQString(t);
}

std::string DaySummaryBytes(const DayFigures& f, const QDate& day, const QString& cashier,
                            const QDateTime& now) {
  // A line of 32 dashes separates the heading, the header fields and the figures.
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
  // The fixed leading bytes go once before all lines; each line gets a newline and is encoded on
  // its own.
  std::string bytes = "\x1B\x40\r\n";
  for (const QString& l : lines) bytes += EncodeTextBytes((l + QStringLiteral("\n")).toStdString());
  return bytes;
}

QString DaySmsText(const DayFigures& f, const QDate& day, const QDateTime& now) {
  return QStringLiteral("日统计通知:累计销售单数:") + QString::number(f.orders) +
         QStringLiteral(",卖出商品数量:") + ToQString(NumberText(f.quantity)) + QStringLiteral("销售额:") +
         MoneyFooterText(f.total_money) + Stamp(day, now);
}

QString DaySmsParams(const DayFigures& f, const QDate& day, const QDateTime& now) {
  // Four fields joined by "|&|": the order count, the quantity, the sales total and the stamp.
  const QString sep = QStringLiteral("|&|");
  return QString::number(f.orders) + sep + ToQString(NumberText(f.quantity)) + sep +
         MoneyFooterText(f.total_money) + sep + Stamp(day, now);
}

// Money goes as the number text of its double value; the order count and the returns count go as
// plain integer texts.
ApiJson DayPushBody(const std::string& shopId, const QString& shopName, const DayFigures& f,
                    const QString& user, int64_t returns) {
  ApiJson b;
  b["shopid"] = shopId;
  b["shopname"] = shopName.toStdString();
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
  // Unparsable replies and non-objects count as not accepted; only a success field reading "true"
  // counts as taken.
  const std::optional<ApiJson> j = ParseReply(reply);
  return j && j->is_object() && ReplyField(*j, "success") == "true";
}

}  // namespace shop::till
