#include "tests/support/fake_sms_gateway.h"

namespace shop::test {

int FakeSmsGateway::Login(const QString& servers, const QString& user, const QString& password) {
  calls << QStringLiteral("Login(%1,%2,%3)").arg(servers, user, password);
  return loginResult;
}

int FakeSmsGateway::QueryCredit(qint32* units) {
  calls << QStringLiteral("QueryCredit");
  if (units) *units = creditUnits;
  return queryResult;
}

int FakeSmsGateway::Logout() {
  calls << QStringLiteral("Logout");
  return platform::kSmsOk;
}

int FakeSmsGateway::ChangePassword(const QString& newPassword) {
  calls << QStringLiteral("ChangePassword(%1)").arg(newPassword);
  return changePasswordResult;
}

platform::SmsCheckResult FakeSmsGateway::CheckContent(const QString& text) {
  calls << QStringLiteral("CheckContent(%1)").arg(text);
  return checkResult;
}

platform::SmsSendResult FakeSmsGateway::MultiSend(const QStringList& numbers, const QString& text,
                                                  int bufferSize) {
  calls << QStringLiteral("MultiSend(%1|%2|%3)")
               .arg(numbers.join(QLatin1Char(',')), text)
               .arg(bufferSize);
  platform::SmsSendResult result;
  result.code = sendResult;
  const bool scripted = !sendSent.isEmpty() || !sendRefused.isEmpty();
  result.sent = scripted ? sendSent : numbers.join(QStringLiteral("\r\n"));
  result.refused = sendRefused;
  return result;
}

}  // namespace shop::test
