/*
 * Defines the column lists for the goods list, the services list and the goods query. Each entry
 * ties an enum id to a caption and to the database field it shows, and may add a width and a
 * ColumnKind of Money, Number or Flag; entries without them keep the PageColumns defaults. Each
 * list is a function-local static, built on the first call and returned by reference, so every
 * caller shares the same instance for the life of the program.
 */
#include "backoffice/goods/goods_columns.h"

namespace shop::bo {

using ui::ColumnKind;

const ui::PageColumns<GoodsCol>& GoodsColumns() {
  // The cost column is listed here like any other, so whether cost is shown to a user without full
  // rights is decided by the code that uses this list, not by the list itself.
  static const ui::PageColumns<GoodsCol> columns = {
      {.id = GoodsCol::Barcode, .caption = "条码", .field = "barcode", .width = 120},
      {.id = GoodsCol::GoodsNo, .caption = "货号", .field = "goods_no"},
      {.id = GoodsCol::Name, .caption = "名称", .field = "name", .width = 140},
      {.id = GoodsCol::Guige, .caption = "规格", .field = "guige"},
      {.id = GoodsCol::ClassName, .caption = "类别", .field = "class_name"},
      {.id = GoodsCol::Amount, .caption = "库存", .field = "amount", .kind = ColumnKind::Number},
      {.id = GoodsCol::Sold, .caption = "已卖出", .field = "sold", .kind = ColumnKind::Number},
      {.id = GoodsCol::Price, .caption = "零售价", .field = "price", .kind = ColumnKind::Money},
      {.id = GoodsCol::Costprice, .caption = "进价", .field = "costprice", .kind = ColumnKind::Money},
      {.id = GoodsCol::Price2, .caption = "会员价", .field = "price2", .kind = ColumnKind::Money},
      {.id = GoodsCol::Ticheng, .caption = "提成", .field = "ticheng"},
      {.id = GoodsCol::AddupRate, .caption = "积分比例", .field = "addup_rate", .kind = ColumnKind::Number},
      {.id = GoodsCol::Ifdis, .caption = "不打折", .field = "ifdis", .kind = ColumnKind::Flag},
      {.id = GoodsCol::InDate, .caption = "入库日期", .field = "in_date", .width = 130},
      {.id = GoodsCol::Remark, .caption = "备注", .field = "remark"},
  };
  // A reference to the static is returned, so callers must not try to modify or free it.
  return columns;
}

const ui::PageColumns<ServiceCol>& ServiceColumns() {
  // The service list has no stock, sold count, cost, goods number, spec or entry date, and its
  // code column is captioned 编码 rather than 条码.
  static const ui::PageColumns<ServiceCol> columns = {
      {.id = ServiceCol::Barcode, .caption = "编码", .field = "barcode", .width = 100},
      {.id = ServiceCol::Name, .caption = "名称", .field = "name", .width = 140},
      {.id = ServiceCol::ClassName, .caption = "类别", .field = "class_name"},
      {.id = ServiceCol::Price, .caption = "零售价", .field = "price", .kind = ColumnKind::Money},
      {.id = ServiceCol::Price2, .caption = "会员价", .field = "price2", .kind = ColumnKind::Money},
      {.id = ServiceCol::Ticheng, .caption = "提成", .field = "ticheng"},
      {.id = ServiceCol::AddupRate, .caption = "积分比例", .field = "addup_rate", .kind = ColumnKind::Number},
      {.id = ServiceCol::Ifdis, .caption = "不打折", .field = "ifdis", .kind = ColumnKind::Flag},
      {.id = ServiceCol::Remark, .caption = "备注", .field = "remark"},
  };
  return columns;
}

const ui::PageColumns<GoodsQueryCol>& GoodsQueryColumns() {
  // This list differs from GoodsColumns: it adds unit and ifaddup, puts the member price before
  // the retail price, has no commission or points-rate column, and captions ifdis and in_date as
  // 特价 and 更新.
  static const ui::PageColumns<GoodsQueryCol> columns = {
      {.id = GoodsQueryCol::Barcode, .caption = "条码", .field = "barcode", .width = 120},
      {.id = GoodsQueryCol::GoodsNo, .caption = "货号", .field = "goods_no"},
      {.id = GoodsQueryCol::Name, .caption = "名称", .field = "name", .width = 140},
      {.id = GoodsQueryCol::Guige, .caption = "规格", .field = "guige"},
      {.id = GoodsQueryCol::ClassName, .caption = "类别", .field = "class_name"},
      {.id = GoodsQueryCol::Amount, .caption = "库存", .field = "amount", .kind = ColumnKind::Number},
      {.id = GoodsQueryCol::Unit, .caption = "单位", .field = "unit"},
      {.id = GoodsQueryCol::Sold, .caption = "已卖出", .field = "sold", .kind = ColumnKind::Number},
      {.id = GoodsQueryCol::Price2, .caption = "会员价", .field = "price2", .kind = ColumnKind::Money},
      {.id = GoodsQueryCol::Price, .caption = "零售价", .field = "price", .kind = ColumnKind::Money},
      {.id = GoodsQueryCol::Costprice, .caption = "进价", .field = "costprice", .kind = ColumnKind::Money},
      {.id = GoodsQueryCol::Ifdis, .caption = "特价", .field = "ifdis", .kind = ColumnKind::Flag},
      {.id = GoodsQueryCol::Ifaddup, .caption = "积分", .field = "ifaddup", .kind = ColumnKind::Flag},
      {.id = GoodsQueryCol::InDate, .caption = "更新", .field = "in_date", .width = 130},
      {.id = GoodsQueryCol::Remark, .caption = "备注", .field = "remark"},
  };
  return columns;
}

}  // namespace shop::bo
