/*
 * Defines the column tables of the time-slot and special price grids. Each function builds its
 * table once, as a function-local static on the first call, and returns a reference that every
 * caller shares. Each entry ties an enum id to a caption, a query field and a width.
 */
#include "backoffice/prices/price_columns.h"

namespace shop::bo {

const ui::PageColumns<PriceSlotCol>& PriceSlotColumns() {
  using ui::ColumnKind;
  // Every column is read-only, and the two money columns are left-aligned.
  static const ui::PageColumns<PriceSlotCol> columns = {
      {.id = PriceSlotCol::Barcode, .caption = "条码", .field = "barcode", .readOnly = true, .width = 140},
      {.id = PriceSlotCol::GoodsNo, .caption = "货号", .field = "goods_no", .readOnly = true, .width = 100},
      {.id = PriceSlotCol::Name, .caption = "名称", .field = "name", .readOnly = true, .width = 180},
      {.id = PriceSlotCol::Price,
       .caption = "单价",
       .field = "price",
       .kind = ColumnKind::Money,
       .alignment = Qt::AlignLeft | Qt::AlignVCenter,
       .readOnly = true,
       .width = 90},
      {.id = PriceSlotCol::Price2,
       .caption = "会员价",
       .field = "price2",
       .kind = ColumnKind::Money,
       .alignment = Qt::AlignLeft | Qt::AlignVCenter,
       .readOnly = true,
       .width = 90},
      {.id = PriceSlotCol::FromTime,
       .caption = "开始时间",
       .field = "from_time",
       .readOnly = true,
       .width = 90},
      {.id = PriceSlotCol::ToTime, .caption = "截至时间", .field = "to_time", .readOnly = true, .width = 90},
  };
  return columns;
}

const ui::PageColumns<TejiaCol>& TejiaColumns() {
  // Only the price column is right-aligned; the class column reads the mtype field.
  static const ui::PageColumns<TejiaCol> columns = {
      {.id = TejiaCol::Barcode, .caption = "商品条码", .field = "barcode", .readOnly = true, .width = 140},
      {.id = TejiaCol::Name, .caption = "商品名称", .field = "name", .readOnly = true, .width = 200},
      {.id = TejiaCol::ClassName, .caption = "会员类别", .field = "mtype", .readOnly = true, .width = 110},
      {.id = TejiaCol::Price,
       .caption = "特价",
       .field = "tprice",
       .kind = ui::ColumnKind::Money,
       .alignment = Qt::AlignRight | Qt::AlignVCenter,
       .readOnly = true,
       .width = 90},
  };
  return columns;
}

}  // namespace shop::bo
