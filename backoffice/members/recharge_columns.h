#pragma once
// The columns of the recharge dialog's history.
#include "common/services/members/recharge.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class RechargeHisCol { Recharge, Seller, RechargeDate, Remark };
const ui::PageColumns<RechargeHisCol>& RechargeHisColumns();

}  // namespace shop::bo
