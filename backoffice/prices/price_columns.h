#pragma once
// The columns of the time-slot and special price lists.
#include "common/services/prices/prices.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class PriceSlotCol { Barcode, GoodsNo, Name, Price, Price2, FromTime, ToTime };
const ui::PageColumns<PriceSlotCol>& PriceSlotColumns();

enum class TejiaCol { Barcode, Name, ClassName, Price };
const ui::PageColumns<TejiaCol>& TejiaColumns();

}  // namespace shop::bo
