#pragma once
// The columns of the WeChat and Alipay payment records.
#include "common/services/online/payment_records.h"
#include "common/ui/page_model.h"

namespace shop::bo {

enum class PayRecordCol { OrderId, CardId, OrderDate, TotalMoney, Payment, Seller, SalesNo };
const ui::PageColumns<PayRecordCol>& PayRecordColumns(PayMode mode);

}  // namespace shop::bo
