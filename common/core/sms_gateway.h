#pragma once
// What the programs need of the SMS gateway: the account calls, their result
// codes and the status texts of a send. The gateway itself (a vendor plug-in)
// is loaded by platform/sms_gateway.h.
#include <QString>
#include <QStringList>

namespace shop {

// Result codes of the gateway calls.
inline constexpr int kSmsOk = 0;
inline constexpr int kSmsNotConnected = -1;      // also every answer of a missing plug-in
inline constexpr int kSmsEmptyInput = -2;        // send: numbers or text empty
inline constexpr int kSmsDataCheckError = 7001;  // send: data check error
inline constexpr int kSmsNumbersRefused = 7061;  // send: some or all numbers refused
// A login's answer when no gateway plug-in is installed (no gateway code).
inline constexpr int kSmsNoPlugin = -2147483647 - 1;

struct [[nodiscard]] SmsCheckResult {
  int code = kSmsNotConnected;  // 0 acceptable, -1 not connected, else a rejection code
  QString reason;               // the gateway's reason for a rejection
};

struct [[nodiscard]] SmsSendResult {
  int code = kSmsNotConnected;
  QString sent;     // numbers sent, as the gateway listed them (CR LF separated)
  QString refused;  // numbers refused
};

class SmsGateway {
 public:
  virtual ~SmsGateway() = default;

  // servers: "address:port" entries joined by ";". 0 = logged in.
  [[nodiscard]] virtual int Login(const QString& servers, const QString& user, const QString& password) = 0;
  // Remaining credit in units (one message = 10 units); 0 when unknown.
  [[nodiscard]] virtual int QueryCredit(qint32* units) = 0;
  [[nodiscard]] virtual int Logout() = 0;
  [[nodiscard]] virtual int ChangePassword(const QString& newPassword) = 0;
  [[nodiscard]] virtual SmsCheckResult CheckContent(const QString& text) = 0;
  // Sends one text to every number. bufferSize is the size in bytes of each of
  // the two lists the gateway fills (sent, refused); longer lists are cut.
  [[nodiscard]] virtual SmsSendResult MultiSend(const QStringList& numbers, const QString& text,
                                                int bufferSize) = 0;
};

// Each program words a send's result in its own way: the till says a
// success without the code.
enum class SmsTextFor { BackOffice, Till };
QString SmsResultText(int code, SmsTextFor program);
// Why a login failed: no plug-in installed, or the gateway refused.
QString SmsLoginFailureText(int code);

}  // namespace shop
