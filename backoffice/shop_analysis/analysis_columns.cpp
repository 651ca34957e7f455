/*
 * Builds the column tables of the analysis grids. Each function fills its list once, in a
 * function-local static, and returns a reference to it, so every grid using it shares one table
 * that lives to the end of the program.
 */
#include "backoffice/shop_analysis/analysis_columns.h"

namespace shop::bo::analysis {

const ui::PageColumns<SlowCol>& SlowColumns() {
  // Sold is the only column with a sum footer; the text footer under Barcode is the caption of
  // that total.
  static const ui::PageColumns<SlowCol> columns = {
      {.id = SlowCol::Barcode,
       .caption = "商品条码",
       .field = "barcode",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")},
       .width = 180},
      {.id = SlowCol::Name, .caption = "商品名称", .field = "name", .width = 260},
      {SlowCol::Sold, "销售数量", "sold", ui::ColumnKind::Number, {}, {ui::FooterKind::Sum, QString()}},
      {SlowCol::Stock, "库存数量", "stock", ui::ColumnKind::Number},
  };
  return columns;
}

const ui::PageColumns<LowCol>& LowSoldColumns() {
  static const ui::PageColumns<LowCol> columns = {
      {.id = LowCol::Code, .caption = "条码", .field = "barcode", .width = 180},
      {.id = LowCol::Name, .caption = "名称", .field = "name", .width = 260},
      {LowCol::Value, "销量", "sold", ui::ColumnKind::Number},
  };
  return columns;
}

const ui::PageColumns<LowCol>& LowSpendingColumns() {
  // This uses the same LowCol ids as the sold list, so one grid can switch between the two tables.
  static const ui::PageColumns<LowCol> columns = {
      {.id = LowCol::Code, .caption = "会员卡号", .field = "card_id", .width = 180},
      {.id = LowCol::Name, .caption = "会员姓名", .field = "name", .width = 260},
      {LowCol::Value, "消费金额", "money", ui::ColumnKind::Money},
  };
  return columns;
}

}  // namespace shop::bo::analysis
