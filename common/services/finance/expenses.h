#pragma once
// Expenses (table extrapay): the period's list with its total, and the one
// place that adds, edits and deletes them.
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr const char* kPayFromTill = "钱箱";
inline constexpr const char* kPayFromOwner = "店主自付";

struct Expense {
  int64_t eid = 0;
  QString name;          // 用途
  Money pay;             // 金额
  QString payfrom;       // 资金来源
  QString registerName;  // 经手人
  QString registime;     // 支出日期, yyyy-MM-dd
  QString remark;
};

struct ExpenseList {
  std::vector<Expense> rows;
  Money total;
};

// The expenses dated from..to (both included), in table order, and their total.
ExpenseList ExpensesInPeriod(db::Connection& conn, const QDate& from, const QDate& to);
// The same list for financeGrid; each row also carries its eid.
enum class ExpenseCol { Registime, Name, Register, Pay, Payfrom, Remark };
ui::RowSource ExpensesQuery(const QDate& from, const QDate& to);
std::optional<Expense> FindExpense(db::Connection& conn, int64_t eid);

struct ExpenseInput {
  QString name;
  Money pay;
  QString payfrom;
  QString registerName;
  QString remark;
};

// The checks of the dialog, in order; the first failure's warning text.
[[nodiscard]] std::optional<QString> CheckExpense(const ExpenseInput& in);

// Adds (eid empty; dated today) or edits an expense (its date stays), with
// the trimmed purpose and source. Throws when the checks fail (their text)
// or the row is gone. Returns the eid.
int64_t SaveExpense(db::Connection& conn, std::optional<int64_t> eid, const ExpenseInput& in,
                    const QDate& today);
// True when a row was deleted.
[[nodiscard]] bool DeleteExpense(db::Connection& conn, int64_t eid);

}  // namespace shop::bo
