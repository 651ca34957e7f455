#pragma once
// The columns of the slow movers and of the health check's low lists.
#include "common/services/shop_analysis/shop_analysis.h"
#include "common/ui/page_model.h"

namespace shop::bo::analysis {

// The same rows for the sub-page's grid.
enum class SlowCol { Barcode, Name, Sold, Stock };
const ui::PageColumns<SlowCol>& SlowColumns();

// The same lists for the "查看" grid: 条码/名称/销量 or 会员卡号/会员姓名/消费金额.
enum class LowCol { Code, Name, Value };
const ui::PageColumns<LowCol>& LowSoldColumns();
const ui::PageColumns<LowCol>& LowSpendingColumns();

}  // namespace shop::bo::analysis
