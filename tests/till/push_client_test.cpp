/*
 * Tests the push-message client and its helpers. ParsePushMessage accepts a text only when it is a
 * JSON object whose shopid matches the given shop id and whose action is a non-empty string, and
 * it keeps the raw text. The greeting and URL helpers build the hello message and the ws address.
 * The PushClient cases run against FakePush: start() connects and arms the greeting timer with the
 * given delay, the greeting goes out once when the timer fires, messageReceived is emitted only
 * for accepted messages, and stop() cancels a pending greeting.
 */
#include "common/net/push_client.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "common/settings.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/fake_push.h"

using namespace shop;
using shop::test::FakePush;

// The shopid member is compared as a whole value, not searched for in the text. S10 and a note
// holding S1 are both refused, and so is a numeric shopid against a string id.
TEST(PushMessageParse, Table) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    std::string action;
  };
  const Case cases[] = {
      {"ours", R"({"shopid":"S1","action":"pc_check_goods","rows":[]})", true, "pc_check_goods"},
      {"shop id as a number", R"({"shopid":1,"action":"app_goods"})", false, ""},
      {"another shop whose id contains ours", R"({"shopid":"S10","action":"app_goods"})", false, ""},
      {"our id only inside another member", R"({"shopid":"S2","note":"S1","action":"app_goods"})", false, ""},
      {"no shop id", R"({"action":"app_goods","card_id":"S1"})", false, ""},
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
  // A numeric shopid matches when its text equals the shop id. An empty shop id matches nothing,
  // not even an empty shopid member.
  EXPECT_TRUE(ParsePushMessage(R"({"shopid":1,"action":"x"})", "1"));
  EXPECT_FALSE(ParsePushMessage(R"({"shopid":"","action":"x"})", ""));
}

// With the variable absent the setting falls back to 9502; when the variable is set to 9600 the
// setting follows it.
TEST(PushMessageParse, BothProgramsDialPort9502UnlessTheSettingSaysOtherwise) {
  {
    test::EnvGuard none("SHOP_PUSH_PORT", nullptr);
    EXPECT_EQ(Setting(BuildSetting::PushPort), "9502");
  }
  test::EnvGuard other("SHOP_PUSH_PORT", "9600");
  EXPECT_EQ(Setting(BuildSetting::PushPort), "9600");
}

TEST(PushMessageParse, GreetingAndUrl) {
  EXPECT_EQ(PushGreetingText("S1"), R"({"shopid":"S1","fendian":"0"})");
  EXPECT_EQ(PushUrl("push.example", 9502), "ws://push.example:9502/");
  // An IPv6 literal is put in brackets so its colons are not read as the port separator.
  EXPECT_EQ(PushUrl("::1", 80), "ws://[::1]:80/");
}

TEST(PushClient, GreetsOnceAfterTheDelayAndPassesOnOurMessages) {
  FakePush server;
  PushClient client;
  QSignalSpy messages(&client, &PushClient::messageReceived);
  // The start options are host, port, shop id and greeting delay. Ten minutes keeps the greeting
  // from going out on its own during the test.
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::minutes(10)}));
  ASSERT_TRUE(server.waitForConnection());
  QTimer* timer6 = client.greetingTimer();
  EXPECT_EQ(timer6->objectName(), "Timer6");
  EXPECT_TRUE(timer6->isActive());
  // 600000 ms is the ten-minute delay passed to start.
  EXPECT_EQ(timer6->interval(), 600000);
  EXPECT_TRUE(server.received().isEmpty());  // not before the delay

  // Restarting the timer with a zero interval makes it fire on the next event-loop pass instead of
  // waiting out the delay.
  timer6->start(0);  // the delay is over
  ASSERT_TRUE(server.waitForMessages(1));
  EXPECT_EQ(server.received(), QStringList{R"({"shopid":"S1","fendian":"0"})"});
  EXPECT_TRUE(client.greeted());

  // Of these three texts only the last passes ParsePushMessage: S10 is another shop and the second
  // is not JSON.
  server.sendToAll(R"({"shopid":"S10","action":"app_goods"})");
  server.sendToAll("garbage");
  server.sendToAll(R"({"shopid":"S1","action":"pc_wx_member","card_id":"8"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() >= 1; }, 5000));
  // The extra zero wait lets any further queued signal arrive, so a count of one proves the other
  // two texts were dropped.
  QTest::qWait(0);
  ASSERT_EQ(messages.count(), 1);
  const auto m = messages.at(0).at(0).value<PushMessage>();
  EXPECT_EQ(m.action, "pc_wx_member");
  // body holds the parsed object, so members other than action can be read from it.
  EXPECT_EQ(m.body["card_id"], "8");
  // The count is still one, because the client sends nothing back in reply to incoming messages.
  EXPECT_EQ(server.received().size(), 1);
}

TEST(PushClient, GreetingDueBeforeTheLineIsUpWaitsForIt) {
  FakePush server;
  PushClient client;
  // A zero delay comes due before the connection is open, yet the greeting still arrives, so the
  // client holds it until the line is up.
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::milliseconds(0)}));
  ASSERT_TRUE(server.waitForMessages(1));
  EXPECT_EQ(server.received().front(), R"({"shopid":"S1","fendian":"0"})");
}

TEST(PushClient, StartNeedsHostPortAndShopId) {
  PushClient client;
  // An empty host, port 0, port 70000 and an empty shop id are each refused, and the client stays
  // inactive.
  EXPECT_FALSE(client.start({"", 9502, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 0, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 70000, "S1", {}}));
  EXPECT_FALSE(client.start({"127.0.0.1", 9502, "", {}}));
  EXPECT_FALSE(client.isActive());
}

TEST(PushClient, StopSendsNoGreeting) {
  FakePush server;
  PushClient client;
  ASSERT_TRUE(client.start({"127.0.0.1", server.port(), "S1", std::chrono::minutes(10)}));
  ASSERT_TRUE(server.waitForConnection());
  client.stop();
  EXPECT_FALSE(client.isActive());
  EXPECT_FALSE(client.greetingTimer()->isActive());
  // The zero wait gives any stray send a chance to reach the server before the check.
  QTest::qWait(0);
  EXPECT_TRUE(server.received().isEmpty());
}
