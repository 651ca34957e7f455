/*
 * Keeps one cashbox row per day and works out that day's drawer account. EnsureDayRow finds the
 * day's first row or inserts one with zeros. Each write runs it inside a transaction, so the
 * lookup, the insert and the update are committed together. RefreshCashBox reads the stored float
 * and cash taken, adds the cash paid on the day's orders, and writes the balance back into jieyu.
 * YesterdayBalance reads that stored jieyu, so it is only as current as the last refresh of the
 * day before.
 */
#include "cashier/cash_box/cash_box.h"

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

// Zero-padded year-month-day text, the same form SQLite's date() gives, so the equality in DayRow
// compares like with like.
std::string DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// The first row of the day (a file may hold more than one: the first counts).
std::optional<int64_t> DayRow(db::Connection& conn, const QDate& day) {
  // ORDER BY rowid picks the earliest inserted row when a day has several.
  auto st = conn.prepare("SELECT rowid FROM cashbox WHERE date(cash_date) = ? ORDER BY rowid LIMIT 1");
  st.bind(1, DayText(day));
  if (!st.step()) return std::nullopt;
  return st.getInt(0);
}

// Returns the existing row when there is one. Callers hold a transaction, so the check and the
// insert are not split by another writer on this connection.
int64_t EnsureDayRow(db::Connection& conn, const QDate& day) {
  if (auto row = DayRow(conn, day)) return *row;
  conn.exec("INSERT INTO cashbox (cash_date, chushi, jiezhang, jieyu) VALUES (?, 0, 0, 0)", DayText(day));
  return conn.lastInsertRowid();
}

// Exact sum of the cash column over the day's orders; BindPeriod fills the period's parameters
// starting at 1.
Money CashIncome(db::Connection& conn, const QDate& day) {
  auto st = conn.prepare("SELECT " + db::ExactSum("cash") + " FROM orderlist WHERE " + db::PeriodCondition());
  db::BindPeriod(st, 1, db::DayPeriod(day));
  st.step();
  return db::ExactSumValue(st, 0);
}

}  // namespace

CashBoxRows RefreshCashBox(db::Connection& conn, const QDate& day) {
  db::Transaction t(conn);
  const int64_t rowid = EnsureDayRow(conn, day);
  CashBoxRows r;
  // ExactSum over a single row reads that row's stored values as Money.
  auto st = conn.prepare("SELECT " + db::ExactSum("chushi") + ", " + db::ExactSum("jiezhang") +
                         " FROM cashbox WHERE rowid = ?");
  st.bind(1, rowid);
  st.step();
  r.chushi = db::ExactSumValue(st, 0);
  r.jiezhang = db::ExactSumValue(st, 1);
  // Ends this read before the income query and the update run on the same connection.
  st.reset();
  r.income = CashIncome(conn, day);
  // Stored as a double for YesterdayBalance to carry over, e.g. float 100 + income 250.50 − taken
  // 50 = 300.50.
  conn.exec("UPDATE cashbox SET jieyu = ? WHERE rowid = ?", r.balance().toDouble(), rowid);
  t.commit();
  return r;
}

// Only reads and never creates a row; there is no value when the day before has no row.
std::optional<Money> YesterdayBalance(db::Connection& conn, const QDate& day) {
  const auto row = DayRow(conn, day.addDays(-1));
  if (!row) return std::nullopt;
  auto st = conn.prepare("SELECT " + db::ExactSum("jieyu") + " FROM cashbox WHERE rowid = ?");
  st.bind(1, *row);
  st.step();
  return db::ExactSumValue(st, 0);
}

void SetOpeningFloat(db::Connection& conn, const QDate& day, Money amount) {
  db::Transaction t(conn);
  const int64_t rowid = EnsureDayRow(conn, day);
  // Replaces the float rather than adding to it.
  conn.exec("UPDATE cashbox SET chushi = ? WHERE rowid = ?", amount.toDouble(), rowid);
  t.commit();
}

void AddCashTaken(db::Connection& conn, const QDate& day, Money amount) {
  db::Transaction t(conn);
  const int64_t rowid = EnsureDayRow(conn, day);
  // Accumulates, with NULL counted as 0 and the result rounded to 4 decimals, e.g. 20 + 30.5
  // stores 50.5.
  conn.exec("UPDATE cashbox SET jiezhang = round(ifnull(jiezhang,0) + ?, 4) WHERE rowid = ?",
            amount.toDouble(), rowid);
  t.commit();
}

std::optional<Money> ParseCashAmount(const QString& text) {
  // Surrounding spaces are ignored; text that is not a decimal gives no value.
  const std::optional<double> v = ParseDecimal(text.trimmed().toStdString());
  if (!v) return std::nullopt;
  const Money m = Money::FromDouble(*v);
  // Beyond what a drawer could hold the box is taken as mistyped.
  if (m > Money::FromDouble(1e9) || m < Money::FromDouble(-1e9)) return std::nullopt;
  return m;
}

}  // namespace shop::till
