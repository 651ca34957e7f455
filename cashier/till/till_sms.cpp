#include "cashier/till/till_sms.h"

#include <mutex>

#include "cashier/notices/sms_dialog.h"
#include "cashier/notices/sms_send.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/settings_writes.h"
#include "common/core/logging.h"
#include "common/core/text/sms_log.h"
#include "common/services/settings/shop_settings.h"
#include "common/ui/guard.h"

namespace shop::till {

TillSms::TillSms(db::Connection& conn, std::unique_ptr<platform::SmsGateway> gateway)
    : conn_(conn),
      gateway_(gateway ? std::move(gateway) : platform::LoadSmsGateway()),
      line_(std::make_shared<SmsGatewayLine>()) {
  line_->gateway = gateway_.get();
}

TillSms::~TillSms() {
  // The gateway goes only once no task is inside it; one that hangs keeps it.
  std::unique_lock<std::timed_mutex> hold(line_->lock, kSmsLineWait);
  if (hold.owns_lock()) {
    if (loggedIn_ && gateway_->Logout() != platform::kSmsOk) qCWarning(lcSms) << "SMS gateway logout failed";
    line_->gateway = nullptr;
  } else {
    qCWarning(lcSms) << "SMS gateway still busy when the till closed; left in place";
    // Left to the end of the process: freeing it would wait on the hung call.
    (void)gateway_.release();
  }
}

void TillSms::probe(bool newsms, std::function<void()> buttonOn) {
  ready_ = newsms;
  const bo::SmsAccount account = bo::ReadSmsAccount(conn_);
  const QString user = account.user, pass = account.pass;
  if (user.isEmpty()) {
    probed_ = true;
    return;
  }
  // Also when the account is already known to work: the login flag decides
  // whether the till's notices go through the gateway at all. The gateway
  // answers over the network, so the till does not wait for it: until the
  // answer is in, no SMS goes through the gateway.
  const bool alreadyUsable = ready_;
  const QString servers = platform::SmsServerList();
  RunTask(
      this,
      [line = line_, user, pass, alreadyUsable, servers] {
        std::unique_lock<std::timed_mutex> hold(line->lock, kSmsLineWait);
        if (!hold.owns_lock() || !line->gateway)
          return platform::SmsProbeResult{false, alreadyUsable, std::nullopt};
        return platform::ProbeSmsGateway(*line->gateway, user, pass, alreadyUsable, servers);
      },
      [this, buttonOn = std::move(buttonOn)](TaskResult<platform::SmsProbeResult> r) {
        probed_ = true;
        if (!r.ok()) return;  // logged by the task; the till goes on without the gateway
        ui::Guarded([&] { apply(*r.value, buttonOn); });
      });
}

void TillSms::apply(const platform::SmsProbeResult& r, const std::function<void()>& buttonOn) {
  loggedIn_ = r.loggedIn;
  if (r.usable) ready_ = true;
  if (r.newsms) {
    try {
      db::SaveSmsGatewayFlag(conn_, *r.newsms);
    } catch (const db::DbError& e) {
      // The till runs on what the probe found; the flag is stored at the next start.
      qCWarning(lcSms) << "storing setting.newsms failed:" << e.what();
    }
  }
  // The button shows "on" only for an account that answered and has credit.
  buttonOn_ = r.loggedIn && r.usable;
  if (buttonOn_ && buttonOn) buttonOn();
}

void TillSms::openWindow(QWidget* parent, const QString& appPath) {
  if (!ready_) return;
  TmsgForm::Input in;
  in.sms = line_;
  in.loggedIn = loggedIn_;
  in.logPath = appPath + QLatin1String(kSmsLogFileName);
  TmsgForm form(in, parent);
  form.exec();
}

}  // namespace shop::till
