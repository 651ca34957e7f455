/*
 * Holds the logic of scan payment that needs no network or window: which modes the till charges
 * itself, the endpoint paths, prompts and price text chosen by mode, the JSON bodies of a charge
 * and of a trade query, and the reading of their replies into verdicts. The settle flow and the
 * wait dialog send these bodies and act on the verdicts.
 */
#include "cashier/settle/scan_pay.h"

#include "cashier/settle/order_save.h"
#include "common/core/net/request_form.h"
#include "common/core/text/numbers.h"

namespace shop::till {

bool IsScanMode(const std::string& mode) { return mode == kModeWeChatPay || mode == kModeAlipay; }

bool IsPaymentCode(const std::string& code) {
  // Example: "1234567890123456" (16 digits) passes; a 15-digit string fails on length and "12.50"
  // on the dot.
  if (code.size() < kMinPaymentCodeLength) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string ScanPath(const std::string& mode) {
  // Any mode other than WeChat payment gets the Alipay value, here and in the helpers below.
  return mode == kModeWeChatPay ? "/pay/wx/scan" : "/pay/ali/scan";
}

std::string QueryPath(const std::string& mode) {
  return mode == kModeWeChatPay ? "/pay/wx/query_order" : "/pay/ali/query_order";
}

std::string ScanPrompt(const std::string& mode) {
  return mode == kModeWeChatPay ? "请扫描顾客微信支付二维码：" : "请扫描顾客支付宝支付二维码：";
}

std::string ScanPrice(const std::string& mode, Money amount) {
  return mode == kModeWeChatPay ? FenText(amount) : ApiNumberText(amount.toDouble());
}

std::string ScanBody(const ScanRequest& r) {
  ApiJson body = ApiJson::object();
  body["product"] = r.shopName + (r.mode == kModeWeChatPay ? "的微信支付订单" : "的支付宝支付订单");
  body["price"] = ScanPrice(r.mode, r.amount);
  body["auth_code"] = r.authCode;
  AddShopId(body, r.shopId);
  AddBranch(body);
  AddSeller(body, r.user);
  body["card_id"] = r.cardId;
  return RequestBody(body);
}

std::string PollBody(const std::string& tradeNo) {
  ApiJson body = ApiJson::object();
  body["order_id"] = tradeNo;
  return RequestBody(body);
}

ScanReply DecideScanReply(bool sent, const std::string& reply) {
  ScanReply r;
  const auto parsed = ParseReply(reply);
  if (!parsed) {
    // A request that went out may have charged the customer even though no
    // answer came back; only one that never left is a plain failure.
    r.verdict = sent ? ScanReply::Verdict::Unknown : ScanReply::Verdict::Failed;
    return r;
  }
  r.tradeNo = ReplyField(*parsed, "out_trade_no");
  // Success is checked before the msg field, so a successful reply is Paid whatever its msg says.
  if (ReplySucceeded(reply)) {
    r.verdict = ScanReply::Verdict::Paid;
  } else if (ReplyField(*parsed, "msg") == kScanMustConfirm) {
    r.verdict = ScanReply::Verdict::MustConfirm;
  } else {
    r.verdict = ScanReply::Verdict::Failed;
  }
  return r;
}

PollVerdict DecidePollReply(const std::string& reply) {
  // An unreadable reply is NoAnswer, which the wait counts as silence rather than as not paid.
  if (!ParseReply(reply)) return PollVerdict::NoAnswer;
  return ReplySucceeded(reply) ? PollVerdict::Paid : PollVerdict::NotPaid;
}

}  // namespace shop::till
