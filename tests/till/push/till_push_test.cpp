// Pushed messages through the real push client into the till window: what is
// written, what reaches the sale, what is sent, and what waits while the till
// is busy.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "cashier/settle/settle_steps.h"
#include "cashier/till/sale_view.h"
#include "common/core/background.h"
#include "common/core/logging.h"
#include "common/core/net/push_client.h"
#include "common/ui/moneyedit.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/log_capture.h"
#include "tests/support/fake_push.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::FakePush;
using shop::test::kWater;
using shop::test::LogCapture;
using shop::test::Part;

// Keeps only the drop lines, so the other lines the push log receives do not disturb comparisons.
QStringList DropLines(const LogCapture& log) { return log.lines().filter("push message dropped"); }

// Encodes an 8x8 red image as real JPEG bytes, which the fake web API serves as a picture that
// downloads and decodes.
QByteArray Jpeg() {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG");
  return bytes;
}

// A settle step that runs a test's code while the settle is under way.
class DuringSettle : public SettleSteps {
 public:
  // WriteReceipt runs in the middle of a settle; onReceipt lets a test push messages at exactly
  // that point, while the till is busy.
  std::function<void()> onReceipt;
  void WriteReceipt(const SettleContext&) override {
    if (onReceipt) onReceipt();
  }
};

// Joins the sale window fixture to a fake push server and a fake web API. The constructor points
// the till at both, answers add_one_goods uploads with success and sets the shop id S1 that the
// test messages aim at.
struct PushTill : ::testing::Test, shop::test::SaleWindow {
  FakePush server;
  FakeWebApi api;
  std::shared_ptr<DuringSettle> steps = std::make_shared<DuringSettle>();
  // Created in openOnline, because the push client it watches exists only once the window is open.
  std::unique_ptr<QSignalSpy> arrived;

  PushTill() {
    server.useAsPushServer();
    api.useAsApi();
    api.setReply("/common/goods/add_one_goods", {R"({"success":"true"})"});
    shop.writeFile("output.txt", "x");  // not the first run: no help window
    conn().exec("UPDATE shop_info SET shopid='S1'");
  }
  TillWindowOptions options() {
    TillWindowOptions o = SaleWindow::options();
    o.onlineCheck = [] { return true; };
    // A zero greeting delay sends the greeting as soon as the line is up; settle.steps hooks
    // DuringSettle into every settle.
    o.greetingDelay = std::chrono::milliseconds(0);
    o.settle.steps = steps;
    o.settle.random = [] { return 0; };
    return o;
  }
  void openOnline(TillWindowOptions o) {
    SaleWindow::open(std::move(o));
    // The spy is attached before the connection wait, so no signal for a message sent later is
    // missed.
    arrived = std::make_unique<QSignalSpy>(&w->pushClient(), &PushClient::messageReceived);
    ASSERT_TRUE(server.waitForConnection(10000));
  }
  void openOnline() { openOnline(options()); }

  // Sends the messages and waits until the till has taken all of them in.
  void push(std::initializer_list<std::string> texts) {
    // Only texts that ParsePushMessage accepts for S1 raise a signal. For a batch of one text of
    // ours and one for S2, ours is 1 and the wait is for before + 2, the marker included.
    const int before = arrived->count();
    int ours = 0;
    for (const std::string& t : texts) {
      server.sendToAll(QString::fromStdString(t));
      if (ParsePushMessage(t, "S1")) ++ours;
    }
    // A last message of our own marks the end: the ones before it were handled.
    server.sendToAll(R"({"shopid":"S1","action":"pc_check_goods","rows":[]})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived->count() >= before + ours + 1; }, 5000));
    // A message waits for the picture of one before it: let every task end and hand back.
    for (int round = 0; round < 3; ++round) {
      // Each round waits for background tasks and then runs queued events, because the end of one
      // task can queue more work. The three rounds cover the chains these tests set off.
      ASSERT_TRUE(WaitForTasks(5000));
      QCoreApplication::processEvents();
    }
  }
  std::string members() {
    // Gives the members of openid o1 as card/BMP or card/NULL, separated by spaces, so one string
    // shows both which cards were written and whether a picture was stored. The tests expect an
    // empty string when there are no rows.
    return conn().scalarText(
        "SELECT group_concat(card_id||'/'||CASE WHEN wxheadpic IS NULL THEN 'NULL' ELSE 'BMP' END, ' ') "
        "FROM member WHERE openid='o1'");
  }
  QString cardBox() { return Part<QLineEdit>(*w, "cardNoEdit")->text(); }
  QString quantity(int row) { return cell(row, kColQuantity); }
};

// Builds a pc_wx_member message for openid o1. isNew goes in as a string, so a case can pass "" as
// well as "true" or "false".
std::string MemberMsg(const char* isNew, const char* card, const std::string& pic = "") {
  return std::string(R"({"shopid":"S1","action":"pc_wx_member","new":")") + isNew + R"(","card_id":")" +
         card + R"(","openid":"o1","nickname":"小明","headimgurl":")" + pic + "\"}";
}
// rows is spliced in as raw JSON, so a test can pass an array, an object or a malformed value.
std::string GoodsMsg(const std::string& rows) {
  return R"({"shopid":"S1","action":"app_goods","rows":)" + rows + "}";
}

TEST_F(PushTill, WeChatMemberNewAndCardPresence) {
  api.setReply("/pic/good.jpg", {Jpeg().toStdString(), 200, {}, false, "image/jpeg"});
  api.setReply("/pic/bad.jpg", {"not a picture", 200, {}, false, "image/jpeg"});
  const std::string good = api.url("/pic/good.jpg"), bad = api.url("/pic/bad.jpg"),
                    gone = api.url("/pic/none.jpg");
  struct Case {
    const char* name;
    const char* isNew;
    const char* existing;  // card already in the shop, or null
    const char* card;
    std::string pic;
    std::string rows;  // members of openid o1 afterwards
    QString box;       // the card box afterwards
  };
  // A new card is written, and its picture kept only if it downloads and decodes. An existing
  // card, even in other letter case, stops a new-card message. A shown card ("false" or "") goes
  // into the box and writes a member only when the card is absent.
  const Case cases[] = {
      {"new card, good picture", "true", nullptr, "W1", good, "W1/BMP", ""},
      {"new card, no picture", "true", nullptr, "W1", "", "W1/NULL", ""},
      {"new card, failing picture", "true", nullptr, "W1", gone, "W1/NULL", ""},
      {"new card, unreadable picture", "true", nullptr, "W1", bad, "W1/NULL", ""},
      {"new but the card exists", "true", "W1", "W1", "", "", ""},
      {"new but the card exists in another case", "true", "w1", "W1", "", "", ""},
      {"shown card absent", "false", nullptr, "W1", "", "W1/NULL", "W1"},
      {"shown card present", "false", "W1", "W1", "", "", "W1"},
      {"shown card present in another case", "", "w1", "W1", good, "", "W1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SQLite's LIKE ignores ASCII letter case, so this clears both W1 and w1 left by earlier
    // cases.
    conn().exec("DELETE FROM member WHERE card_id LIKE 'w%'");
    if (c.existing) conn().exec("INSERT INTO member (card_id) VALUES (?)", c.existing);
    // The window opens once, after the first case's setup, and the later cases reuse it.
    if (!w) openOnline();
    Part<QLineEdit>(*w, "cardNoEdit")->clear();
    push({MemberMsg(c.isNew, c.card, c.pic)});
    EXPECT_EQ(members(), c.rows);
    EXPECT_EQ(cardBox(), c.box);
  }
}

TEST_F(PushTill, ShownCardWaitsForAnOpenDialogAndLeavesATypedCardAlone) {
  openOnline();
  QDialog dialog(w.get());
  dialog.setModal(true);
  dialog.show();
  push({MemberMsg("false", "W7")});
  EXPECT_EQ(members(), "W7/NULL");  // written at once
  EXPECT_EQ(cardBox(), "");         // the box waits for the dialog
  dialog.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return cardBox() == "W7"; }, 5000));

  // A card typed by hand stays in the box; a later shown card must not overwrite it.
  Part<QLineEdit>(*w, "cardNoEdit")->setText("123");
  push({MemberMsg("false", "W8")});
  EXPECT_EQ(cardBox(), "123");
}

TEST_F(PushTill, ShownCardWaitsForTheCardDialog) {
  TillWindowOptions o = options();
  QString boxWhileOpen = "<not asked>";
  // The card dialog hook pushes a shown-card message while the dialog counts as open and records
  // the box at that moment. The box must stay empty until the dialog returns.
  o.cardDialog = [&](QWidget*, CardDialogContext, const CardDialogInput&) {
    const int before = arrived->count();
    server.sendToAll(QString::fromStdString(MemberMsg("false", "W9")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived->count() > before; }, 5000));
    QCoreApplication::processEvents();
    boxWhileOpen = cardBox();
    return CardDialogOutcome{};  // closed without a card
  };
  openOnline(std::move(o));
  // F8 opens the card dialog, which this test has replaced with the hook above.
  press(Qt::Key_F8);
  EXPECT_EQ(boxWhileOpen, "");
  EXPECT_EQ(members(), "W9/NULL");
  EXPECT_TRUE(QTest::qWaitFor([&] { return cardBox() == "W9"; }, 5000));
}

TEST_F(PushTill, GoodsIntoTheSale) {
  // Goods 2 hidden and goods 3 priced 0 set up the rows below: a hidden goods is still added, and
  // a zero price asks for nothing.
  conn().exec("UPDATE goods SET hide=-1 WHERE goods_id=2");
  conn().exec("UPDATE goods SET price=0 WHERE goods_id=3");
  openOnline();
  push({GoodsMsg(R"([{"goods_id":"1","amount":"3"},{"goods_id":"1","amount":"1"}])")});
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(quantity(0), "1");  // the second row set the quantity again
  EXPECT_EQ(w->status1Text(), "商品" + QString(kWater) + "库存:120");
  EXPECT_TRUE(Part<QPushButton>(*w, "printBtn")->isEnabled());
  EXPECT_EQ(Part<QLineEdit>(*w, "realmoneyEdit")->text(), "2.00");

  // Rows in order: hidden goods 2 is added; 1.5 is skipped as not a whole number; an amount of 1
  // given as a JSON number is accepted; unknown goods 999 and quantity 0 are skipped. That leaves
  // 3 rows.
  push({GoodsMsg(
      R"([{"goods_id":"2","amount":"2"},{"goods_id":"1","amount":"1.5"},{"goods_id":"3","amount":1},)"
      R"({"goods_id":"999","amount":1},{"goods_id":"4","amount":0}])")});
  ASSERT_EQ(rows(), 3);
  EXPECT_EQ(cell(1, kColGoodsId), "2");  // a hidden goods all the same
  EXPECT_EQ(quantity(1), "2");
  EXPECT_EQ(quantity(0), "1");  // 1.5 was skipped
  EXPECT_EQ(cell(2, kColSubtotal), "0.00");
  EXPECT_EQ(priceAsked, 0);
  EXPECT_EQ(Part<QTableWidget>(*w, "ListView")->currentRow(), 2);
  EXPECT_EQ(Part<QLineEdit>(*w, "barcodeinputEdit")->text(), "");
  EXPECT_EQ(prompter.count(), 0);

  // Rows given as an object, an amount of true, and a message for S2 all leave the sale as it was.
  push({GoodsMsg(R"({"goods_id":"1","amount":"1"})"), GoodsMsg(R"([{"goods_id":"1","amount":true}])"),
        R"({"shopid":"S2","action":"app_goods","rows":[{"goods_id":"1","amount":"5"}]})"});
  EXPECT_EQ(quantity(0), "1");
}

TEST_F(PushTill, GoodsPushedDuringASettleLandAfterItInOrder) {
  openOnline();
  steps->onReceipt = [&] {
    const int before = arrived->count();
    server.sendToAll(QString::fromStdString(GoodsMsg(R"([{"goods_id":"2","amount":"1"}])")));
    server.sendToAll(QString::fromStdString(GoodsMsg(R"([{"goods_id":"1","amount":"4"}])")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived->count() >= before + 2; }, 5000));
    // Both messages have arrived, yet the rows of the sale being settled do not change: the
    // messages are held.
    EXPECT_EQ(rows(), 1);  // the sale being settled is not touched
  };
  scan(kWater);
  auto* cashBox = Part<ui::MoneyEdit>(*w, "receivemoneyEdit");
  cashBox->setFocus();
  cashBox->setText("2");
  QTest::keyClick(cashBox, Qt::Key_Return);
  w->printBtnClick();
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
  // After the settle the held messages land on the new, empty sale in the order they arrived:
  // goods 2, then goods 1 with quantity 4.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 2; }, 5000));
  EXPECT_EQ(cell(0, kColGoodsId), "2");
  EXPECT_EQ(cell(1, kColGoodsId), "1");
  EXPECT_EQ(quantity(1), "4");
}

TEST_F(PushTill, NewGoodsStoredAndSentWhenOnline) {
  openOnline();
  push({R"({"shopid":"S1","action":"app_goods_add","rows":{"barcode":"A1","name":"梨","price":"abc",)"
        R"("price2":"2","amount":"10","goods_no":"N1","guige":"1kg"}})"});
  // The price "abc" is stored as 0.0 and price2 "2" as 2.0; the pushed goods is stored with
  // ifaddup 0 and ifdis -1.
  EXPECT_EQ(conn().scalarText("SELECT name||'/'||price||'/'||price2||'/'||ifaddup||'/'||ifdis FROM goods "
                              "WHERE barcode='A1'"),
            "梨/0.0/2.0/0/-1");
  ASSERT_TRUE(api.waitForRequests(1, std::chrono::seconds(5)));
  // The upload reaches the API through a background request, so the test waits for it. The body
  // must carry the shop id and the goods_id the local insert produced.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !api.requestsTo("/common/goods/add_one_goods").empty(); }, 5000));
  const auto sent = ApiJson::parse(api.requestsTo("/common/goods/add_one_goods").front().body);
  EXPECT_EQ(sent["shopid"], "S1");
  EXPECT_EQ(sent["barcode"], "A1");
  EXPECT_EQ(sent["ifaddup"], "0");
  EXPECT_EQ(sent["price"], "0");
  EXPECT_EQ(sent["goods_id"], conn().scalarText("SELECT goods_id FROM goods WHERE barcode='A1'"));

  // The same barcode again, and one without a name: nothing more.
  push({R"({"shopid":"S1","action":"app_goods_add","rows":{"barcode":"A1","name":"梨2"}})",
        R"({"shopid":"S1","action":"app_goods_add","rows":{"barcode":"A2","name":""}})"});
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM goods WHERE barcode IN ('A1','A2')"), "1");
}

TEST_F(PushTill, StockCountAllOrNothing) {
  openOnline();
  push({R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"},)"
        R"({"goods_id":"2","amount":"x"}]})"});
  EXPECT_EQ(conn().scalarText("SELECT group_concat(amount, ' ') FROM goods WHERE goods_id IN (1, 2)"),
            "120.0 80.0");
  push({R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"},)"
        R"({"goods_id":2,"amount":3.5}]})"});
  EXPECT_EQ(conn().scalarText("SELECT group_concat(amount, ' ') FROM goods WHERE goods_id IN (1, 2)"),
            "7.0 3.5");
}

TEST_F(PushTill, AFailedWriteSaysSoInTheStatusLine) {
  openOnline();
  // The trigger makes every update of goods fail, which forces the failed-write path; the status
  // line reports it and no prompt is shown.
  conn().execScript("CREATE TRIGGER no_stock BEFORE UPDATE ON goods BEGIN SELECT RAISE(ABORT, 'x'); END");
  push({R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"}]})"});
  EXPECT_EQ(w->status1Text(), "推送处理失败");
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(PushTill, TheShopIdInAnyMemberIsOurs) {
  openOnline();
  // shop_id and to both count as ours, but S12 does not. So goods 1 takes the stock 7, not 9, and
  // the sale gets quantity 2.
  push({R"({"shop_id":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"}]})",
        R"({"to":"S1","action":"app_goods","rows":[{"goods_id":"1","amount":"2"}]})",
        R"({"shopid":"S12","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"9"}]})"});
  EXPECT_EQ(conn().scalarText("SELECT amount FROM goods WHERE goods_id = 1"), "7");
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(quantity(0), "2");
}

TEST_F(PushTill, EveryMessageThatComesToNothingSaysWhyInThePushLog) {
  // W5 is inserted first so that the new-card case below finds it and is refused.
  conn().exec("INSERT INTO member (card_id) VALUES ('W5')");
  openOnline();
  struct Case {
    const char* name;
    std::string text;
    QString line;
  };
  const Case cases[] = {
      {"another shop", R"({"shopid":"S2","action":"pc_check_goods","rows":[]})",
       "push message dropped (action pc_check_goods): for another shop"},
      {"no shop id", R"({"action":"app_goods","rows":[{"goods_id":"1","amount":"1"}]})",
       "push message dropped (action app_goods): no member carries this shop's id"},
      {"malformed", R"({"shopid":"S1","action":"pc_wx_member","card_id":"","nickname":"小明"})",
       "push message dropped (action pc_wx_member): malformed member"},
      {"unknown action", R"({"shopid":"S1","action":"pc_reboot"})",
       "push message dropped (action pc_reboot): unknown action"},
      {"a counted row refused",
       R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"},{"goods_id":"2"}]})",
       "push message dropped (action pc_check_goods): a row refused; a count is taken whole"},
      {"every goods row refused",
       GoodsMsg(R"([{"goods_id":"0","amount":"1"},{"goods_id":"1","amount":"1.5"}])"),
       "push message dropped (action app_goods): every row refused"},
      {"goods the shop does not have", GoodsMsg(R"([{"goods_id":"999","amount":"1"}])"),
       "push message dropped (action app_goods): none of its goods is in the shop"},
      {"a barcode the shop has",
       std::string(R"({"shopid":"S1","action":"app_goods_add","rows":{"barcode":")") + kWater +
           R"(","name":"水"}})",
       "push message dropped (action app_goods_add): a visible goods has its barcode already"},
      {"a new card the shop has", MemberMsg("true", "W5"),
       "push message dropped (action pc_wx_member): the card is in the shop already"},
      {"not JSON", "S1 pc_check_goods", "push message dropped (without an action): not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(lcPush());
    push({c.text});
    EXPECT_EQ(DropLines(log), QStringList{c.line});
  }
  // Whatever the reason for a drop, no case added to the sale, changed the stock of goods 1 or
  // raised a prompt.
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(conn().scalarText("SELECT amount FROM goods WHERE goods_id = 1"), "120");
  EXPECT_EQ(prompter.count(), 0);
}

// A taken message's rows that were left out each leave one line: where the
// row stood and why, never its values.
TEST_F(PushTill, EveryRowLeftOutOfATakenMessageSaysWhyInThePushLog) {
  openOnline();
  LogCapture log(lcPush());
  push(
      {GoodsMsg(
           R"([{"goods_id":"1","amount":"2"},{"goods_id":"1","amount":"1.5"},{"goods_id":"999","amount":"1"}])"),
       R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"},{"goods_id":"998","amount":"3"}]})"});
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(quantity(0), "2");
  EXPECT_EQ(conn().scalarText("SELECT amount FROM goods WHERE goods_id = 1"), "7");
  // Row positions count from 1 within each message, so the second row of either message is row 2.
  const QStringList refused = log.lines().filter("left out:");
  EXPECT_EQ(
      refused,
      (QStringList{"push message (action app_goods): row 2 left out: quantity not a whole number above 0",
                   "push message (action app_goods): row 3 left out: no such goods in the shop",
                   "push message (action pc_check_goods): row 2 left out: no such goods in the shop"}));
  // The unknown ids 999 and 998 must appear in no captured line, because row values are never
  // logged.
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains("999") || line.contains("998")) << line.toStdString();
}

TEST_F(PushTill, AHeldChangeThatNeverLandsSaysWhy) {
  // The card is in the shop: typing its number in is all the message does.
  conn().exec("INSERT INTO member (card_id) VALUES ('W7')");
  openOnline();
  // The dialog has the window as its parent and stays alive until the window is reset at the end
  // of the test.
  auto* dialog = new QDialog(w.get());
  dialog->setModal(true);
  dialog->show();
  LogCapture log(lcPush());
  push({MemberMsg("false", "W7")});
  EXPECT_TRUE(DropLines(log).isEmpty());  // held, not dropped yet
  // Text typed into the box while the message is held makes the held shown-card message fail once
  // the dialog closes.
  Part<QLineEdit>(*w, "cardNoEdit")->setText("123");
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !DropLines(log).isEmpty(); }, 5000));
  EXPECT_EQ(DropLines(log),
            QStringList{"push message dropped (action pc_wx_member): held while the till was busy, "
                        "then card number not typed in: the card box is in use"});
  EXPECT_EQ(cardBox(), "123");

  // Goods for the sale still held when the till closes.
  log.clear();
  dialog->show();
  push({GoodsMsg(R"([{"goods_id":"1","amount":"2"}])")});
  EXPECT_TRUE(DropLines(log).isEmpty());
  // Destroying the till while the goods message is still held must report that message as dropped,
  // with the till closing as the reason.
  w.reset();
  EXPECT_EQ(DropLines(log),
            QStringList{"push message dropped (action app_goods): held while the till was busy, "
                        "then the till closed"});
}

TEST_F(PushTill, AFailedWriteIsAWarningInThePushLog) {
  openOnline();
  conn().execScript("CREATE TRIGGER no_stock BEFORE UPDATE ON goods BEGIN SELECT RAISE(ABORT, 'x'); END");
  LogCapture log(lcPush());
  push({R"({"shopid":"S1","action":"pc_check_goods","rows":[{"goods_id":"1","amount":"7"}]})"});
  std::vector<LogCapture::Line> entries;
  // Only lines starting with "push message" count. The single one must be at warning level, unlike
  // drops for bad input, which the client test expects at info level.
  for (const auto& e : log.entries())
    if (e.text.startsWith("push message")) entries.push_back(e);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, QtWarningMsg);
  EXPECT_TRUE(
      entries[0].text.startsWith("push message dropped (action pc_check_goods): stock count not stored: "))
      << entries[0].text.toStdString();
}

}  // namespace
}  // namespace shop::till::test
