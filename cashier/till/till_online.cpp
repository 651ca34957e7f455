/*
 * Checks for the network at start-up and then brings the till online. The constructor wires the
 * push client's messages to WSClientMessage, which calls pushHandler_. That handler defaults to
 * the push actions' handler, and setPushHandler can replace it. startCheck runs the check on the
 * task pool. If the check succeeds, WentOnline marks the state online, runs the wentOnline hook
 * and updates the button. It then starts the push channel, but only when a shop ID is known.
 */
#include "cashier/till/till_online.h"

#include <QToolButton>

#include "cashier/push/push_actions.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/till_icons.h"
#include "common/core/background.h"
#include "common/core/net/push_client.h"
#include "common/core/settings.h"
#include "common/core/text/numbers.h"
#include "common/ui/guard.h"

namespace shop::till {

TillOnline::TillOnline(TDM& dm, const HttpOptions& http, TillPushTarget& till, QToolButton* button,
                       Options options, QObject* parent)
    : QObject(parent), dm_(dm), button_(button), opts_(std::move(options)) {
  push_ = std::make_unique<PushClient>();
  ui::ConnectGuarded(push_.get(), &PushClient::messageReceived, this,
                     [this](const PushMessage& m) { WSClientMessage(m); });
  pushActions_ = std::make_unique<TillPushActions>(dm_, http, till);
  pushActions_->watchLine(*push_);
  pushHandler_ = [this](const PushMessage& m) { pushActions_->WSClientMessage(m); };
}

TillOnline::~TillOnline() {
  pushActions_.reset();
  if (push_->isActive()) push_->stop();
}

void TillOnline::startCheck() {
  // The task lambda captures its own copy of the check, so it runs off the UI thread without
  // touching this object.
  std::function<bool()> check = opts_.check ? opts_.check : [] { return IsNetworkOnline(); };
  RunTask(
      this, [check] { return check(); },
      [this](TaskResult<bool> online) {
        // If the task fails or the check returns false, the till stays offline; nothing here
        // retries.
        if (online.ok() && *online.value) ui::Guarded([this] { WentOnline(); });
      });
}

void TillOnline::WentOnline() {
  TillState& st = dm_.state();
  st.IsOnline = true;
  if (opts_.wentOnline) opts_.wentOnline();
  button_->setIcon(OnlineIcon(true));
  button_->setText(QStringLiteral("已联网"));
  button_->setToolTip(QStringLiteral("已联网"));
  // With no shop ID the till shows online but no push channel starts.
  if (st.ShopID.isEmpty()) return;
  PushClient::Config c;
  c.host = Setting(BuildSetting::PushHost);
  // A push port that does not parse as a whole number becomes 0.
  c.port = static_cast<int>(ParseWholeNumber(Setting(BuildSetting::PushPort)).value_or(0));
  c.shopId = st.ShopID.toStdString();
  c.greetingDelay = opts_.greetingDelay;
  push_->start(c);
}

void TillOnline::WSClientMessage(const PushMessage& message) {
  if (pushHandler_) pushHandler_(message);
}

}  // namespace shop::till
