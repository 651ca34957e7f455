// The payment-mode dialog, the scan-payment wait and its question, each alone.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "cashier/settle/order_save.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "cashier/settle/pay_wait_dialog.h"
#include "cashier/settle/scan_pay.h"
#include "tests/support/core/fake_web_api.h"

namespace shop::till::test {
namespace {

// 银联支付 stays listed even with every switch off, and the switched-on entries keep one fixed order:
// WeChat pay, Alipay, 银联支付, WeChat transfer, Alipay transfer.
TEST(PayModeEntries, FollowTheServiceSwitchesInTheirOrder) {
  EXPECT_EQ(PayModeEntries({}), (std::vector<std::string>{"银联支付"}));
  ServiceSwitches all;
  all.wxPay = all.aliPay = all.wxTransfer = all.aliTransfer = true;
  EXPECT_EQ(PayModeEntries(all),
            (std::vector<std::string>{"微信支付", "支付宝支付", "银联支付", "微信转账", "支付宝转账"}));
  ServiceSwitches some;
  some.aliPay = some.wxTransfer = true;
  EXPECT_EQ(PayModeEntries(some), (std::vector<std::string>{"支付宝支付", "银联支付", "微信转账"}));
}

// With WeChat and Alipay on, the entries are 微信支付, 支付宝支付 and 银联支付, so two Right presses from the
// first row land on 银联支付. The first Return only presses the confirm button down and leaves the
// dialog open. A second Return on that button accepts it.
TEST(TFrmPayMode, ArrowsChooseEnterTwiceConfirmsEscapeCancels) {
  ServiceSwitches s;
  s.wxPay = s.aliPay = true;
  {
    TFrmPayMode d(s);
    d.show();
    auto* list = d.findChild<QListWidget*>("ListView1");
    ASSERT_NE(list, nullptr);
    // The icon is asked for at 64 pixels and must come back at 48.
    EXPECT_EQ(list->item(0)->icon().actualSize(QSize(64, 64)), QSize(48, 48));
    EXPECT_EQ(list->currentItem()->text(), "微信支付");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Return);
    auto* ok = d.findChild<QPushButton*>("confirmBtn");
    EXPECT_TRUE(ok->isDown());
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.answer().confirmed);
    EXPECT_EQ(d.answer().mode, "银联支付");
  }
  {
    TFrmPayMode d(s);
    d.show();
    // Escape leaves the answer unconfirmed with an empty mode, not the highlighted entry.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.answer().confirmed);
    EXPECT_EQ(d.answer().mode, "");
  }
  {
    TFrmPayMode d(s);
    d.show();
    d.findChild<QPushButton*>("cancelBtn")->click();
    EXPECT_FALSE(d.answer().confirmed);
  }
}

// OkBtn means keep waiting, while CancelBtn and Escape both mean give up.
TEST(TFrmSelectDialog, ContinueKeepsWaitingGiveUpAndEscapeDoNot) {
  TFrmSelectDialog a;
  a.findChild<QPushButton*>("OkBtn")->click();
  EXPECT_TRUE(a.keepWaiting());
  TFrmSelectDialog b;
  b.findChild<QPushButton*>("CancelBtn")->click();
  EXPECT_FALSE(b.keepWaiting());
  TFrmSelectDialog c;
  c.show();
  QTest::keyClick(&c, Qt::Key_Escape);
  EXPECT_FALSE(c.keepWaiting());
  EXPECT_EQ(c.windowTitle(), "支付失败");
}

// Polls go to the fake service at the WeChat query path every 20 ms, so any pause in polling shows
// within a few intervals.
struct WaitFixture : ::testing::Test {
  FakeWebApi api;
  const std::string path = QueryPath(kModeWeChatPay);
  int asked = 0;
  void SetUp() override { api.useAsApi(); }
  PayWaitOptions options(std::function<bool()> answer) {
    PayWaitOptions o;
    o.PayMode = kModeWeChatPay;
    o.TradeNo = "T1";
    o.pollIntervalMs = 20;
    o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::milliseconds(2000);
    // Each question is counted and then holds for 120 ms, about six poll intervals. It fails if a
    // request went out meanwhile, and its answer comes from the test.
    o.askKeepWaiting = [this, answer](QWidget*) {
      ++asked;
      // The timer stands still while the question is open.
      const std::size_t before = api.requestCount();
      QTest::qWait(120);
      EXPECT_EQ(api.requestCount(), before);
      return answer();
    };
    return o;
  }
};

// Only the not-paid reply raises the question, and the unreadable reply is passed over without
// asking. Each of the three polls carries the trade number T1.
TEST_F(WaitFixture, NotPaidThenKeepWaitingThenPaid) {
  api.addReply(path, {R"({"success":"false"})"});
  api.addReply(path, {"busy"});  // no answer: ignored, polling goes on
  api.addReply(path, {R"({"success":"true"})"});
  EXPECT_TRUE(RunPayWait(nullptr, options([] { return true; })));
  EXPECT_EQ(asked, 1);
  const auto polls = api.requestsTo(path);
  ASSERT_EQ(polls.size(), 3u);
  for (const auto& p : polls) EXPECT_EQ(p.body, R"({"order_id":"T1"})");
}

// Each row gets its own fake service, and its question skips the fixture's check, which watches
// the fixture's service instead. After a not-paid reply and giving up, exactly one more poll is
// made, and its reply alone decides; no reply counts as not paid.
TEST_F(WaitFixture, GivingUpMakesOneLastPollThatDecides) {
  struct Row {
    const char* name;
    const char* last;
    bool paid;
  } rows[] = {{"last_poll_paid", R"({"success":"true"})", true},
              {"last_poll_not_paid", R"({"success":"false"})", false},
              {"last_poll_no_answer", "", false}};
  for (const auto& r : rows) {
    FakeWebApi one;
    one.useAsApi();
    one.addReply(path, {R"({"success":"false"})"});
    one.addReply(path, {r.last});
    PayWaitOptions o = options([] { return false; });
    o.askKeepWaiting = [](QWidget*) { return false; };
    EXPECT_EQ(RunPayWait(nullptr, o), r.paid) << r.name;
    EXPECT_EQ(one.requestsTo(path).size(), 2u) << r.name;
  }
}

// The reply takes 250 ms while the timer fires every 20 ms, yet only one request goes out, so a
// tick during a pending poll sends nothing. The zero-delay check runs inside exec and proves the
// window is shown.
TEST_F(WaitFixture, OnePollInFlightAtATime) {
  api.setReply(path, {R"({"success":"true"})", 200, std::chrono::milliseconds(250)});
  TFrmPayWait w(options([] { return true; }));
  QTimer::singleShot(0, &w, [&] { EXPECT_TRUE(w.isVisible()); });
  w.exec();
  EXPECT_TRUE(w.paid());
  EXPECT_EQ(api.requestCount(), 1u);
  EXPECT_EQ(w.pollsSent(), 1);
}

// Escape at 50 ms, while the 300 ms reply is still pending, raises the question. Keeping on lets
// that reply arrive, and the wait ends paid.
TEST_F(WaitFixture, EscapeAsksAndKeepingOnWaitsForThePayment) {
  api.setReply(path, {R"({"success":"true"})", 200, std::chrono::milliseconds(300)});
  TFrmPayWait w(options([] { return true; }));
  QTimer::singleShot(50, &w, [&] {
    QTest::keyClick(&w, Qt::Key_Space);  // no other key does anything
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  w.exec();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w.paid());
}

TEST(TFrmPayWait, TheTextNamesThePayment) {
  for (const auto& [mode, text] : {std::pair{kModeWeChatPay, "微信支付正在进行,请顾客在微信上完成支付"},
                                   std::pair{kModeAlipay, "支付宝支付正在进行,请顾客在支付宝上完成支付"}}) {
    PayWaitOptions o;
    o.PayMode = mode;
    // A one-minute interval keeps any poll from starting before the labels are read.
    o.pollIntervalMs = 60000;
    TFrmPayWait w(o);
    EXPECT_EQ(w.findChild<QLabel*>("textLbl")->text(), QString::fromUtf8(text)) << mode;
    EXPECT_EQ(w.findChild<QLabel*>("waitedLbl")->text(), "已等待 0 秒");
  }
}

}  // namespace
}  // namespace shop::till::test
