/*
 * Gives the WeChat and Alipay payment pages their list, totals and account text. It does this from
 * one constant table per mode, chosen by ModeInfo. The list query and the totals both use
 * PaidCondition, so the totals cover exactly the orders the grid shows. The account text starts as
 * a placeholder and is replaced by PayAccountText once a successful reply arrives.
 */
#include "common/services/online/payment_records.h"

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/net/request_form.h"
#include "common/services/shared/named_query.h"

namespace shop::bo {

namespace {

// Values follow PayModeInfo's field order: class, caption, column, grid, group, heading, reply
// key, first line, admin link.
const PayModeInfo kWeChat{
    "TFrmWebChatPay", "微信支付管理", "weixin",          "wxPayGrid", "微信支付历史记录",
    "微信支付",       "wx",           "微信支付总金额:", true};
const PayModeInfo kAlipay{"TFrmAliPay", "支付宝支付管理",     "zhifb",
                          "AliPayGrid", "支付宝支付历史记录", "支付宝支付",
                          "ali",        "支付宝支付总金额:",  false};

// "weixin > 0" as written, so the partial index on it serves the list.
std::string PaidCondition(const PayModeInfo& m) { return std::string("o.") + m.column + " > 0"; }

}  // namespace

// Any mode other than WeChat gives the Alipay table.
const PayModeInfo& ModeInfo(PayMode mode) { return mode == PayMode::WeChat ? kWeChat : kAlipay; }

// The column name comes only from the constant tables. The LEFT JOIN keeps orders with no matching
// sale; their sales_No is then NULL.
ui::RowSource PayRecordsQuery(PayMode mode) {
  const PayModeInfo& m = ModeInfo(mode);
  // The columns the grid shows: a year of paid orders is many rows.
  return ui::RowSource::Query(QString::fromStdString(
      std::string("SELECT o.order_id, o.card_id, o.order_date, o.total_money, o.") + m.column +
      ", o.seller, s.sales_No AS sales_No FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
      "WHERE " +
      PaidCondition(m) + " ORDER BY o.order_date DESC"));
}

PayTotals PayRecordTotals(db::Connection& conn, PayMode mode) {
  const PayModeInfo& m = ModeInfo(mode);
  // An order of 100 with 30 paid by WeChat adds 100 to totalMoney and 30 to paid.
  auto st = conn.prepare("SELECT " + db::ExactSum("o.total_money") + ", " +
                         db::ExactSum(std::string("o.") + m.column) + " FROM orderlist o WHERE " +
                         PaidCondition(m));
  PayTotals t;
  // When no row comes back, t keeps its default values.
  if (st.step()) {
    t.totalMoney = db::ExactSumValue(st, 0);
    t.paid = db::ExactSumValue(st, 1);
  }
  return t;
}

std::string BalanceQueryBody(const QString& shopId) { return RequestBody(NewRequest(shopId.toStdString())); }

QString PayAccountPlaceholder(PayMode mode, const QString& shopId, const QString& shopName) {
  // Five lines joined by "\n", in the same order PayAccountText fills them.
  return QStringList{QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
                     QString::fromUtf8(ModeInfo(mode).firstLine) + QStringLiteral("￥xxx"),
                     QStringLiteral("微信支付宝已提现总金额:￥xxx"), QStringLiteral("微信支付宝总余额:￥xxx")}
      .join(QLatin1Char('\n'));
}

std::optional<QString> PayAccountText(PayMode mode, const QString& shopId, const QString& shopName,
                                      const std::string& reply) {
  // For a failed or unparsable reply the caller gets nullopt and keeps its current text.
  if (!ReplySucceeded(reply)) return std::nullopt;
  const std::optional<ApiJson> r = ParseReply(reply);
  if (!r) return std::nullopt;
  auto field = [&](const char* key) { return QString::fromStdString(ReplyField(*r, key)); };
  // The paid total is read under the mode's replyKey ("wx" or "ali"); "receive" and "balance" are
  // shared by both modes.
  return QStringList{
      QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
      QString::fromUtf8(ModeInfo(mode).firstLine) + QStringLiteral("￥") + field(ModeInfo(mode).replyKey),
      QStringLiteral("微信支付宝已提现总金额:￥") + field("receive"),
      QStringLiteral("微信支付宝总余额:￥") + field("balance")}
      .join(QLatin1Char('\n'));
}

}  // namespace shop::bo
