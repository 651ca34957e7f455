#pragma once
// The columns of the expenses list.
#include "common/services/finance/expenses.h"
#include "common/ui/page_model.h"

namespace shop::bo {

const ui::PageColumns<ExpenseCol>& ExpenseColumns();

}  // namespace shop::bo
