/*
 * Keeps expenses in the extrapay table. It builds the period query that serves both the grid and
 * ExpensesInPeriod, reads single rows, checks dialog input, and adds, edits or deletes rows, each
 * in its own transaction. Every read goes through kColumns and ReadExpense, so the SELECT's column
 * order and the indexes in ReadExpense must change together. SaveExpense runs CheckExpense itself
 * and throws its text, so a caller that skips the dialog's checks still cannot store a row they
 * would refuse.
 */
#include "common/services/finance/expenses.h"

#include <stdexcept>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/core/user_error.h"
#include "common/services/shared/named_query.h"

namespace shop::bo {

namespace {

// In the order of ExpenseCol, then the eid.
const char* const kColumns = "SELECT registime, name, register, pay, payfrom, remark, eid FROM extrapay ";

// Indexes 0 to 6 follow kColumns. A NULL pay reads as zero Money.
Expense ReadExpense(const db::Statement& st) {
  Expense e;
  e.registime = QString::fromStdString(st.text(0));
  e.name = QString::fromStdString(st.text(1));
  e.registerName = QString::fromStdString(st.text(2));
  e.pay = st.isNull(3) ? Money() : Money::FromDouble(st.getDouble(3));
  e.payfrom = QString::fromStdString(st.text(4));
  e.remark = QString::fromStdString(st.text(5));
  e.eid = st.getInt(6);
  return e;
}

}  // namespace

ui::RowSource ExpensesQuery(const QDate& from, const QDate& to) {
  // The test is half-open: registime at or after p.from and before p.to, compared as text.
  const db::Period p = db::DaysPeriod(from, to);
  return ui::RowSource::Query(
      QString::fromLatin1(kColumns) + QStringLiteral("WHERE registime >= ? AND registime < ? ORDER BY rowid"),
      {p.from, p.to});
}

ExpenseList ExpensesInPeriod(db::Connection& conn, const QDate& from, const QDate& to) {
  db::Statement st = PrepareQuery(conn, ExpensesQuery(from, to));
  ExpenseList out;
  while (st.step()) {
    out.rows.push_back(ReadExpense(st));
    // The total adds each row's Money pay; a NULL pay adds zero.
    out.total += out.rows.back().pay;
  }
  return out;
}

std::optional<Expense> FindExpense(db::Connection& conn, int64_t eid) {
  // Appended in place: moving the temporary of std::string(kColumns) + "…"
  // draws a false -Warray-bounds from GCC 12 at -O2.
  std::string sql = kColumns;
  sql += "WHERE eid = ?";
  db::Statement st = conn.prepare(sql);
  st.bind(1, eid);
  if (!st.step()) return std::nullopt;
  return ReadExpense(st);
}

std::optional<QString> CheckExpense(const ExpenseInput& in) {
  // Lengths are counted in QString units after trimming. The name, source and amount are checked
  // in that order, and only the first failure is returned. A pay of zero or less is refused.
  if (in.name.trimmed().size() > 20) return QStringLiteral("用途字数不能超过20个字符!");
  if (in.payfrom.trimmed().size() > 10) return QStringLiteral("来源字数不能超过10个字符!");
  if (in.pay <= Money()) return QStringLiteral("金额必须大于0!");
  return std::nullopt;
}

int64_t SaveExpense(db::Connection& conn, std::optional<int64_t> eid, const ExpenseInput& in,
                    const QDate& today) {
  // The same checks run here, so a refused input throws with the dialog's own text and nothing is
  // written.
  if (const std::optional<QString> bad = CheckExpense(in))
    throw UserErrorOf<std::invalid_argument>(bad->toStdString());
  const std::string name = in.name.trimmed().toStdString();
  const std::string payfrom = in.payfrom.trimmed().toStdString();
  // pay is stored as a double.
  const double pay = in.pay.toDouble();
  db::Transaction t(conn);
  int64_t id = 0;
  if (eid) {
    // An edit keeps the expense's own date, so it stays in its period.
    const int changed = conn.exec(
        "UPDATE extrapay SET name = ?, pay = ?, payfrom = ?, register = ?, remark = ? "
        "WHERE eid = ?",
        name, pay, payfrom, in.registerName.toStdString(), in.remark.toStdString(), *eid);
    // If no row changed, the eid was deleted in the meantime. The throw leaves the transaction
    // uncommitted.
    if (changed != 1) throw UserRefusal("该条支出记录已不存在");
    id = *eid;
  } else {
    // A new row is dated today as yyyy-MM-dd, the same text form the period query compares
    // against.
    conn.exec(
        "INSERT INTO extrapay (name, pay, payfrom, register, registime, remark) VALUES (?, ?, ?, ?, ?, ?)",
        name, pay, payfrom, in.registerName.toStdString(),
        today.toString(QStringLiteral("yyyy-MM-dd")).toStdString(), in.remark.toStdString());
    id = conn.lastInsertRowid();
  }
  t.commit();
  return id;
}

bool DeleteExpense(db::Connection& conn, int64_t eid) {
  db::Transaction t(conn);
  const int n = conn.exec("DELETE FROM extrapay WHERE eid = ?", eid);
  t.commit();
  // False when no row had that eid. The transaction is committed either way.
  return n == 1;
}

}  // namespace shop::bo
