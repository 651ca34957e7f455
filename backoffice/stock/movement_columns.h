#pragma once
// The columns of the stock movements list.
#include "common/services/stock/stock.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class MovementCol { Barcode, Name, Guige, Amount, Reason, ChangeDate, Remark };
const ui::PageColumns<MovementCol>& MovementColumns();

}  // namespace shop::bo
