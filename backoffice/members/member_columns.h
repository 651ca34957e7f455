#pragma once
// The columns of the members page's grids (over the data module's memberTbl)
// and of a card's purchase history.
#include "common/services/members/members.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class MemviewCol { OrderId, GoodsNo, GoodsName, Amount, Subtotal, OrderDate };

const ui::PageColumns<MemberCol>& MemberColumns();

const ui::PageColumns<MemviewCol>& MemviewColumns();

}  // namespace shop::bo
