/*
 * Each override logs its call text through record() and then returns the result fields the test
 * set beforehand. Only MultiSend builds part of its answer from its inputs.
 */
#include "tests/support/fake_sms_gateway.h"

#include <QCoreApplication>
#include <QThread>

namespace shop::test {

// The hook runs before anything is counted or logged, so a test holding a call in onCall does not
// yet see it in calls. A call counts toward windowThreadCalls only when an application exists and
// the caller is on its thread.
void FakeSmsGateway::record(const QString& call) {
  if (onCall) onCall();
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) ++windowThreadCalls;
  calls << call;
}

int FakeSmsGateway::Login(const QString& servers, const QString& user, const QString& password) {
  record(QStringLiteral("Login(%1,%2,%3)").arg(servers, user, password));
  return loginResult;
}

int FakeSmsGateway::QueryCredit(qint32* units) {
  record(QStringLiteral("QueryCredit"));
  if (units) *units = creditUnits;
  return queryResult;
}

int FakeSmsGateway::Logout() {
  record(QStringLiteral("Logout"));
  return platform::kSmsOk;
}

int FakeSmsGateway::ChangePassword(const QString& newPassword) {
  record(QStringLiteral("ChangePassword(%1)").arg(newPassword));
  return changePasswordResult;
}

platform::SmsCheckResult FakeSmsGateway::CheckContent(const QString& text) {
  record(QStringLiteral("CheckContent(%1)").arg(text));
  return checkResult;
}

platform::SmsSendResult FakeSmsGateway::MultiSend(const QStringList& numbers, const QString& text,
                                                  int bufferSize) {
  // For example, numbers 1 and 2 with text hi and size 140 log as "MultiSend(1,2|hi|140)".
  record(QStringLiteral("MultiSend(%1|%2|%3)").arg(numbers.join(QLatin1Char(',')), text).arg(bufferSize));
  platform::SmsSendResult result;
  result.code = sendResult;
  // Setting either scripted list replaces the echo. With only sendRefused set, sent is the empty
  // sendSent, not the numbers.
  const bool scripted = !sendSent.isEmpty() || !sendRefused.isEmpty();
  result.sent = scripted ? sendSent : numbers.join(QStringLiteral("\r\n"));
  result.refused = sendRefused;
  return result;
}

}  // namespace shop::test
