#pragma once
// The columns of the statistics pages' lists.
#include "common/services/statistics/statistics.h"
#include "common/ui/page_model.h"

namespace shop::bo::stats {

// The day list as its page shows it (yuan columns; profit as maolirun).
enum class DayCol { OrderId, Seller, SalesName, CardId, TotalMoney, Maolirun };
const ui::PageColumns<DayCol>& DayColumns();

enum class MonthDayCol { Riqi, TotalMoney, Maolirun, Ticheng };
const ui::PageColumns<MonthDayCol>& MonthDayColumns();

enum class ClassCol { ClassName, Amount, Subtotal };
const ui::PageColumns<ClassCol>& ClassColumns();

enum class StockCol { ClassName, Amount, Cost, Sale, Gain, Maolilv };
const ui::PageColumns<StockCol>& StockColumns();

enum class CommissionCol { Name, Barcode, Tamount, Salemoney, Tcmoney };
const ui::PageColumns<CommissionCol>& CommissionColumns();

}  // namespace shop::bo::stats
