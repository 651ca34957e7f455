#pragma once
// The sales record report of one salesperson (the salespeople page's print).
#include <QDate>
#include <cstdint>

#include "common/report/report_document.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The sales record of one salesperson over whole days from..to: the orders
// ("orderlist", with the salesperson's row joined), their lines
// ("order_detail", read only for those orders) and the variables
// "sum_amount" (the lines' quantity), "yue" (name + "，" + "yyyy年MM月" of
// from) and "goodsName" (the current line's goods name).
report::ReportData SalesRecordData(db::Connection& conn, int64_t salesId, const QDate& from, const QDate& to);

}  // namespace shop::bo
