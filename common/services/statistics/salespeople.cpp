/*
 * Reads and writes table sales and its link to orderlist for the salespeople page. SalesByPerson
 * sums each salesperson's order totals over a day range. BackfillSalesAmounts fills every amount
 * from those orders, but only when the first row's amount is NULL. SaveSalesperson and
 * DeleteSalesperson each do their check and write inside one db::Transaction, which is committed
 * only on the success path.
 */
#include "common/services/statistics/salespeople.h"

#include <map>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/period.h"
#include "common/core/logging.h"

namespace shop::bo {

std::unordered_map<int64_t, Money> SalesByPerson(db::Connection& conn, const QDate& from, const QDate& to) {
  // One range of the (sales_id, order_date, total_money) index per
  // salesperson; summed here, each value rounded as ExactSum rounds it.
  auto st = conn.prepare(
      "SELECT sales_id, CAST(round(ifnull(total_money, 0) * 10000) AS INTEGER) FROM orderlist "
      "WHERE sales_id IN (SELECT sales_id FROM sales) AND " +
      db::PeriodCondition());
  // BindPeriod fills the placeholders that PeriodCondition appended, starting at index 1.
  db::BindPeriod(st, 1, db::DaysPeriod(from, to));
  // An id gets its entry the first time one of its orders is seen, so a salesperson with no orders
  // in the range is absent from the map rather than zero.
  std::unordered_map<int64_t, Money> out;
  while (st.step()) out[st.getInt(0)] += Money::FromUnits(st.getInt(1));
  return out;
}

bool BackfillSalesAmounts(db::Connection& conn) {
  try {
    auto first = conn.prepare("SELECT amount IS NULL FROM sales ORDER BY rowid LIMIT 1");
    // Only the first row by rowid is probed; an empty table or a non-NULL first amount returns
    // true without writing anything.
    if (!first.step() || first.getInt(0) == 0) return true;
    first.reset();
    db::Transaction tx(conn);
    std::map<int64_t, Money> sums;
    auto st =
        conn.prepare("SELECT sales_id, " + db::ExactSum("total_money") +
                     " FROM orderlist WHERE sales_id IN (SELECT sales_id FROM sales) GROUP BY sales_id");
    while (st.step()) sums[st.getInt(0)] = db::ExactSumValue(st, 1);
    // The ids are collected first so that no UPDATE runs while a SELECT over sales is still
    // stepping.
    std::vector<int64_t> ids;
    auto rows = conn.prepare("SELECT sales_id FROM sales WHERE sales_id IS NOT NULL");
    while (rows.step()) ids.push_back(rows.getInt(0));
    auto up = conn.prepare("UPDATE sales SET amount = ? WHERE sales_id = ?");
    for (int64_t id : ids) {
      const auto it = sums.find(id);
      // A salesperson with no orders gets 0.0.
      up.bind(1, it == sums.end() ? 0.0 : it->second.toDouble()).bind(2, id);
      up.exec();
      up.reset();
    }
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    db::LogDbError("salespeople back-fill:", e);
    // The transaction is dropped without commit, so no row is changed.
    return false;
  }
}

SalespersonSave SaveSalesperson(db::Connection& conn, const SalespersonEdit& edit) {
  SalespersonSave r;
  const std::string no = edit.no.trimmed().left(kSalesNoMax).toStdString();
  if (no.empty()) {
    r.kind = SalespersonSave::NoCode;
    return r;
  }
  const std::string name = edit.name.left(kSalesNameMax).toStdString();
  const std::string remark = edit.remark.left(kSalesRemarkMax).toStdString();
  // For a new salesperson NULL is bound, and "sales_id IS NOT NULL" counts every row with an id;
  // for an edit, its own row is left out.
  db::Transaction tx(conn);
  // The till credits the first salesperson with the typed code.
  if (std::get<int64_t>(
          *conn.scalar("SELECT count(*) FROM sales WHERE sales_No = ? AND sales_id IS NOT ?", no,
                       edit.salesId == 0 ? db::Value(db::Null{}) : db::Value(edit.salesId))) > 0) {
    r.kind = SalespersonSave::CodeTaken;
    r.message = QStringLiteral("销售员代码已存在，请换一个代码");
    // Returning before commit leaves the table unchanged.
    return r;
  }
  if (edit.salesId == 0) {
    conn.exec("INSERT INTO sales (sales_No, sales_name, remark, amount) VALUES (?, ?, ?, 0)", no, name,
              remark);
    r.salesId = conn.lastInsertRowid();
  } else {
    // exec gives the changed-row count; 0, when the row was deleted meanwhile, reports RowGone.
    if (conn.exec("UPDATE sales SET sales_No = ?, sales_name = ?, remark = ? WHERE sales_id = ?", no, name,
                  remark, edit.salesId) != 1) {
      r.kind = SalespersonSave::RowGone;
      r.message = QStringLiteral("该销售员已不存在，请刷新后再试");
      return r;
    }
    r.salesId = edit.salesId;
  }
  tx.commit();
  r.message = QStringLiteral("修改保存成功。");
  return r;
}

bool DeleteSalesperson(db::Connection& conn, int64_t salesId) {
  db::Transaction tx(conn);
  // No matching row: the uncommitted transaction is dropped.
  if (conn.exec("DELETE FROM sales WHERE sales_id = ?", salesId) != 1) return false;
  tx.commit();
  return true;
}

}  // namespace shop::bo
