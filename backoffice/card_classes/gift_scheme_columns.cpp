/*
 * Builds the column lists of the gift-scheme dialog's two grids. Each list is a function-local
 * static built on first call and returned by reference. Every column is read-only, so neither grid
 * edits its rows in place.
 */
#include "backoffice/card_classes/gift_scheme_columns.h"

namespace shop::bo {

const ui::PageColumns<SchemeCol>& SchemeColumns() {
  static const ui::PageColumns<SchemeCol> columns = {
      {.id = SchemeCol::Name, .caption = "方案名称", .field = "mbatch", .readOnly = true, .width = 120},
      {.id = SchemeCol::ClassName, .caption = "卡类别", .field = "mtype", .readOnly = true, .width = 100},
      {.id = SchemeCol::CreateDate,
       .caption = "创建时间",
       .field = "createdate",
       .readOnly = true,
       .width = 110},
      {.id = SchemeCol::Remark, .caption = "备注", .field = "remark", .readOnly = true, .width = 180},
      {.id = SchemeCol::EndDate, .caption = "有效日期", .field = "enddate", .readOnly = true, .width = 110},
  };
  return columns;
}

// Amount is a numeric column while name and barcode are text. The name column is the widest at
// 200, to fit titles such as 赠送商品/服务名称.
const ui::PageColumns<SchemeGiftCol>& SchemeGiftColumns() {
  static const ui::PageColumns<SchemeGiftCol> columns = {
      {.id = SchemeGiftCol::Name,
       .caption = "赠送商品/服务名称",
       .field = "name",
       .readOnly = true,
       .width = 200},
      {.id = SchemeGiftCol::Barcode, .caption = "条码", .field = "barcode", .readOnly = true, .width = 140},
      {.id = SchemeGiftCol::Amount,
       .caption = "数量",
       .field = "amount",
       .kind = ui::ColumnKind::Number,
       .readOnly = true,
       .width = 70},
  };
  return columns;
}

}  // namespace shop::bo
