#pragma once
// The till's gateway send (sendMsg): one text to the numbers given, the
// status text of the gateway's code, and the entry in the SMS log. Gateway
// calls go one at a time through a SmsGatewayLine, whoever makes them (the
// SMS window on the UI thread, the sale's notices on the task pool).
#include <QDateTime>
#include <QString>
#include <chrono>
#include <mutex>

#include "platform/sms_gateway.h"

namespace shop::till {

// The gateway with the lock its calls take. The gateway must outlive every
// task that holds the line (the program waits for its tasks before it ends).
// A call waits at most kSmsLineWait for the one before it (a plug-in that
// hangs holds the line), then counts as not connected.
struct SmsGatewayLine {
  platform::SmsGateway* gateway = nullptr;
  std::timed_mutex lock;
};
inline constexpr std::chrono::seconds kSmsLineWait{15};

// "发送成功", "发送返回状态码：7061,部分号码或全部号码群发被拒绝", ...
QString SmsStatusText(int code);

inline const QString kSmsLoginFirst = QStringLiteral("请先登录，然后再发短信");

// Sends (MultiSend with 100-byte lists), writes the log entry at the top of
// logPath, returns the status text. The caller checks the login first.
QString SendGatewaySms(SmsGatewayLine& line, const QString& logPath, const QString& numbers,
                       const QString& message, const QDateTime& now);

}  // namespace shop::till
