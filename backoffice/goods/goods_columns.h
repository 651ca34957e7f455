#pragma once
// The columns of the goods and services lists and of the goods query.
#include "common/services/goods/goods_catalog.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class GoodsQueryCol {
  Barcode,
  GoodsNo,
  Name,
  Guige,
  ClassName,
  Amount,
  Unit,
  Sold,
  Price2,
  Price,
  Costprice,
  Ifdis,
  Ifaddup,
  InDate,
  Remark
};
const ui::PageColumns<GoodsQueryCol>& GoodsQueryColumns();

const ui::PageColumns<GoodsCol>& GoodsColumns();

const ui::PageColumns<ServiceCol>& ServiceColumns();

}  // namespace shop::bo
