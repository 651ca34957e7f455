#pragma once
// The notices of a settled sale: the member's WeChat purchase notice, the
// shop's WeChat order notice and the SMS notices (order notice to the shop's
// phone, stored-value notice to the member). Everything a notice needs is
// read once after the order is committed and copied into SaleNoticeInput, so
// the sends run on the task pool and never touch the database or a window.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "cashier/notices/sms_send.h"
#include "common/core/net/request_form.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop {
struct HttpOptions;
}

namespace shop::till {

// The bound of a notice's request: a notice is best effort and must not
// hold a task of the till's small pool for minutes.
HttpOptions NoticeHttp();

struct SaleNoticeInput {
  // The shop and the till.
  bool online = false;
  QString shopId;
  QString shopName;
  QString user;  // CurrentUser
  // Switches.
  bool wxMemberOn = false;   // "微信会员"
  bool wxOrderOn = false;    // "微信订单"
  bool smsReady = false;     // SmsGatewayReady
  bool smsLoggedIn = false;  // SmsGatewayLoggedIn
  bool dx = false;
  int morethan = 100;
  QString mobile;
  bool payRemind = false;
  // The sale.
  QString orderNo;
  QString dueText;  // the amount-due box
  double goodsCount = 0;
  double salePoints = 0;  // jf_addup
  Money stored;           // stored-value part
  Money costTotal;        // the order's cost total
  QString salesName;
  bool member = false;
  QString cardId;
  int64_t memberRowid = 0;  // the member row the sale updated; 0: the row of cardId
  QString memTel;
  // Read after the commit.
  QString addupText;    // member.addup as text
  QString balanceText;  // member.balance as text
  Money balance;
  int todayOrders = 0;
  Money todaySales;
  QDateTime now;
};

// Reads the member's totals and today's orders after the save.
void ReadNoticeFigures(db::Connection& conn, const QDate& today, SaleNoticeInput* in);

// Bodies of the two web notices.
ApiJson MemberOrderNoticeBody(const SaleNoticeInput& in);  // /wx/member/order
ApiJson WxOrderToPush(const SaleNoticeInput& in);          // /wx/msg/order

// One SMS of a sale, by the gateway or as a web template SMS.
struct SaleSms {
  enum class Path { Gateway, Template };
  Path path = Path::Gateway;
  QString number;
  QString text;         // gateway
  QString templateId;   // template path: "8383" or "8384"
  QString params;       // template values joined by "|&|"
  QString failureText;  // the status line when it fails
  bool operator==(const SaleSms&) const = default;
};
std::vector<SaleSms> PlanSaleSms(const SaleNoticeInput& in);

// POST /sms/shop/send; sent when the reply contains "true".
[[nodiscard]] bool SendShopSms(const QString& shopId, const QString& tel, const QString& templateId,
                               const QString& params);

// Blocking sends (run them on the task pool). Each answers true when sent.
[[nodiscard]] bool SendMemberOrderNotice(const ApiJson& body);
bool PushWxOrder(const ApiJson& body);
[[nodiscard]] bool SendOneSaleSms(const SaleSms& sms, const QString& shopId, SmsGatewayLine& line,
                                  const QString& logPath, const QDateTime& now);

// Status line texts of failed notices.
inline const QString kMemberNoticeFailed = QStringLiteral("会员消费通知发送失败");
inline const QString kWxOrderNoticeFailed = QStringLiteral("微信订单通知发送失败");
inline const QString kOrderSmsFailed = QStringLiteral("订单短信发送失败");
inline const QString kStoredSmsFailed = QStringLiteral("会员消费短信发送失败");

}  // namespace shop::till
