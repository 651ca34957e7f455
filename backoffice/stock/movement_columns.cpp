/*
 * Defines the column table of the stock movements list: for each MovementCol its caption, database
 * field, and optional kind, footer and width.
 */
#include "backoffice/stock/movement_columns.h"

namespace shop::bo {

using ui::ColumnKind;

const ui::PageColumns<MovementCol>& MovementColumns() {
  // The table is built once, on the first call, as a function-local static and is returned by
  // reference. The barcode column's footer shows the "合计:" label, and the amount column's footer
  // holds the sum of the amounts.
  static const ui::PageColumns<MovementCol> columns = {
      {.id = MovementCol::Barcode,
       .caption = "商品条码",
       .field = "barcode",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")},
       .width = 130},
      {.id = MovementCol::Name, .caption = "商品名称", .field = "name", .width = 140},
      {.id = MovementCol::Guige, .caption = "商品规格", .field = "guige"},
      {.id = MovementCol::Amount,
       .caption = "异动数量",
       .field = "amount",
       .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}}},
      {.id = MovementCol::Reason, .caption = "异动原因", .field = "reason"},
      {.id = MovementCol::ChangeDate, .caption = "异动日期", .field = "change_date", .width = 110},
      {.id = MovementCol::Remark, .caption = "备注", .field = "remark", .width = 160},
  };
  return columns;
}

}  // namespace shop::bo
