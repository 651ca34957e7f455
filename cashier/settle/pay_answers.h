#pragma once
// What the settle's two dialogs are given and what they answer: the choice
// of the other means and the wait for a scan payment the customer confirms
// on the phone. Plain values, so the settle holds them without the dialogs
// (pay_mode_dialog.h, pay_wait_dialog.h show them).
#include <functional>
#include <string>

#include "common/core/net/http.h"

class QWidget;

namespace shop::till {

struct PayModeAnswer {
  bool confirmed = false;  // false: cancelled (Escape or "取消")
  std::string mode;        // the chosen entry; empty when none was selected
};

struct PayWaitOptions {
  std::string PayMode;  // "微信支付" or "支付宝支付"
  std::string TradeNo;
  int pollIntervalMs = 10000;
  // A poll gives up after this long (and never later than http allows).
  int pollTimeoutMs = 10000;
  // Giving up waits this long for the last poll.
  int lastPollMs = 5000;
  HttpOptions http;
  // The question after a poll that said "not paid"; true keeps waiting.
  // Unset: TFrmSelectDialog.
  std::function<bool(QWidget*)> askKeepWaiting;
};

}  // namespace shop::till
