// Pushed messages at the back office: members who claimed a WeChat card,
// goods added in the phone app, counted stock; the till running; malformed
// messages dropped whole. Real frames from FakePush reach the main window.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "backoffice/main_window/main_form.h"
#include "common/core/logging.h"
#include "common/core/net/push_client.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/log_capture.h"
#include "tests/support/fake_push.h"

namespace shop::test {
namespace {

// Keeps only the drop lines of the push log, so other push log lines do not disturb the
// comparisons.
QStringList DropLines(const LogCapture& log) { return log.lines().filter("push message dropped"); }

// Encodes an 8×8 green JPEG in memory, for the fake web API to serve as a member's head picture.
std::string Jpeg() {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG");
  return bytes.toStdString();
}

// window() logs in a full admin of shop S9. tillRunning and applied let tests steer and observe
// the main form through its option hooks.
class BackOfficePushTest : public BoTest {
 protected:
  void TearDown() override {
    w.reset();
    BoTest::TearDown();
  }
  // runDialog does nothing, so no dialog blocks the test. online only sets the starting flag,
  // which tests may change later.
  bo::TmainForm& window(bool online = true) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = "管理员";
    d.state().IsFullAdmin = true;
    d.state().IsOnline = online;
    d.state().ShopID = "S9";
    bo::MainFormOptions o;
    o.versionText = "3.8";
    o.runDialog = [](QDialog&) {};
    // The hook reads the field at each call, so a test may flip tillRunning between pushes.
    o.tillRunning = [this] { return tillRunning; };
    // applied counts each message the window reports as handled. Tests wait on it when the work is
    // asynchronous, such as a picture download.
    o.pushApplied = [this] { ++applied; };
    w = std::make_unique<bo::TmainForm>(d, o);
    return *w;
  }
  // The message as the push line hands it over (for this shop only).
  void push(const std::string& text) {
    // ParsePushMessage yields nothing for text that is not a message for S9, and then no signal is
    // emitted at all.
    ASSERT_TRUE(w->pushClient());
    if (const auto m = ParsePushMessage(text, "S9")) Q_EMIT w->pushClient()->messageReceived(*m);
  }
  // Returns the first column of the query as an int64_t.
  int64_t count(const std::string& sql) { return std::get<int64_t>(*shop.conn().scalar(sql)); }

  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
  std::unique_ptr<bo::TmainForm> w;
  bool tillRunning = false;
  int applied = 0;
};

// The picture is fetched from the fake server, so the test waits for applied before reading the
// row. fromdate takes the fixed clock's date.
TEST_F(BackOfficePushTest, ANewWeChatMemberWithItsPicture) {
  FakeWebApi api;
  useFake(api);
  api.setReply("/head.jpg", {Jpeg(), 200, {}, false, "image/jpeg"});
  window();
  push(R"({"shopid":"S9","action":"pc_wx_member","new":"true","card_id":"WX001","nickname":"小明",)"
       R"("openid":"o-1","headimgurl":")" +
       api.url("/head.jpg") + "\"}");
  ASSERT_TRUE(WaitFor([&] { return applied == 1; }));
  EXPECT_EQ(shop.conn().scalarText("SELECT openid || '/' || wxnickname || '/' || fromdate FROM member "
                                   "WHERE card_id = 'WX001'"),
            "o-1/小明/2026-03-10");
  // wxheadpic holds the downloaded picture's bytes.
  EXPECT_GT(count("SELECT length(wxheadpic) FROM member WHERE card_id = 'WX001'"), 54);
}

// A 404 still adds the member, with a NULL picture.
TEST_F(BackOfficePushTest, APictureThatFailsLeavesTheMemberWithoutOne) {
  FakeWebApi api;
  useFake(api);
  api.setReply("/gone.jpg", {"", 404});
  window();
  push(
      R"({"shopid":"S9","action":"pc_wx_member","new":"true","card_id":"WX002","nickname":"a","openid":"o-2",)"
      R"("headimgurl":")" +
      api.url("/gone.jpg") + "\"}");
  ASSERT_TRUE(WaitFor([&] { return applied == 1; }));
  EXPECT_EQ(count("SELECT count(*) FROM member WHERE card_id = 'WX002' AND wxheadpic IS NULL"), 1);
}

// The stored card is lowercase, and the pushed WX003 matches it ignoring case. So neither
// new=false nor new=true adds a row, although both messages count as handled.
TEST_F(BackOfficePushTest, AnExistingCardNeverGetsASecondRow) {
  shop.conn().exec("INSERT INTO member (card_id, name) VALUES ('wx003', '老会员')");
  window();
  for (const char* isNew : {"false", "true"})
    push(std::string(R"({"shopid":"S9","action":"pc_wx_member","new":")") + isNew +
         R"(","card_id":"WX003","nickname":"b","openid":"o-3","headimgurl":""})");
  ASSERT_TRUE(WaitFor([&] { return applied == 2; }));
  EXPECT_EQ(count("SELECT count(*) FROM member WHERE card_id = 'WX003' COLLATE NOCASE"), 1);
}

// price "abc" becomes 0.0, g_type is 1 and in_date takes the clock's time. The replayed message
// counts as handled but adds no second row. applied is checked right after the pushes, so goods
// are written synchronously.
TEST_F(BackOfficePushTest, GoodsFromTheAppOnceAndUploadedWhenOnline) {
  FakeWebApi api;
  useFake(api);
  api.setReply("/common/goods/add_one_goods", {R"({"success":"true"})"});
  window();
  const std::string msg = R"({"shopid":"S9","action":"app_goods_add","rows":{"barcode":"APP1","name":"新品",)"
                          R"("price":"abc","price2":"3","amount":"5","goods_no":"N1","guige":"1kg"}})";
  push(msg);
  push(msg);  // a replayed push
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode = 'APP1'"), 1);
  EXPECT_EQ(
      shop.conn().scalarText("SELECT price || '/' || amount || '/' || g_type || '/' || in_date FROM goods "
                             "WHERE barcode = 'APP1'"),
      "0.0/5.0/1/2026-03-10 09:30:00");
  // waitForRequests makes sure the upload reached the fake, and WaitForTasks lets any second one
  // land before counting.
  ASSERT_TRUE(api.waitForRequests(1, std::chrono::seconds(10)));
  WaitForTasks(10000);
  EXPECT_EQ(api.requestsTo("/common/goods/add_one_goods").size(), 1u);
}

// IsOnline is read when the message arrives, not when the window started: the goods are stored but
// not uploaded.
TEST_F(BackOfficePushTest, OfflineTheGoodsStayLocal) {
  FakeWebApi api;
  useFake(api);
  window();
  dm->state().IsOnline = false;  // the line went down after the start
  push(R"({"shopid":"S9","action":"app_goods_add","rows":{"barcode":"APP2","name":"离线品","price":"2"}})");
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode = 'APP2'"), 1);
  WaitForTasks(5000);
  EXPECT_TRUE(api.requestsTo("/common/goods/add_one_goods").empty());
}

// goods_id and amount are taken as strings or numbers. While the till runs, the count is ignored
// and the amounts stay 1.0; once it is closed, both rows are written.
TEST_F(BackOfficePushTest, CountedStockWhileTheTillIsClosedOnly) {
  auto& c = shop.conn();
  c.exec(
      "INSERT INTO goods (goods_id, barcode, name, amount) VALUES (501, 'C1', '甲', 1), (502, 'C2', '乙', "
      "1)");
  window();
  const std::string msg =
      R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"7"},)"
      R"({"goods_id":502,"amount":2.5}]})";
  tillRunning = true;
  push(msg);
  EXPECT_EQ(c.scalarText("SELECT group_concat(amount) FROM goods WHERE goods_id IN (501, 502)"), "1.0,1.0");
  tillRunning = false;
  push(msg);
  EXPECT_EQ(c.scalarText("SELECT group_concat(amount) FROM goods WHERE goods_id IN (501, 502)"), "7.0,2.5");
}

struct BadPush {
  const char* name;
  const char* text;
};

class BackOfficeBadPushTest : public BackOfficePushTest, public ::testing::WithParamInterface<BadPush> {};

TEST_P(BackOfficeBadPushTest, NothingIsWritten) {
  auto& c = shop.conn();
  c.exec(
      "INSERT INTO goods (goods_id, barcode, name, amount) VALUES (501, 'C1', '甲', 1), (502, 'C2', '乙', "
      "1)");
  // Counts are taken before the window opens and compared after tasks and posted events have run.
  const int64_t members = count("SELECT count(*) FROM member");
  const int64_t goods = count("SELECT count(*) FROM goods");
  window();
  push(GetParam().text);
  WaitForTasks(5000);
  QCoreApplication::processEvents();
  EXPECT_EQ(count("SELECT count(*) FROM member"), members);
  EXPECT_EQ(count("SELECT count(*) FROM goods"), goods);
  EXPECT_EQ(c.scalarText("SELECT group_concat(amount) FROM goods WHERE goods_id IN (501, 502)"), "1.0,1.0");
}

// AnotherShop and NotJson never pass the parser; the rest reach the window. FractionalGoodsId
// shows that one bad row also drops the valid row before it.
INSTANTIATE_TEST_SUITE_P(
    Messages, BackOfficeBadPushTest,
    ::testing::Values(
        BadPush{"AnotherShop",
                R"({"shopid":"S99","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"7"}]})"},
        BadPush{"NotJson", "pc_check_goods S9"},
        BadPush{
            "FractionalGoodsId",
            R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"7"},{"goods_id":"1.5","amount":"1"}]})"},
        BadPush{"NegativeGoodsId",
                R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"-2","amount":"1"}]})"},
        BadPush{"NaNAmount",
                R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"NaN"}]})"},
        BadPush{"GoodsWithoutName",
                R"({"shopid":"S9","action":"app_goods_add","rows":{"barcode":"X","name":""}})"},
        BadPush{"GoodsRowsAnArray",
                R"({"shopid":"S9","action":"app_goods_add","rows":[{"barcode":"X","name":"a"}]})"},
        BadPush{"MemberWithoutCard", R"({"shopid":"S9","action":"pc_wx_member","new":"true","openid":"o"})"},
        BadPush{"AppGoodsForTheTill",
                R"({"shopid":"S9","action":"app_goods","rows":[{"goods_id":"501","amount":"1"}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame comes through the window's own push connection, so the test first waits for it to
// connect.
TEST_F(BackOfficePushTest, RealFramesFromThePushServer) {
  FakePush server;
  server.useAsPushServer();
  auto& c = shop.conn();
  c.exec("INSERT INTO goods (goods_id, barcode, name, amount) VALUES (601, 'P1', '丙', 1)");
  window();
  ASSERT_TRUE(server.waitForConnection(10000));
  server.sendToAll(QStringLiteral(
      R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"601","amount":"9"}]})"));
  ASSERT_TRUE(WaitFor([&] { return applied == 1; }));
  EXPECT_EQ(c.scalarText("SELECT amount FROM goods WHERE goods_id = 601"), "9");  // a REAL read as its text
}

// The shop id is read from to, shopid or shop_id. S99 is dropped, and so is a message whose ShopId
// names S2 although its to names S9. Two messages apply, and two drop lines are logged.
TEST_F(BackOfficePushTest, TheShopIdFromRealFrames) {
  FakePush server;
  server.useAsPushServer();
  auto& c = shop.conn();
  c.exec(
      "INSERT INTO goods (goods_id, barcode, name, amount) VALUES (601, 'P1', '丙', 1), (602, 'P2', '丁', "
      "1)");
  window();
  ASSERT_TRUE(server.waitForConnection(10000));
  LogCapture log(lcPush());
  server.sendToAll(
      QStringLiteral(R"({"to":"S9","action":"pc_check_goods","rows":[{"goods_id":"601","amount":"4"}]})"));
  server.sendToAll(QStringLiteral(
      R"({"shopid":"S99","action":"pc_check_goods","rows":[{"goods_id":"602","amount":"8"}]})"));
  // Our id as another member of another shop's message does not make it ours.
  server.sendToAll(QStringLiteral(
      R"({"ShopId":"S2","to":"S9","action":"pc_check_goods","rows":[{"goods_id":"601","amount":"6"}]})"));
  server.sendToAll(QStringLiteral(
      R"({"shop_id":"S9","action":"pc_check_goods","rows":[{"goods_id":"602","amount":"5"}]})"));
  ASSERT_TRUE(WaitFor([&] { return applied == 2; }));
  EXPECT_EQ(c.scalarText("SELECT group_concat(amount) FROM goods WHERE goods_id IN (601, 602)"), "4.0,5.0");
  // QStringList(2, line) is the same drop line twice.
  EXPECT_EQ(DropLines(log), QStringList(2, "push message dropped (action pc_check_goods): for another shop"));
}

// Each case is one push that is dropped with its own reason. A fresh LogCapture per case keeps one
// case's lines from the next.
TEST_F(BackOfficePushTest, EveryMessageThatComesToNothingSaysWhyInThePushLog) {
  auto& c = shop.conn();
  c.exec("INSERT INTO goods (goods_id, barcode, name, amount) VALUES (501, 'C1', '甲', 1)");
  c.exec("INSERT INTO member (card_id, name) VALUES ('WX5', '老会员')");
  const std::string members = c.scalarText("SELECT count(*) FROM member");
  window();
  struct Case {
    const char* name;
    std::string text;
    bool tillRunning;
    QString line;
  };
  const Case cases[] = {
      {"the till runs",
       R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"7"}]})", true,
       "push message dropped (action pc_check_goods): the till runs on this PC and handles it"},
      {"goods for the sale",
       R"({"shopid":"S9","action":"app_goods","rows":[{"goods_id":"501","amount":"1"}]})", false,
       "push message dropped (action app_goods): for the till's sale only"},
      {"a counted row refused",
       R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"501","amount":"x"}]})", false,
       "push message dropped (action pc_check_goods): a row refused; a count is taken whole"},
      {"malformed member", R"({"shopid":"S9","action":"pc_wx_member","card_id":" ","nickname":"小明"})",
       false, "push message dropped (action pc_wx_member): malformed member"},
      {"unknown action", R"({"shopid":"S9","action":"pc_reboot"})", false,
       "push message dropped (action pc_reboot): unknown action"},
      {"a card the shop has",
       R"({"shopid":"S9","action":"pc_wx_member","new":"false","card_id":"wx5","openid":"o"})", false,
       "push message dropped (action pc_wx_member): the card is in the shop already"},
      {"a barcode the shop has",
       R"({"shopid":"S9","action":"app_goods_add","rows":{"barcode":"C1","name":"新"}})", false,
       "push message dropped (action app_goods_add): a visible goods has its barcode already"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Set before the push, since the hook reads it when the message is handled.
    tillRunning = k.tillRunning;
    LogCapture log(lcPush());
    push(k.text);
    // The member's row is written after its (empty) picture task.
    ASSERT_TRUE(WaitFor([&] { return !DropLines(log).isEmpty(); }));
    // Waiting for tasks and posted events lets a late second drop line show up in the equality
    // check.
    WaitForTasks(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(DropLines(log), QStringList{k.line});
  }
  // After all cases, the goods amount, the member count and the single C1 row are unchanged.
  EXPECT_EQ(c.scalarText("SELECT amount FROM goods WHERE goods_id = 501"), "1");
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM member"), members);
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM goods WHERE barcode = 'C1'"), "1");
}

// The unknown goods_id is left out and logged, while the known row is still applied: unlike a
// refused row, a missing one does not drop the message. The log calls it row 1 though it is the
// first row, so rows are counted from 1.
TEST_F(BackOfficePushTest, ACountedRowTheShopDoesNotHaveSaysSo) {
  auto& c = shop.conn();
  c.exec("INSERT INTO goods (goods_id, barcode, name, amount) VALUES (501, 'C1', '甲', 1)");
  window();
  LogCapture log(lcPush());
  push(
      R"({"shopid":"S9","action":"pc_check_goods","rows":[{"goods_id":"777","amount":"2"},{"goods_id":"501","amount":"7"}]})");
  EXPECT_EQ(c.scalarText("SELECT amount FROM goods WHERE goods_id = 501"), "7");
  EXPECT_EQ(log.lines().filter("left out:"),
            QStringList{"push message (action pc_check_goods): row 1 left out: no such goods in the shop"});
}

}  // namespace
}  // namespace shop::test
