#pragma once
// A scripted SMS gateway: each call answers what the test set and is recorded
// in order ("Login(servers,user,password)", "QueryCredit", "Logout",
// "ChangePassword(new)", "CheckContent(text)", "MultiSend(numbers|text|size)").
#include <QString>
#include <QStringList>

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

  int Login(const QString& servers, const QString& user, const QString& password) override;
  int QueryCredit(qint32* units) override;
  int Logout() override;
  int ChangePassword(const QString& newPassword) override;
  platform::SmsCheckResult CheckContent(const QString& text) override;
  platform::SmsSendResult MultiSend(const QStringList& numbers, const QString& text,
                                    int bufferSize) override;
};

}  // namespace shop::test
