/*
 * Builds the recharge history grid's column table once, on the first call, as a function-local
 * static. The amount column is a right-aligned money column, followed by handler, date and remark,
 * each bound to its field name.
 */
#include "backoffice/members/recharge_columns.h"

namespace shop::bo {

const ui::PageColumns<RechargeHisCol>& RechargeHisColumns() {
  static const ui::PageColumns<RechargeHisCol> columns = {
      {.id = RechargeHisCol::Recharge,
       .caption = "充值金额",
       .field = "recharge",
       .kind = ui::ColumnKind::Money,
       .alignment = Qt::AlignRight | Qt::AlignVCenter},
      {.id = RechargeHisCol::Seller, .caption = "经手人", .field = "seller"},
      {.id = RechargeHisCol::RechargeDate, .caption = "日期", .field = "recharge_date"},
      {.id = RechargeHisCol::Remark, .caption = "备注", .field = "remark"},
  };
  return columns;
}

}  // namespace shop::bo
