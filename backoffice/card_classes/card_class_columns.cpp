/*
 * Defines the card-class grid's two columns, built once on first call: the class name from mtype
 * and the centred numeric discount rate from mrate.
 */
#include "backoffice/card_classes/card_class_columns.h"

namespace shop::bo {

const ui::PageColumns<CardClassCol>& CardClassColumns() {
  static const ui::PageColumns<CardClassCol> columns = {
      {.id = CardClassCol::Name, .caption = "卡级别", .field = "mtype", .width = 120},
      {.id = CardClassCol::Rate,
       .caption = "优惠折扣%",
       .field = "mrate",
       .kind = ui::ColumnKind::Number,
       .alignment = Qt::AlignCenter,
       .width = 90},
  };
  return columns;
}

}  // namespace shop::bo
