#pragma once
// The till going online: the start-up check of the network on the task pool,
// the online button, and the push channel it starts then, with the push
// actions behind it (cashier/push/push_actions.h).
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "common/core/net/http.h"

class QToolButton;

namespace shop {
class PushClient;
struct PushMessage;
}  // namespace shop

namespace shop::till {

class TDM;
class TillPushActions;
class TillPushTarget;

class TillOnline : public QObject {
 public:
  struct Options {
    // The reachability check, run on the task pool. Unset: IsNetworkOnline.
    std::function<bool()> check;
    std::chrono::milliseconds greetingDelay{3000};  // the push greeting after going online
    // Went online: what the till does then (the resend of unsent orders).
    std::function<void()> wentOnline;
  };
  // `http` and `till` outlive the part; `button` shows online.
  TillOnline(TDM& dm, const HttpOptions& http, TillPushTarget& till, QToolButton* button, Options options,
             QObject* parent = nullptr);
  // The push actions go first, then the channel stops.
  ~TillOnline() override;

  // The start-up check; WentOnline once it finds the network.
  void startCheck();
  void WentOnline();
  // A pushed message for this shop: to the handler (the push actions').
  void WSClientMessage(const PushMessage& message);
  void setPushHandler(std::function<void(const PushMessage&)> handler) { pushHandler_ = std::move(handler); }
  PushClient& pushClient() { return *push_; }

 private:
  TDM& dm_;
  QToolButton* button_;
  Options opts_;
  std::unique_ptr<PushClient> push_;
  std::unique_ptr<TillPushActions> pushActions_;
  std::function<void(const PushMessage&)> pushHandler_;
};

}  // namespace shop::till
