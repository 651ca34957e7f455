#pragma once
// The till's SMS gateway: the plug-in (or a test's fake), the one line every
// call goes through, the start-up check of the shop's account on the task
// pool, the SMS window, and the logout when the till closes. Until the check
// has answered, no SMS goes through the gateway.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/sms_gateway.h"

class QWidget;

namespace shop::db {
class Connection;
}

namespace shop::till {

struct SmsGatewayLine;

class TillSms : public QObject {
 public:
  // gateway: unset, the installed plug-in.
  TillSms(db::Connection& conn, std::unique_ptr<platform::SmsGateway> gateway);
  // Logs out once no task is inside the gateway; one that hangs keeps it.
  ~TillSms() override;

  // The check of the account in dx (newsms: setting.newsms as read, the
  // account already known to work). buttonOn: it answered and has credit.
  void probe(bool newsms, std::function<void()> buttonOn);
  // The SMS window, only for a usable account.
  void openWindow(QWidget* parent, const QString& appPath);

  bool ready() const { return ready_; }
  bool loggedIn() const { return loggedIn_; }
  bool probed() const { return probed_; }
  bool buttonOn() const { return buttonOn_; }
  platform::SmsGateway& gateway() { return *gateway_; }
  std::shared_ptr<SmsGatewayLine> line() const { return line_; }

 private:
  void apply(const platform::SmsProbeResult& r, const std::function<void()>& buttonOn);

  db::Connection& conn_;
  std::unique_ptr<platform::SmsGateway> gateway_;
  // Every gateway call, the window's and the notices' on the task pool, goes through this line.
  std::shared_ptr<SmsGatewayLine> line_;
  bool ready_ = false;
  bool loggedIn_ = false;
  bool probed_ = false;
  bool buttonOn_ = false;
};

}  // namespace shop::till
