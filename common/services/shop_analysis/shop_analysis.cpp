/*
 * Computes the shop-analysis figures: per-goods totals and grouped turnover built in one pass over
 * the statistics' period lines, SQL lists (slow movers, top profit, low sellers, low-spending
 * members), and pure helpers that turn grouped maps into chart points. The keys GroupKey produces
 * (hour "HH", day "yyyy-MM-dd", week as its Monday's "yyyy-MM-dd", month "yyyy-MM") are the keys
 * the point builders look up, and a missing key reads as 0. The point builders walk from the same
 * first days that DaysBack, WeeksBack and MonthsBack give. CheckShop runs the part-by-part health
 * read to the end inside one read transaction.
 */
#include "common/services/shop_analysis/shop_analysis.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/services/shared/named_query.h"
#include "common/services/shop_analysis/health_check.h"
#include "common/services/statistics/statistics.h"

namespace shop::bo::analysis {

namespace {

using db::Statement;

QString Text(const Statement& st, int col) { return QString::fromStdString(st.text(col)); }

Statement Prepare(db::Connection& conn, const ui::RowSource& source) { return PrepareQuery(conn, source); }

// A group with no sales is absent from the map, so it shows as a zero point instead of being
// dropped from the chart.
double Value(const std::map<QString, Money>& m, const QString& key) {
  const auto it = m.find(key);
  return it == m.end() ? 0 : it->second.toDouble();
}

}  // namespace

// Sums quantity and money per goods id in one pass over the lines, looks up barcode and name for
// all real ids in one batch, then builds one row per id plus one for the lines without a goods id
// (id 0, empty barcode and name).
std::vector<GoodsValue> GoodsTotals(db::Connection& conn, const QDate& from, const QDate& to, bool quantity) {
  // Keeps the line count and the goods lookup in one transaction, so the names belong to the same
  // state of the goods table as the lines.
  db::ReadTransaction read(conn);
  // Every line once, also where two orders share a number; the goods row
  // gives barcode and name, and a line without one still counts.
  const stats::PeriodCount count(conn, db::DaysPeriod(from, to), QString(), stats::CountScope::LinesOnly);
  struct Sum {
    double amount = 0;
    Money money;
  };
  stats::PerGoods<Sum> byGoods;
  count.forEachLine([&](const stats::PeriodLine& l) {
    Sum& s = byGoods.at(l);
    s.amount += l.amount;
    s.money += l.subtotal;
  });
  // Only real ids are looked up; the null bucket has no goods row.
  std::vector<int64_t> ids;
  byGoods.forEach([&](int64_t id, bool isNull, const Sum&) {
    if (!isNull) ids.push_back(id);
  });
  const stats::GoodsFactsList goods = stats::ReadGoods(conn, ids, stats::kGoodsNameBarcode);
  std::vector<GoodsValue> out;
  byGoods.forEach([&](int64_t id, bool isNull, const Sum& s) {
    const stats::GoodsFacts& g = isNull ? stats::GoodsFacts() : goods.of(id);
    out.push_back({isNull ? 0 : id, QString::fromStdString(g.barcode.value_or(std::string())),
                   QString::fromStdString(g.name.value_or(std::string())),
                   quantity ? s.amount : s.money.toDouble()});
  });
  // Ties are broken by id, so equal values keep a fixed order: two goods both at 5.0 with ids 7
  // and 3 come out as 3, then 7.
  std::stable_sort(out.begin(), out.end(), [](const GoodsValue& a, const GoodsValue& b) {
    return a.value != b.value ? a.value > b.value : a.goodsId < b.goodsId;
  });
  return out;
}

// Expects its input sorted largest first. With 12 entries it gives 9 points and "其他" holding the
// sum of the last 3; with 4 entries, 4 points and "其他" at 0, since that point is always appended.
Points TopNineAndOthers(const std::vector<GoodsValue>& largestFirst) {
  Points out;
  double others = 0;
  for (size_t i = 0; i < largestFirst.size(); ++i) {
    if (i < 9)
      out.push_back({largestFirst[i].name, largestFirst[i].value});
    else
      others += largestFirst[i].value;
  }
  out.push_back({QStringLiteral("其他"), others});
  return out;
}

namespace {

// The group key of an order's "yyyy-MM-dd hh:mm:ss" (empty when the text is
// not such a date, as the engine's date functions give NULL).
QString GroupKey(Grouping g, std::string_view when) {
  // Only the first 10 characters are parsed; a shorter or malformed text gives an invalid date and
  // an empty key, so all such lines pool under "".
  const QDate day = QDate::fromString(QString::fromLatin1(when.data(), std::min<qsizetype>(10, when.size())),
                                      QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) return {};
  switch (g) {
    case Grouping::Hour:
      // Characters 11 and 12 of "yyyy-MM-dd hh:mm:ss" are the hour, e.g. "… 14:30:00" gives "14";
      // a date-only text counts as hour "00".
      return when.size() >= 13 ? QString::fromLatin1(when.data() + 11, 2) : QStringLiteral("00");
    case Grouping::Day:
      return day.toString(QStringLiteral("yyyy-MM-dd"));
    case Grouping::Week:
      // The Monday of the order's week: weeks run back by the calendar, across New Year too.
      return MondayOf(day).toString(QStringLiteral("yyyy-MM-dd"));
    case Grouping::Month:
      return day.toString(QStringLiteral("yyyy-MM"));
  }
  return {};
}

}  // namespace

// Sums subtotals of the period's lines per group key, optionally only for goods rows carrying the
// barcode; lines without a goods id never match a barcode.
std::map<QString, Money> TurnoverBy(db::Connection& conn, Grouping g, const QDate& from, const QDate& to,
                                    const QString& barcode) {
  db::ReadTransaction read(conn);
  const stats::PeriodCount count(conn, db::DaysPeriod(from, to), QString(), stats::CountScope::LinesOnly);
  // With a barcode, the lines of the goods rows that carry it.
  const std::string code = barcode.trimmed().toStdString();
  // Several goods rows may share one barcode, so every matching id is collected.
  std::unordered_set<int64_t> goodsOfCode;
  if (!code.empty()) {
    Statement st = conn.prepare("SELECT goods_id FROM goods WHERE barcode = ?");
    st.bind(1, code);
    while (st.step())
      if (!st.isNull(0)) goodsOfCode.insert(st.getInt(0));
  }
  // The key is made once for each run of lines of one day (and hour): the
  // lines come in the order of their orders' dates.
  const size_t keyChars = g == Grouping::Hour ? 13 : 10;
  // The last date prefix seen (10 characters, or 13 for hours) and a pointer to its entry in out;
  // std::map entries stay put when others are inserted, so the pointer stays valid.
  std::string keyOf;
  Money* sum = nullptr;
  std::map<QString, Money> out;
  count.forEachLine([&](const stats::PeriodLine& l) {
    if (!code.empty() && (l.goodsIdNull || !goodsOfCode.count(l.goodsId))) return;
    const std::string_view prefix = l.orderDate.substr(0, keyChars);
    // Two lines of one day under Day grouping share their 10-character prefix, so GroupKey runs
    // once for both. Should a day come back later, out[] finds the same entry again, so the
    // ordering only saves work and never splits a group.
    if (!sum || prefix != keyOf) {
      keyOf = std::string(prefix);
      sum = &out[GroupKey(g, l.orderDate)];
    }
    *sum += l.subtotal;
  });
  return out;
}

// Any goods row counts, hidden ones too; the barcode is trimmed as TurnoverBy trims it.
bool GoodsExists(db::Connection& conn, const QString& barcode) {
  return conn.scalar("SELECT 1 FROM goods WHERE barcode = ? LIMIT 1", barcode.trimmed().toStdString())
      .has_value();
}

// Qt numbers Monday 1 to Sunday 7, so a Sunday goes back 6 days and a Monday stays.
QDate MondayOf(const QDate& day) { return day.addDays(1 - day.dayOfWeek()); }

// Days before the year's first Monday are week 0. Trace: a year starting on Wednesday gives its
// first day (0+7-2)/7 = 0, id year*100+1; its Monday the 6th gives (5+7-0)/7 = 1, id year*100+2.
int WeekId(const QDate& day) {
  const int mondayIndex = day.dayOfWeek() - 1;
  const int week = (day.dayOfYear() - 1 + 7 - mondayIndex) / 7;
  return day.year() * 100 + week + 1;
}

QString MonthName(int month) {
  static const char* const kNames[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};
  if (month < 1 || month > 12) return {};
  return QString::fromUtf8(kNames[month - 1]);
}

// n counts today: n = 7 starts six days back, n = 1 is today.
QDate DaysBack(const QDate& today, int n) { return today.addDays(-(n - 1)); }
// n = 4 gives the Monday three weeks before this week's Monday.
QDate WeeksBack(const QDate& today, int n) { return MondayOf(today).addDays(-7 * (n - 1)); }
// Stepping back from the first of the month, so addMonths never has to shorten a day.
QDate MonthsBack(const QDate& today, int n) {
  const QDate first(today.year(), today.month(), 1);
  return first.addMonths(-(n - 1));
}

// The lookup key is zero-padded ("07") to match GroupKey, the label is not ("7").
Points HourPoints(const std::map<QString, Money>& byHour) {
  Points out;
  for (int h = 0; h < 24; ++h)
    out.push_back({QString::number(h), Value(byHour, QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')))});
  return out;
}

// One point per day from DaysBack(today, n) to today inclusive, so n points for n ≥ 1.
Points DayPoints(const std::map<QString, Money>& byDay, const QDate& today, int n) {
  Points out;
  for (QDate d = DaysBack(today, n); d <= today; d = d.addDays(1))
    out.push_back(
        {d.toString(QStringLiteral("MM-dd")), Value(byDay, d.toString(QStringLiteral("yyyy-MM-dd")))});
  return out;
}

Points WeekPoints(const std::map<QString, Money>& byWeek, const QDate& today, int n) {
  Points out;
  // Steps Monday by Monday; this week's Monday is never after today, so the loop yields n points.
  // The label takes the id of the Monday, which near New Year can lie in the previous year.
  for (QDate m = WeeksBack(today, n); m <= today; m = m.addDays(7)) {
    const int id = WeekId(m);
    out.push_back({QStringLiteral("第%1周").arg(id % 100, 2, 10, QLatin1Char('0')),
                   Value(byWeek, m.toString(QStringLiteral("yyyy-MM-dd")))});
  }
  return out;
}

Points MonthPoints(const std::map<QString, Money>& byMonth, const QDate& today, int n) {
  Points out;
  // Steps over firsts of months; this month's first is never after today, so it is included.
  for (QDate m = MonthsBack(today, n); m <= today; m = m.addMonths(1))
    out.push_back({MonthName(m.month()), Value(byMonth, m.toString(QStringLiteral("yyyy-MM")))});
  return out;
}

YearOnYear YearOnYearPoints(const std::map<QString, Money>& byMonth, const QDate& today) {
  YearOnYear out;
  out.lastTitle = QString::number(today.year() - 1) + QStringLiteral("营业额");
  out.thisTitle = QString::number(today.year()) + QStringLiteral("营业额");
  // Only January to today's month, each for both years; the key pads the month ("yyyy-MM") to
  // match GroupKey's month keys, so the map must reach back to last January for the last series to
  // be complete.
  for (int m = 1; m <= today.month(); ++m) {
    const QString label = MonthName(m) + QStringLiteral("份");
    auto key = [m](int year) { return QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0')); };
    out.last.push_back({label, Value(byMonth, key(today.year() - 1))});
    out.current.push_back({label, Value(byMonth, key(today.year()))});
  }
  return out;
}

// Grouping by barcode merges goods rows that share one; min(g.name) picks one name for them, and
// total() gives 0.0 rather than NULL for a barcode whose rows never sold.
ui::RowSource SlowMoversQuery(const QDate& from, const QDate& to) {
  const db::Period p = db::DaysPeriod(from, to);
  // Every visible goods row once per barcode, with what it sold in the period
  // (0 without a sale), so a best seller never shows as unsold.
  return ui::RowSource::Query(
      R"(SELECT g.barcode AS barcode, min(g.name) AS name, total(ifnull(s.qty, 0)) AS sold,
           total(g.amount) AS stock
         FROM goods g
         LEFT JOIN (SELECT d.goods_id, total(d.amount) AS qty FROM order_detail d
                    WHERE d.order_id IN (SELECT order_id FROM orderlist
                                         WHERE order_date >= ?1 AND order_date < ?2)
                    GROUP BY d.goods_id) s ON s.goods_id = g.goods_id
         WHERE g.hide = 0
         GROUP BY g.barcode
         ORDER BY sold, g.barcode
         LIMIT 100)",
      {p.from, p.to});
}

std::vector<SlowRow> SlowMovers(db::Connection& conn, const QDate& from, const QDate& to) {
  Statement st = Prepare(conn, SlowMoversQuery(from, to));
  std::vector<SlowRow> out;
  while (st.step()) out.push_back({Text(st, 0), Text(st, 1), st.getDouble(2), st.getDouble(3)});
  return out;
}

// Profit per goods is the exact sum of subtotal less cost times quantity, a missing cost counting
// as 0, turned into v by the division by 10000.0; e.g. subtotal 50, cost 3, quantity 10 gives 20.
// The inner join leaves out lines whose goods row is gone.
std::vector<GoodsValue> TopProfit(db::Connection& conn, const QDate& from, const QDate& to) {
  const db::Period p = db::DaysPeriod(from, to);
  Statement st = conn.prepare(
      "SELECT d.goods_id, g.barcode, g.name, (" +
      db::ExactSum("d.subtotal - ifnull(g.costprice, 0) * d.amount") +
      ") / 10000.0 AS v FROM order_detail d JOIN goods g ON g.goods_id = d.goods_id "
      "WHERE d.order_id IN (SELECT order_id FROM orderlist WHERE order_date >= ?1 AND order_date < ?2) "
      "GROUP BY d.goods_id ORDER BY v DESC, d.goods_id LIMIT 10");
  // Binds the period's bounds to ?1 and ?2.
  db::BindPeriod(st, 1, p);
  std::vector<GoodsValue> out;
  while (st.step()) out.push_back({st.getInt(0), Text(st, 1), Text(st, 2), st.getDouble(3)});
  return out;
}

// ---- health check --------------------------------------------------------

int MonthCount(const QString& firstOrderDate, const QDate& today) {
  // Trace: a first order in month 11 of one year and today in month 2 of the next give 12 + (2 -
  // 11) + 1 = 4; a first order after today still gives 1.
  const QDate first = QDate::fromString(firstOrderDate.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!first.isValid()) return 1;
  const int months = (today.year() - first.year()) * 12 + (today.month() - first.month()) + 1;
  return std::max(1, months);
}

// Commas go in every three digits left of the dot: "1234567.89" has its dot at 7, so commas go in
// at 4 and then 1, giving "1,234,567.89". The loop stops at i > 0, so no comma leads, and a text
// without a dot gets none.
QString MegabyteText(double mb) {
  const Money m = Money::FromDouble(mb);
  QString t = QString::fromStdString(m.text2());
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  for (qsizetype i = dot - 3; i > 0; i -= 3) t.insert(i, QLatin1Char(','));
  return t + QStringLiteral("M");
}

namespace {

// Spending per member card in one pass.
const char* const kMemberSpending =
    R"(SELECT m.card_id, m.name, ifnull(sp.money, 0) AS money
       FROM member m
       LEFT JOIN (SELECT card_id, total(total_money) AS money FROM orderlist
                  WHERE ifnull(card_id, '') <> '' GROUP BY card_id) sp ON sp.card_id = m.card_id
       WHERE ifnull(m.card_id, '') <> '')";

}  // namespace

// Without a run nothing cancels, so the result is ignored; the transaction ends before the figures
// are returned.
HealthFigures CheckShop(db::Connection& conn, const QString& appPath, const QDate& today) {
  HealthFigures h;
  db::ReadTransaction read(conn);
  // Without a run nothing cancels it: it always reads every part.
  (void)ReadHealthFigures(conn, appPath, today, h);
  read.end();
  return h;
}

// A goods row without a sold value counts as 0, so it is listed under any positive limit; rows
// come in table order.
ui::RowSource LowSoldQuery(int gType, double below) {
  // clang-format off
  return ui::RowSource::Query(
      QString::fromLatin1(R"(SELECT barcode, name, ifnull(sold, 0) AS sold
                             FROM goods
                             WHERE g_type = ? AND ifnull(sold, 0) < ? AND )") +
          QString::fromLatin1(kListedItems) + QStringLiteral(" ORDER BY rowid"),
      {int64_t{gType}, below});
  // clang-format on
}

// A member without orders has money 0 from the outer query's left join, so it is listed under any
// positive limit.
ui::RowSource LowSpendingQuery(double below) {
  return ui::RowSource::Query(QString::fromLatin1("SELECT card_id, name, money FROM (") +
                                  QString::fromLatin1(kMemberSpending) + ") WHERE money < ? ORDER BY card_id",
                              {below});
}

std::vector<CodeNameValue> LowSoldItems(db::Connection& conn, int gType, double below) {
  Statement st = Prepare(conn, LowSoldQuery(gType, below));
  std::vector<CodeNameValue> out;
  while (st.step()) out.push_back({Text(st, 0), Text(st, 1), Text(st, 2)});
  return out;
}

std::vector<CodeNameValue> LowSpendingMembers(db::Connection& conn, double below) {
  Statement st = Prepare(conn, LowSpendingQuery(below));
  std::vector<CodeNameValue> out;
  // The value column is the spending formatted by Money::text2, unlike LowSoldItems, which passes
  // the sold text as read.
  while (st.step())
    out.push_back(
        {Text(st, 0), Text(st, 1), QString::fromStdString(Money::FromDouble(st.getDouble(2)).text2())});
  return out;
}

}  // namespace shop::bo::analysis
