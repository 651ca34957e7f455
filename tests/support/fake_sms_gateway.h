#pragma once
// A scripted SMS gateway: each call answers what the test set and is recorded
// in order ("Login(servers,user,password)", "QueryCredit", "Logout",
// "ChangePassword(new)", "CheckContent(text)", "MultiSend(numbers|text|size)").
// Calls may come from the task pool: the test reads what was recorded once
// the calls have ended.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "platform/sms_gateway.h"

namespace shop::test {

class FakeSmsGateway : public platform::SmsGateway {
 public:
  int loginResult = platform::kSmsOk;
  qint32 creditUnits = 0;
  int queryResult = platform::kSmsOk;
  int changePasswordResult = platform::kSmsOk;
  platform::SmsCheckResult checkResult{platform::kSmsOk, {}};
  // The send's code and lists; empty lists echo the numbers as sent.
  int sendResult = platform::kSmsOk;
  QString sendSent;
  QString sendRefused;

  QStringList calls;
  // How many calls ran on the program's window thread.
  std::atomic<int> windowThreadCalls{0};
  // Runs first in every call, on the calling thread (a test holds a call there).
  std::function<void()> onCall;

  int Login(const QString& servers, const QString& user, const QString& password) override;
  int QueryCredit(qint32* units) override;
  int Logout() override;
  int ChangePassword(const QString& newPassword) override;
  platform::SmsCheckResult CheckContent(const QString& text) override;
  platform::SmsSendResult MultiSend(const QStringList& numbers, const QString& text, int bufferSize) override;

 private:
  void record(const QString& call);
};

}  // namespace shop::test
