// SMS gateway: the start-up probe of the stored account, the server list, the
// missing plug-in, and the lists the gateway fills.
#include "platform/sms_gateway.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "tests/support/fake_sms_gateway.h"

namespace shop::platform {
namespace {

// One probe case: the stored user, whether SMS is already usable, what the fake gateway answers
// for login and credit, and the expected result with the gateway calls in order.
struct ProbeCase {
  const char* name;
  QString user;
  bool alreadyUsable;
  int loginResult;
  qint32 units;
  bool loggedIn;
  bool usable;
  std::optional<int> newsms;
  QStringList calls;
};

// No user means no calls at all, and a failed login stops after Login. Below 10 units the account
// is not usable; 10 units make it usable with newsms -1. An account already usable with no credit
// stays usable, and newsms is not set. The first server "gw1" gets port 9900.
TEST(SmsProbe, Table) {
  const QStringList full = {"Login(gw1:9900,shop,pw)", "QueryCredit", "Logout"};
  const ProbeCase cases[] = {
      {"no user: nothing called", "", false, kSmsOk, 100, false, false, std::nullopt, {}},
      {"login fails", "shop", false, 7, 100, false, false, std::nullopt, {"Login(gw1:9900,shop,pw)"}},
      {"9 units: less than one message", "shop", false, kSmsOk, 9, true, false, std::nullopt, full},
      {"10 units: one message", "shop", false, kSmsOk, 10, true, true, -1, full},
      {"negative credit", "shop", false, kSmsOk, -20, true, false, std::nullopt, full},
      {"already usable, no credit: kept, not written", "shop", true, kSmsOk, 0, true, true, std::nullopt,
       full},
      {"already usable, no user", "", true, kSmsOk, 0, false, true, std::nullopt, {}},
  };
  for (const ProbeCase& c : cases) {
    test::FakeSmsGateway gateway;
    gateway.loginResult = c.loginResult;
    gateway.creditUnits = c.units;
    const SmsProbeResult r = ProbeSmsGateway(gateway, c.user, "pw", c.alreadyUsable, "gw1; gw2:9901");
    EXPECT_EQ(r.loggedIn, c.loggedIn) << c.name;
    EXPECT_EQ(r.usable, c.usable) << c.name;
    EXPECT_EQ(r.newsms, c.newsms) << c.name;
    EXPECT_EQ(gateway.calls, c.calls) << c.name << ": " << gateway.calls.join(" ").toStdString();
  }
}

// The plug-in cannot be loaded, yet a gateway object is still returned. Login reports
// kSmsNoPlugin, the other calls report not connected, QueryCredit sets the units to 0, and the
// probe ends not logged in.
TEST(SmsProbe, MissingPluginMeansLoginFailed) {
  const auto gateway = LoadSmsGateway("/nonexistent/libno-such-sms.so");
  ASSERT_NE(gateway, nullptr);
  qint32 units = 55;
  EXPECT_EQ(gateway->Login("gw:9900", "shop", "pw"), kSmsNoPlugin);
  EXPECT_EQ(SmsLoginFailureText(kSmsNoPlugin), "未安装短信网关插件，无法登录短信账号");
  EXPECT_EQ(SmsLoginFailureText(-1), "网络错误或是用户名、密码错误");
  EXPECT_EQ(gateway->QueryCredit(&units), kSmsNotConnected);
  EXPECT_EQ(units, 0);
  EXPECT_EQ(gateway->CheckContent("hello").code, kSmsNotConnected);
  EXPECT_NE(gateway->MultiSend({"13800000000"}, "hello", kSmsTillBufferSize).code, kSmsOk);

  const SmsProbeResult r = ProbeSmsGateway(*gateway, "shop", "pw", false, "gw");
  EXPECT_FALSE(r.loggedIn);
  EXPECT_FALSE(r.usable);
  EXPECT_FALSE(r.newsms.has_value());
}

// Entries are split on ';' and trimmed, and empty ones are dropped. An entry without a port gets
// 9900. No servers gives an empty first server.
TEST(SmsServers, EntriesGetTheGatewayPort) {
  EXPECT_EQ(SmsServerEntries(" a.example ; b.example:9901;;"),
            (QStringList{"a.example:9900", "b.example:9901"}));
  EXPECT_EQ(FirstSmsServer("a.example;b.example"), "a.example:9900");
  EXPECT_EQ(FirstSmsServer(""), "");
}

// Reads at most the smaller of the given length and the buffer size, and stops at the first NUL
// byte. A negative length gives an empty list.
TEST(SmsGatewayLists, ReadNeverPastTheBuffer) {
  const char buffer[8] = {'1', '3', '8', '\r', '\n', '1', '3', '9'};  // no terminator
  EXPECT_EQ(TakeGatewayList(buffer, 5, 8), "138\r\n");
  EXPECT_EQ(TakeGatewayList(buffer, 1000, 8), "138\r\n139") << "a length past the buffer is cut";
  EXPECT_EQ(TakeGatewayList(buffer, -3, 8), "");
  const char withZero[6] = {'1', '3', '\0', 'x', 'x', 'x'};
  EXPECT_EQ(TakeGatewayList(withZero, 6, 6), "13");
}

#ifdef SHOP_TEST_SMS_PLUGIN
// The stub plug-in (sms_plugin_stub.c) answers fixed values; this checks the
// loading, the resolved calls and the buffer handling of the real path.
TEST(SmsPlugin, LoadsAndCallsThePlugin) {
  // The stub's fixed answers: 120 units, check code 3 with a reason. MultiSend is cut to a 12-byte
  // buffer, so only "13800000000\r" comes back as sent, and "123" as refused.
  const auto gateway = LoadSmsGateway(SHOP_TEST_SMS_PLUGIN);
  EXPECT_EQ(gateway->Login("gw:9900", "shop", "pw"), kSmsOk);
  qint32 units = 0;
  EXPECT_EQ(gateway->QueryCredit(&units), kSmsOk);
  EXPECT_EQ(units, 120);
  const SmsCheckResult check = gateway->CheckContent("bad");
  EXPECT_EQ(check.code, 3);
  EXPECT_EQ(check.reason, QString::fromUtf8("含有敏感词"));
  const SmsSendResult send = gateway->MultiSend({"13800000000", "123"}, "hi", 12);
  EXPECT_EQ(send.code, kSmsNumbersRefused);
  EXPECT_EQ(send.sent, "13800000000\r") << "cut to the 12 bytes of the buffer";
  EXPECT_EQ(send.refused, "123");
  EXPECT_EQ(gateway->Logout(), kSmsOk);
}
#endif

}  // namespace
}  // namespace shop::platform
