/*
 * Defines the label queue grid's three columns once, tying each LabelCol to a caption, query field
 * and width; every call returns the same table.
 */
#include "backoffice/labels/label_columns.h"

namespace shop::bo {

const ui::PageColumns<LabelCol>& LabelColumns() {
  static const ui::PageColumns<LabelCol> columns = {
      {.id = LabelCol::Code, .caption = "条码", .field = "goods_No", .width = 150},
      {.id = LabelCol::Name, .caption = "名称", .field = "goods_Name", .width = 160},
      // The queue shows its prices as money, left-aligned.
      {.id = LabelCol::Price,
       .caption = "价格",
       .field = "price",
       .kind = ui::ColumnKind::Money,
       .alignment = Qt::AlignLeft | Qt::AlignVCenter},
  };
  return columns;
}

}  // namespace shop::bo
