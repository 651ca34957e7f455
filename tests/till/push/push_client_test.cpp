/*
 * Tests how push texts are parsed and filtered, and how PushClient greets a local FakePush server
 * and passes on messages. ParsePushMessage, PushGreetingText, PushUrl and the port setting are
 * checked directly as plain functions. The client tests start a PushClient against the fake
 * server, wait for the connection, and then drive the greeting timer by hand. They watch the
 * messageReceived signal through a QSignalSpy and read the lines the server received. Drops are
 * checked through the push log category, and these tests expect each drop to leave exactly one
 * line.
 */
#include "common/core/net/push_client.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "common/core/logging.h"
#include "common/core/settings.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/core/log_capture.h"
#include "tests/support/fake_push.h"

using namespace shop;
using shop::test::FakePush;
using shop::test::LogCapture;

namespace {

// The client logs more than drops, so comparisons keep only the lines that carry the drop prefix;
// an empty result means nothing was dropped.
QStringList DropLines(const LogCapture& log) {
  return log.lines().filter(QStringLiteral("push message dropped"));
}

}  // namespace

// Each row gives a raw text and whether ParsePushMessage accepts it for shop S1. An accepted
// message must carry its action and keep the original text byte for byte.
TEST(PushMessageParse, Table) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    std::string action;
  };
  // The shop id must match whole: "S10" does not count as S1. When shopid names another shop, S1
  // in some other member does not rescue the message.
  const Case cases[] = {
      {"ours", R"({"shopid":"S1","action":"pc_check_goods","rows":[]})", true, "pc_check_goods"},
      {"shop id as a number", R"({"shopid":1,"action":"app_goods"})", false, ""},
      {"another shop whose id contains ours", R"({"shopid":"S10","action":"app_goods"})", false, ""},
      {"our id in another member beside another shop's",
       R"({"shopid":"S2","note":"S1","action":"app_goods"})", false, ""},
      {"no shop id", R"({"action":"app_goods","card_id":"S2"})", false, ""},
      {"no action", R"({"shopid":"S1"})", false, ""},
      {"empty action", R"({"shopid":"S1","action":""})", false, ""},
      {"not an object", R"(["S1","app_goods"])", false, ""},
      {"not JSON", "S1 app_goods", false, ""},
      {"cut off", R"({"shopid":"S1","action":"app_go)", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = ParsePushMessage(c.text, "S1");
    ASSERT_EQ(m.has_value(), c.accepted);
    if (m) {
      EXPECT_EQ(m->action, c.action);
      EXPECT_EQ(m->text, c.text);
    }
  }
  // A numeric shopid matches when its digits equal the configured id, as 1 does against "1". An
  // empty configured id matches nothing, not even an empty shopid string.
  EXPECT_TRUE(ParsePushMessage(R"({"shopid":1,"action":"x"})", "1"));
  EXPECT_FALSE(ParsePushMessage(R"({"shopid":"","action":"x"})", ""));
}

// With SHOP_PUSH_PORT given as nullptr in the inner scope the setting reads 9502; once the outer
// guard sets 9600 the setting follows the variable.
TEST(PushMessageParse, BothProgramsDialPort9502UnlessTheSettingSaysOtherwise) {
  {
    shop::test::EnvGuard none("SHOP_PUSH_PORT", nullptr);
    EXPECT_EQ(Setting(BuildSetting::PushPort), "9502");
  }
  shop::test::EnvGuard other("SHOP_PUSH_PORT", "9600");
  EXPECT_EQ(Setting(BuildSetting::PushPort), "9600");
}

TEST(PushMessageParse, GreetingAndUrl) {
  EXPECT_EQ(PushGreetingText("S1"), R"({"shopid":"S1","fendian":"0"})");
  // The IPv6 literal ::1 is put in brackets, so its colons cannot be taken for the port separator.
  EXPECT_EQ(PushUrl("push.example", 9502), "ws://push.example:9502/");
  EXPECT_EQ(PushUrl("::1", 80), "ws://[::1]:80/");
}

TEST(PushClient, GreetsOnceAfterTheDelayAndPassesOnOurMessages) {
  FakePush server;
  PushClient client;
  QSignalSpy messages(&client, &PushClient::messageReceived);
  // The config gives host, port, shop id and greeting delay; the ten-minute delay shows up as
  // 600000 ms on the timer named Timer6.
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::minutes(10)}));
  ASSERT_TRUE(server.waitForConnection());
  QTimer* timer6 = client.greetingTimer();
  EXPECT_EQ(timer6->objectName(), "Timer6");
  EXPECT_TRUE(timer6->isActive());
  EXPECT_EQ(timer6->interval(), 600000);
  EXPECT_TRUE(server.received().isEmpty());  // not before the delay

  // Restarting the timer with 0 makes the greeting fire on the next pass of the event loop instead
  // of after ten minutes.
  timer6->start(0);  // the delay is over
  ASSERT_TRUE(server.waitForMessages(1));
  EXPECT_EQ(server.received(), QStringList{R"({"shopid":"S1","fendian":"0"})"});
  EXPECT_TRUE(client.greeted());

  // Three texts in order: a shop id that only starts with ours, non-JSON, and one for S1. Only the
  // last may reach the spy.
  server.sendToAll(R"({"shopid":"S10","action":"app_goods"})");
  server.sendToAll("garbage");
  server.sendToAll(R"({"shopid":"S1","action":"pc_wx_member","card_id":"8"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() >= 1; }, 5000));
  // qWaitFor stops at the first signal, so events that are already queued are run before the count
  // is checked to be exactly one.
  QTest::qWait(0);
  ASSERT_EQ(messages.count(), 1);
  const auto m = messages.at(0).at(0).value<PushMessage>();
  EXPECT_EQ(m.action, "pc_wx_member");
  EXPECT_EQ(m.body["card_id"], "8");
  // The pushed messages drew no reply: the greeting is still the only text the server has.
  EXPECT_EQ(server.received().size(), 1);
}

// With a zero delay the greeting falls due before the socket is connected; the test expects it to
// be sent once the line is up rather than lost.
TEST(PushClient, GreetingDueBeforeTheLineIsUpWaitsForIt) {
  FakePush server;
  PushClient client;
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::milliseconds(0)}));
  ASSERT_TRUE(server.waitForMessages(1));
  EXPECT_EQ(server.received().front(), R"({"shopid":"S1","fendian":"0"})");
}

// Each refused start names one bad field: an empty host, port 0, port 70000 or an empty shop id.
// None of them may leave the client active.
TEST(PushClient, StartNeedsHostPortAndShopId) {
  PushClient client;
  EXPECT_FALSE(client.start({"", 9502, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 0, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 70000, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 9502, "", {}}));
  EXPECT_FALSE(client.isActive());
}

// Stopping while the greeting is still waiting must stop its timer too. The qWait(0) gives any
// greeting sent by mistake a turn to arrive.
TEST(PushClient, StopSendsNoGreeting) {
  FakePush server;
  PushClient client;
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::minutes(10)}));
  ASSERT_TRUE(server.waitForConnection());
  client.stop();
  EXPECT_FALSE(client.isActive());
  EXPECT_FALSE(client.greetingTimer()->isActive());
  QTest::qWait(0);
  EXPECT_TRUE(server.received().isEmpty());
}

// A shop-id member decides whose message it is; without one, a whole
// top-level value counts, whatever the member's name; everything else is
// dropped with one log line that names the reason and the action, and
// nothing else of the message.
TEST(PushClient, TakesTheShopIdFromItsMemberOrAnyTopLevelMemberAndLogsEveryDrop) {
  // Each case gets its own server and client, so signal counts and log lines never carry over from
  // one case to the next.
  struct Case {
    const char* name;
    const char* shopId;
    std::string text;
    QString logLine;  // empty: the message is passed on
  };
  // The two shop-id refusals: a shopid member naming another shop, and no top-level member holding
  // our id exactly. Nested objects, lists, longer texts, other letter case and 1001.0 all fail the
  // exact match.
  const QString otherShop = "push message dropped (action pc_check_goods): for another shop";
  const QString noId = "push message dropped (action pc_check_goods): no member carries this shop's id";
  const Case cases[] = {
      {"in shopid", "DEMO1", R"({"shopid":"DEMO1","action":"pc_check_goods","rows":[]})", ""},
      {"in shop_id", "DEMO1", R"({"shop_id":"DEMO1","action":"pc_check_goods","rows":[]})", ""},
      {"in to", "DEMO1", R"({"action":"pc_check_goods","to":"DEMO1","rows":[]})", ""},
      {"as a number", "1001", R"({"shopid":1001,"action":"pc_check_goods","rows":[]})", ""},
      {"a number id as a string", "1001", R"({"shop_id":"1001","action":"pc_check_goods","rows":[]})", ""},
      {"beside another shop's id", "DEMO1", R"({"shopid":"DEMO2","to":"DEMO1","action":"pc_check_goods"})",
       otherShop},
      {"in SHOPID", "DEMO1", R"({"SHOPID":"DEMO1","action":"pc_check_goods","rows":[]})", ""},
      {"in shopId", "DEMO1", R"({"shopId":"DEMO1","action":"pc_check_goods","rows":[]})", ""},
      {"inside a nested object only", "DEMO1", R"({"action":"pc_check_goods","data":{"shopid":"DEMO1"}})",
       noId},
      {"inside a list only", "DEMO1", R"({"action":"pc_check_goods","to":["DEMO1"]})", noId},
      {"as part of a longer id", "DEMO1", R"({"shopid":"DEMO12","action":"pc_check_goods","rows":[]})",
       otherShop},
      {"as part of a longer text", "DEMO1", R"({"action":"pc_check_goods","to":"DEMO1,DEMO2"})", noId},
      {"in another letter case", "DEMO1", R"({"shopid":"demo1","action":"pc_check_goods"})", otherShop},
      {"as a number with a fraction", "1001", R"({"shopid":1001.0,"action":"pc_check_goods"})", otherShop},
      {"missing", "DEMO1", R"({"action":"pc_check_goods","rows":[]})", noId},
      {"another shop's member", "DEMO1",
       R"({"shopid":"DEMO2","action":"pc_wx_member","card_id":"13800138000","nickname":"小明",)"
       R"("headimgurl":"http://p.example/a.jpg"})",
       "push message dropped (action pc_wx_member): for another shop"},
      {"no action", "DEMO1", R"({"shopid":"DEMO1","rows":[]})",
       "push message dropped (without an action): an action is needed"},
      {"an empty action", "DEMO1", R"({"shopid":"DEMO1","action":""})",
       "push message dropped (without an action): an action is needed"},
      {"not JSON", "DEMO1", "DEMO1 pc_check_goods", "push message dropped (without an action): not JSON"},
      {"cut off", "DEMO1", R"({"shopid":"DEMO1","action":"pc_ch)",
       "push message dropped (without an action): not JSON"},
      {"not an object", "DEMO1", R"(["DEMO1","pc_check_goods"])",
       "push message dropped (without an action): not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePush server;
    PushClient client;
    QSignalSpy messages(&client, &PushClient::messageReceived);
    ASSERT_TRUE(client.start({"127.0.0.1", server.port(), c.shopId, std::chrono::minutes(10)}));
    ASSERT_TRUE(server.waitForConnection());
    // Capture starts only once the connection is up, so lines logged while connecting are not in
    // it.
    LogCapture log(lcPush());
    server.sendToAll(QString::fromStdString(c.text));
    // A message of our own behind it: once that is in, the case was handled.
    server.sendToAll(QStringLiteral(R"({"shopid":"%1","action":"end"})").arg(QLatin1String(c.shopId)));
    // An accepted case gives two signals, the case and the marker; a dropped one gives only the
    // marker. The "missing" case, for example, expects 1.
    const int expected = c.logLine.isEmpty() ? 2 : 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() >= expected; }, 5000));
    QTest::qWait(0);
    ASSERT_EQ(messages.count(), expected);
    if (c.logLine.isEmpty()) {
      EXPECT_EQ(messages.at(0).at(0).value<PushMessage>().text, c.text);
      EXPECT_TRUE(DropLines(log).isEmpty()) << DropLines(log).join('\n').toStdString();
    } else {
      EXPECT_EQ(DropLines(log), QStringList{c.logLine});
      // Every captured line must be at info level, since bad or foreign input is reported and not
      // warned about.
      const auto entries = log.entries();
      EXPECT_TRUE(
          std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.type == QtInfoMsg; }));
    }
    client.stop();
  }
}
