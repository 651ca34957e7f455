#pragma once
// Charging a customer's payment code through the web API: the request bodies
// and what each reply means. The window only asks, waits and shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/core/text/money.h"

namespace shop::till {

inline constexpr const char* kScanFailSuffix = "失败,请使用现金结账";
inline constexpr const char* kScanPaidSuffix = "成功";
inline constexpr const char* kScanUnknown = "支付结果未知，请在顾客手机上确认是否已付款";
inline constexpr const char* kScanAskPaid = "顾客是否已完成支付？";
inline constexpr const char* kScanMustConfirm = "非免密";
inline constexpr const char* kScanCodeWrong = "付款码格式不对，未收款";

// The shortest payment code the wallets show (WeChat's have 18 digits,
// Alipay's 16 to 24).
inline constexpr std::size_t kMinPaymentCodeLength = 16;
// A scanned payment code: digits only, at least kMinPaymentCodeLength of
// them. Anything else (an amount typed into the code box) is never sent.
bool IsPaymentCode(const std::string& code);

// True for the two modes the till charges itself.
bool IsScanMode(const std::string& mode);
std::string ScanPath(const std::string& mode);   // "/pay/wx/scan", "/pay/ali/scan"
std::string QueryPath(const std::string& mode);  // "/pay/wx/query_order", "/pay/ali/query_order"
std::string ScanPrompt(const std::string& mode);
// WeChat takes whole fen, Alipay the shortest yuan text.
std::string ScanPrice(const std::string& mode, Money amount);

struct ScanRequest {
  std::string mode;
  std::string shopName;
  Money amount;
  std::string authCode;  // trimmed
  std::string shopId;
  std::string user;
  std::string cardId;  // empty without a member
};
std::string ScanBody(const ScanRequest& r);
std::string PollBody(const std::string& tradeNo);

struct ScanReply {
  enum class Verdict {
    Paid,
    MustConfirm,  // the customer confirms on the phone: poll tradeNo
    Failed,       // refused, or never sent: nothing was charged
    Unknown,      // sent, but no readable answer: the charge may stand
  };
  Verdict verdict = Verdict::Failed;
  std::string tradeNo;
};
ScanReply DecideScanReply(bool sent, const std::string& reply);

enum class PollVerdict { Paid, NotPaid, NoAnswer };

// A charge of this sale that stands until the sale is saved. Paid: the
// other-means box and mode are fixed and a new settle saves without charging.
// Pending: sent without a known outcome (no answer, or the wait given up);
// its trade, when known, is asked again before any new charge.
struct ScanCharge {
  enum class State { None, Paid, Pending };
  State state = State::None;
  std::string mode;
  Money amount;
  std::string tradeNo;
  // Which request it was: a reply that comes after the wait was given up
  // counts only for the charge it belongs to.
  std::uint64_t attempt = 0;
  bool paid() const { return state == State::Paid; }
};
PollVerdict DecidePollReply(const std::string& reply);

}  // namespace shop::till
