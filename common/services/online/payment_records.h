#pragma once
// The orders paid in part or whole by WeChat or Alipay payment, their totals,
// and the shop's balance with the payment service. One table of what differs
// between the two; everything else is shared.
#include <QString>
#include <optional>
#include <string>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

enum class PayMode { WeChat, Alipay };

struct PayModeInfo {
  const char* className;  // TFrmWebChatPay
  const char* caption;    // 微信支付管理
  const char* column;     // orderlist column of the paid part
  const char* grid;       // grid name
  const char* group;      // caption of the grid's group
  const char* heading;    // heading of the paid part
  const char* replyKey;   // key of the paid total in the balance reply
  const char* firstLine;  // first line of the account text after the shop
  bool adminLink;         // a link to the maker's admin page
};
const PayModeInfo& ModeInfo(PayMode mode);

// The shown columns of the paid orders and the salesperson's number, newest first.
ui::RowSource PayRecordsQuery(PayMode mode);

struct PayTotals {
  Money totalMoney;  // whole orders
  Money paid;        // the paid parts
};
// The totals over the same orders, exact.
PayTotals PayRecordTotals(db::Connection& conn, PayMode mode);

inline constexpr const char* kBalanceQueryPath = "/wx/balance/query";
inline constexpr const char* kAdminPath = "/admin/";
std::string BalanceQueryBody(const QString& shopId);
// The account text before a reply ("￥xxx" as values).
QString PayAccountPlaceholder(PayMode mode, const QString& shopId, const QString& shopName);
// The account text of a successful reply; empty for any other reply.
std::optional<QString> PayAccountText(PayMode mode, const QString& shopId, const QString& shopName,
                                      const std::string& reply);

}  // namespace shop::bo
