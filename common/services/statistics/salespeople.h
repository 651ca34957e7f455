#pragma once
// The salespeople page's writes over table sales (the code the till takes,
// the name, the cumulative sales and commission, a remark). Each write checks
// and writes in one transaction. The printed sales record is the page's
// (backoffice/statistics/sales_record.h).
#include <QDate>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// Box limits (characters).
inline constexpr int kSalesNoMax = 10;
inline constexpr int kSalesNameMax = 16;
inline constexpr int kSalesRemarkMax = 30;

// When the first row's amount is NULL (a file from before the column was
// kept), every row's amount becomes the exact sum of its orders'
// total_money, all in one transaction. False when that failed (every row
// stays as it was); true when done or not needed.
[[nodiscard]] bool BackfillSalesAmounts(db::Connection& conn);

struct SalespersonEdit {
  int64_t salesId = 0;  // 0: a new salesperson
  QString no;           // sales_No, the code typed at the till
  QString name;
  QString remark;
};

struct SalespersonSave {
  enum Kind { Saved, NoCode, CodeTaken, RowGone } kind = Saved;
  QString message;
  int64_t salesId = 0;
};

// An empty code does nothing (NoCode, no message); a code another
// salesperson has is refused ("销售员代码已存在，请换一个代码"), since the till
// would credit the first one. Texts are cut to their boxes.
SalespersonSave SaveSalesperson(db::Connection& conn, const SalespersonEdit& edit);
// False when the row was already gone.
[[nodiscard]] bool DeleteSalesperson(db::Connection& conn, int64_t salesId);

// Every salesperson's sales over whole days from..to (sales_id → total_money
// summed exactly), read at once for the page's 本月销售 column.
std::unordered_map<int64_t, Money> SalesByPerson(db::Connection& conn, const QDate& from, const QDate& to);

}  // namespace shop::bo
