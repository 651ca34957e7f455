/*
 * Lists the expenses grid's columns, built once on first call. The date column's footer carries
 * the 总计： label, and pay is the one Money column.
 */
#include "backoffice/finance/expense_columns.h"

namespace shop::bo {

const ui::PageColumns<ExpenseCol>& ExpenseColumns() {
  static const ui::PageColumns<ExpenseCol> columns = {
      {.id = ExpenseCol::Registime,
       .caption = "支出日期",
       .field = "registime",
       .footer = {ui::FooterKind::Text, QStringLiteral("总计：")},
       .width = 110},
      {.id = ExpenseCol::Name, .caption = "用途", .field = "name", .width = 200},
      {.id = ExpenseCol::Register, .caption = "经手人", .field = "register"},
      {.id = ExpenseCol::Pay, .caption = "金额", .field = "pay", .kind = ui::ColumnKind::Money},
      {.id = ExpenseCol::Payfrom, .caption = "支出来源", .field = "payfrom"},
      {.id = ExpenseCol::Remark, .caption = "备注", .field = "remark"},
  };
  return columns;
}

}  // namespace shop::bo
