#pragma once
// The SMS gateway account: log in, remaining credit, check a text, send,
// change the password, log out.
//
// The real gateway client is a vendor plug-in loaded at run time
// (sms_gateway_plugin.h). When none is installed, LoadSmsGateway still gives a
// gateway: every login fails, so the programs run without SMS.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace shop::platform {

// Result codes of the gateway calls.
inline constexpr int kSmsOk = 0;
inline constexpr int kSmsNotConnected = -1;     // also every answer of a missing plug-in
inline constexpr int kSmsEmptyInput = -2;       // send: numbers or text empty
inline constexpr int kSmsDataCheckError = 7001;  // send: data check error
inline constexpr int kSmsNumbersRefused = 7061;  // send: some or all numbers refused

inline constexpr int kSmsUnitsPerMessage = 10;
inline constexpr int kSmsGatewayPort = 9900;
// The till sends to one number: 100 bytes hold it in either list.
inline constexpr int kSmsTillBufferSize = 100;

struct SmsCheckResult {
  int code = kSmsNotConnected;  // 0 acceptable, -1 not connected, else a rejection code
  QString reason;               // the gateway's reason for a rejection
};

struct SmsSendResult {
  int code = kSmsNotConnected;
  QString sent;     // numbers sent, as the gateway listed them (CR LF separated)
  QString refused;  // numbers refused
};

class SmsGateway {
 public:
  virtual ~SmsGateway() = default;

  // servers: "address:port" entries joined by ";". 0 = logged in.
  virtual int Login(const QString& servers, const QString& user, const QString& password) = 0;
  // Remaining credit in units (one message = 10 units); 0 when unknown.
  virtual int QueryCredit(qint32* units) = 0;
  virtual int Logout() = 0;
  virtual int ChangePassword(const QString& newPassword) = 0;
  virtual SmsCheckResult CheckContent(const QString& text) = 0;
  // Sends one text to every number. bufferSize is the size in bytes of each of
  // the two lists the gateway fills (sent, refused); longer lists are cut.
  virtual SmsSendResult MultiSend(const QStringList& numbers, const QString& text,
                                  int bufferSize) = 0;
};

// The plug-in's file name: SHOP_SMS_PLUGIN from the environment, else
// "smsgateway". A bare name is looked for in the program folder first
// (libsmsgateway.so), then where the system finds libraries.
QString DefaultSmsPluginName();
// Never null and never throws: without a loadable plug-in, a gateway whose
// every call answers kSmsNotConnected.
std::unique_ptr<SmsGateway> LoadSmsGateway(const QString& pluginName = DefaultSmsPluginName());

// The gateway addresses of the build setting (SHOP_SMS_GATEWAY), each entry
// given the gateway port when it names none.
QStringList SmsServerEntries(const QString& list);
QString SmsServerList();
// Every login but the back office's SMS window's opening one uses only the first.
QString FirstSmsServer(const QString& list);

// Start-up check of the stored gateway account (the `dx` row).
struct SmsProbeResult {
  bool loggedIn = false;          // the login answered 0
  bool usable = false;            // SMS may go through the gateway
  std::optional<int> newsms;      // value to store in setting.newsms, when it changes
};

// With a user: log in at the first server; when that succeeds, query the
// credit and log out again. The account is usable with credit for at least one
// message (10 units). alreadyUsable is setting.newsms = -1: the account stays
// usable whatever the credit, and newsms is not written again. Without a user
// nothing is called and the login flag stays clear.
//
// The till calls this also when newsms is already -1, so that its login flag
// reflects the account; skipping the login then would stop its gateway
// notices for good after the first start that found credit.
SmsProbeResult ProbeSmsGateway(SmsGateway& gateway, const QString& user, const QString& password,
                               bool alreadyUsable, const QString& serverList = SmsServerList());

// The text of a list the gateway filled: at most `reported` bytes, never past
// the buffer's size or its first zero byte; negative lengths count as 0.
QString TakeGatewayList(const char* buffer, qint32 reported, qint32 bufferSize);

}  // namespace shop::platform
