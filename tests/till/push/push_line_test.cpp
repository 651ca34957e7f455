// The push line comes back by itself: after a drop or a failed attempt the
// client tries again after a pause that grows, and greets the server again.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "cashier/till/main_form.h"
#include "common/core/net/push_client.h"
#include "tests/support/fake_push.h"
#include "tests/support/till_harness.h"

using namespace shop;
using shop::test::FakePush;

namespace {

// A fast config for tests: greet at once, first pause 20 ms, growing to at most 80 ms, so several
// reconnects fit into a short test.
PushClient::Config Quick(int port) {
  PushClient::Config c{"127.0.0.1", port, "S1", std::chrono::milliseconds(0)};
  c.reconnectDelay = std::chrono::milliseconds(20);
  c.maxReconnectDelay = std::chrono::milliseconds(80);
  return c;
}

}  // namespace

TEST(PushLine, ADroppedLineIsOpenedAndGreetedAgain) {
  FakePush server;
  PushClient client;
  QSignalSpy down(&client, &PushClient::disconnected);
  ASSERT_TRUE(client.start(Quick(server.port())));
  ASSERT_TRUE(server.waitForMessages(1));
  // Closing the server side must make the client report one disconnect, arm its reconnect timer,
  // then connect and greet again. That gives two connections and two identical greetings.
  server.dropAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() == 1; }, 5000));
  EXPECT_TRUE(client.reconnectTimer()->isActive());
  ASSERT_TRUE(server.waitForMessages(2));
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(server.received(),
            QStringList({R"({"shopid":"S1","fendian":"0"})", R"({"shopid":"S1","fendian":"0"})"}));
  EXPECT_TRUE(client.isConnected());

  client.stop();
  QTest::qWait(0);
  // Stop cancels the pending reconnect, so no third connection follows.
  EXPECT_FALSE(client.reconnectTimer()->isActive());
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST(PushLine, PausesGrowUpToTheLongest) {
  int port = 0;
  {
    FakePush gone;
    port = gone.port();
  }
  PushClient client;
  QSignalSpy down(&client, &PushClient::disconnected);
  ASSERT_TRUE(client.start(Quick(port)));
  std::vector<int> pauses;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() >= attempt; }, 5000));
    // The interval read after each failure is the pause before the next attempt: 20, then 40, then
    // held at the 80 ms limit.
    pauses.push_back(client.reconnectTimer()->interval());
  }
  EXPECT_EQ(pauses, (std::vector<int>{20, 40, 80, 80}));
  // Failed attempts do not make the client give up; it stays active and keeps trying.
  EXPECT_TRUE(client.isActive());
}

TEST(PushLine, TheTillSaysWhenTheLineIsDownAndBack) {
  FakePush server;
  server.useAsPushServer();
  shop::test::TillHarness h;
  // output.txt marks this as not the first run, and shop_info gives the till the shop id S1 used
  // for its greeting.
  h.shop.writeFile("output.txt", "x");
  h.conn().exec("UPDATE shop_info SET shopid='S1'");
  auto o = h.options();
  // The till is told it is online, and the test then expects it to connect to the fake push
  // server.
  o.onlineCheck = [] { return true; };
  auto w = h.make(std::move(o));
  ASSERT_TRUE(server.waitForConnection(10000));
  QTest::qWait(0);
  server.dropAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "推送连接已断开，正在重新连接"; }, 5000));
  // Starting the reconnect timer with 0 skips the pause instead of waiting out the till's own
  // delay.
  w->pushClient().reconnectTimer()->start(0);  // the pause is over
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "推送连接已恢复"; }, 5000));
  EXPECT_EQ(server.connectionCount(), 2);
}
