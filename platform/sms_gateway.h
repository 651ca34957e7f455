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

#include "common/core/sms_gateway.h"

namespace shop::platform {

// The interface and its result codes live in common/core/sms_gateway.h so that
// the services can word results without reaching the plug-in loader.
using shop::kSmsDataCheckError;
using shop::kSmsEmptyInput;
using shop::kSmsNoPlugin;
using shop::kSmsNotConnected;
using shop::kSmsNumbersRefused;
using shop::kSmsOk;
using shop::SmsCheckResult;
using shop::SmsGateway;
using shop::SmsSendResult;

inline constexpr int kSmsUnitsPerMessage = 10;
inline constexpr int kSmsGatewayPort = 9900;
// The till sends to one number: 100 bytes hold it in either list.
inline constexpr int kSmsTillBufferSize = 100;

// The plug-in's file name: SHOP_SMS_PLUGIN from the environment, else
// "smsgateway". A bare name is looked for in the program folder first
// (libsmsgateway.so), then where the system finds libraries.
QString DefaultSmsPluginName();
// Never null and never throws: without a loadable plug-in, a gateway whose
// login answers kSmsNoPlugin and every other call kSmsNotConnected.
std::unique_ptr<SmsGateway> LoadSmsGateway(const QString& pluginName = DefaultSmsPluginName());

// The gateway addresses of the build setting (SHOP_SMS_GATEWAY), each entry
// given the gateway port when it names none.
QStringList SmsServerEntries(const QString& list);
QString SmsServerList();
// Every login but the back office's SMS window's opening one uses only the first.
QString FirstSmsServer(const QString& list);

// Start-up check of the stored gateway account (the `dx` row).
struct [[nodiscard]] SmsProbeResult {
  bool loggedIn = false;      // the login answered 0
  bool usable = false;        // SMS may go through the gateway
  std::optional<int> newsms;  // value to store in setting.newsms, when it changes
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
