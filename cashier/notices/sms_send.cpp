/*
 * Sends one gateway SMS under the line's timed lock, turns the resulting code into the till's
 * status text and logs each attempt at the top of the log file.
 */
#include "cashier/notices/sms_send.h"

#include "common/core/logging.h"
#include "common/core/text/sms_log.h"

namespace shop::till {

QString SmsStatusText(int code) { return SmsResultText(code, SmsTextFor::Till); }

QString SendGatewaySms(SmsGatewayLine& line, const QString& logPath, const QString& numbers,
                       const QString& message, const QDateTime& now) {
  // Starts as not connected, so a lock not won within kSmsLineWait and a missing gateway both
  // report that status.
  int code = platform::kSmsNotConnected;
  {
    std::unique_lock<std::timed_mutex> hold(line.lock, kSmsLineWait);
    if (!hold.owns_lock()) {
      qCWarning(lcSms) << "SMS gateway still busy with an earlier call; this send counts as not connected";
    } else if (line.gateway) {
      code = line.gateway->MultiSend(QStringList{numbers}, message, platform::kSmsTillBufferSize).code;
    }
  }
  const QString status = SmsStatusText(code);
  // The log entry is written for every outcome, failures included. A failed write only warns and
  // does not change the returned status.
  if (!PrependSmsLogEntry(logPath.toStdString(), CashierSmsLogEntry(now, message, status, numbers)))
    qCWarning(lcSms) << "SMS log not written:" << logPath;
  if (code != platform::kSmsOk) qCWarning(lcSms) << "SMS not sent:" << status;
  return status;
}

}  // namespace shop::till
