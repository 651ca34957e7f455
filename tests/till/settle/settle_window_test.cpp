// Settling in the till window: cash, bank card, stored value and scanned
// payments, the steps after the save, errors that keep the sale, one settle
// at a time, and the resend at start.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include "cashier/settle/order_upload.h"
#include "cashier/settle/pay_wait_dialog.h"
#include "cashier/settle/settle_steps.h"
#include "common/core/db/connection.h"
#include "common/core/net/request_form.h"
#include "common/ui/busy_save.h"
#include "common/ui/moneyedit.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;

// Also keeps the saved order number from the context, and can run a hook from the receipt step,
// which puts work on the window while the settle is still under way.
class RecordingSteps : public SettleSteps {
 public:
  std::vector<std::string> calls;
  std::string orderNo;
  bool throwOnPrint = false;
  std::function<void()> onReceipt;
  void WriteReceipt(const SettleContext& c) override {
    calls.push_back("receipt");
    orderNo = c.saved.orderNo;
    // The hook runs inside the settle, after the save and before the remaining steps.
    if (onReceipt) onReceipt();
  }
  void MakeReceiptPictures(const SettleContext&) override { calls.push_back("pictures"); }
  void PrintReceipt(const SettleContext&) override {
    calls.push_back("print");
    if (throwOnPrint) throw std::runtime_error("打印机未连接");
  }
  void MemberNotice(const SettleContext&) override { calls.push_back("member"); }
  void WeChatOrderNotice(const SettleContext&) override { calls.push_back("wxorder"); }
  void SmsNotices(const SettleContext&) override { calls.push_back("sms"); }
};

// Opens the real till window, with the steps, the mode dialog and the pay wait replaced by the
// recorders below.
struct Settle : ::testing::Test, shop::test::SaleWindow {
  FakeWebApi api;
  std::shared_ptr<RecordingSteps> steps = std::make_shared<RecordingSteps>();
  std::string chosenMode = kModeBankCard;
  int modeAsked = 0;
  // Called in place of the pay wait window: true ends the wait paid, false ends it given up.
  std::function<bool()> duringWait = [] { return true; };

  Settle() {
    api.useAsApi();
    shop.writeFile("output.txt", "x");  // not the first run: no help window
  }
  TillWindowOptions options() {
    TillWindowOptions o = SaleWindow::options();
    o.settle.steps = steps;
    // Every time the window asks for a mode, the dialog is counted and answers OK with chosenMode.
    o.settle.payModeDialog = [this](QWidget*, const ServiceSwitches&) {
      ++modeAsked;
      return PayModeAnswer{true, chosenMode};
    };
    o.settle.payWait = [this](QWidget*, PayWaitOptions) { return duringWait(); };
    o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::milliseconds(500);
    // The random draw is fixed at 0.
    o.settle.random = [] { return 0; };
    return o;
  }
  TmainForm& open() { return SaleWindow::open(options()); }

  // Finds the window's money box by its object name.
  ui::MoneyEdit* box(const char* name) { return Part<ui::MoneyEdit>(*w, name); }
  QString text(const char* name) { return Part<QLineEdit>(*w, name)->text(); }
  QString label(const char* name) { return Part<QLabel>(*w, name)->text(); }
  // Cash typed and Enter in the cash box.
  void cash(const QString& amount) {
    // As a cashier would: focus the cash box, type, then press Enter. An amount that covers the
    // due moves focus to the settle button, and one that falls short empties the box with a
    // prompt.
    auto* b = box("receivemoneyEdit");
    b->setFocus();
    b->setText(amount);
    QTest::keyClick(b, Qt::Key_Return);
  }
  // The other-means box entered (the mode dialog answers chosenMode), then cash.
  void other(const QString& cashAmount) {
    // Focus with Tab as the reason, as a cashier tabbing in; this fills the box with the amount
    // due and brings up the mode dialog.
    box("yinlianEdit")->setFocus(Qt::TabFocusReason);
    cash(cashAmount);
  }
  std::string orders() {
    return conn().scalarText(
        "SELECT group_concat(total_money||'/'||cash||'/'||yinlian||'/'||weixin||'/'||zhifb||'/'||"
        "wxtransfer||'/'||alitransfer, ' ') FROM orderlist");
  }
};

TEST_F(Settle, CashSaleSavesShowsTheNumberAndClears) {
  open();
  scan(kWater);
  scan(kTea);
  cash("10");
  // 10 paid for 2.00 water plus 3.50 tea (5.50) leaves 4.50 change.
  EXPECT_EQ(text("changeMoneyEdit"), "4.50");
  Part<QPushButton>(*w, "printBtn")->click();
  EXPECT_EQ(orders(), "5.5/5.5/0.0/0.0/0.0/0.0/0.0");
  const QString no = QString::fromStdString(conn().scalarText("SELECT order_id FROM orderlist"));
  EXPECT_EQ(label("liushuiLbl"), "小票流水号：" + no);
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(text("changeMoneyEdit"), "4.50");  // the change stays on show
  EXPECT_EQ(text("receivemoneyEdit"), "");
  EXPECT_EQ(steps->calls,
            (std::vector<std::string>{"receipt", "pictures", "print", "member", "wxorder", "sms"}));
  // The receipt step saw the same order number that was saved.
  EXPECT_EQ(steps->orderNo, no.toStdString());
}

TEST_F(Settle, EnterOnTheSettleButtonSettles) {
  open();
  scan(kTea);
  cash("5");
  auto* button = Part<QPushButton>(*w, "printBtn");
  // Enter in the cash box with enough money moved focus here, so a second Enter settles the sale.
  ASSERT_TRUE(button->hasFocus());
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(orders(), "3.5/3.5/0.0/0.0/0.0/0.0/0.0");
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
}

TEST_F(Settle, BankCardPartGoesToItsColumn) {
  open();
  scan(kWater);
  scan(kTea);
  other("");  // no cash: the other means takes the amount due
  EXPECT_EQ(label("Label14"), "银联支付");
  EXPECT_EQ(text("yinlianEdit"), "5.50");
  w->printBtnClick();
  EXPECT_EQ(orders(), "5.5/0.0/5.5/0.0/0.0/0.0/0.0");
}

TEST_F(Settle, NotEnoughPaidIsRefused) {
  open();
  scan(kTea);
  // 1 for the 3.50 tea falls short: a prompt appears, the box is emptied, and the settle that
  // follows saves nothing.
  cash("1");
  EXPECT_EQ(prompter.lastText(), "金额不够，请确认是否是输入错误！");
  EXPECT_EQ(text("receivemoneyEdit"), "");
  w->printBtnClick();
  EXPECT_EQ(orders(), "");
}

TEST_F(Settle, AnOtherAmountWithoutModeAsksForOne) {
  open();
  scan(kTea);
  // The amount is set without entering the box, so no mode was chosen and the settle has to ask.
  box("yinlianEdit")->setText("3.50");
  box("receivemoneyEdit")->setText("0");
  w->printBtnClick();
  EXPECT_EQ(modeAsked, 1);
  EXPECT_EQ(orders(), "3.5/0.0/3.5/0.0/0.0/0.0/0.0");
}

TEST_F(Settle, WithoutPrintingNothingIsPrintedAndTheSettingStays) {
  open();
  const bool before = w->terminal().dayin;
  scan(kWater);
  cash("2");
  // The key that settles without printing: every step but print runs.
  w->jiesuanBtnClick();
  EXPECT_EQ(steps->calls, (std::vector<std::string>{"receipt", "pictures", "member", "wxorder", "sms"}));
  EXPECT_EQ(w->terminal().dayin, before);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(Settle, AFailingPrintStillSavesOnceAndClears) {
  // The print step throws, yet the order is saved once, the sale is cleared and sms still runs.
  steps->throwOnPrint = true;
  open();
  scan(kWater);
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(steps->calls.back(), "sms");
  // Nothing is left to settle, so no second order appears.
  w->printBtnClick();  // nothing left to settle
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(Settle, ASaveErrorKeepsTheSaleAndRunsNoStep) {
  open();
  conn().execScript(
      "CREATE TRIGGER no_orders BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'disk'); END");
  scan(kWater);
  cash("2");
  w->jiesuanBtnClick();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(prompter.lastText(), "订单未保存：数据库操作失败，请重试");
  EXPECT_EQ(rows(), 1);
  EXPECT_TRUE(steps->calls.empty());
  EXPECT_TRUE(Part<QPushButton>(*w, "printBtn")->isEnabled());
}

// Another program holds the file while the sale is saved: the save waits its
// turn with the window live, the status line saying why, and goes through.
TEST_F(Settle, ASaveThatWaitsForTheFileSaysSoAndGoesThrough) {
  open();
  scan(kWater);
  cash("2");
  auto other = shop.openConnection();
  // Another connection opens its own transaction and writes in it, so the file is held until that
  // transaction commits.
  auto held = std::make_unique<db::Transaction>(*other);
  other->exec("UPDATE goods SET amount = amount WHERE goods_id = 1");
  QString seen;
  QTimer watch;
  // Fires only while the window lets events in; once the status line shows the busy-waiting text,
  // the timer records it and commits, which frees the file for the next try.
  watch.setInterval(1);
  // Runs only while the window lets events in, as it does between tries.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!held || w->status1Text() != ui::kDatabaseBusyWaiting) return;
    seen = w->status1Text();
    held->commit();
    held.reset();
  });
  watch.start();
  // The save waits inside this call until the timer has let the other transaction go.
  w->jiesuanBtnClick();
  watch.stop();
  EXPECT_EQ(seen, ui::kDatabaseBusyWaiting);
  // An empty holder proves the timer acted during the save.
  EXPECT_FALSE(held);
  // Waiting for the file produced no error box; the save simply went through late.
  EXPECT_EQ(prompter.count(ui::BoxKind::Error), 0);
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
}

TEST_F(Settle, ALargeAmountDoesNotWidenTheWindow) {
  open();
  w->resize(1024, 700);
  QApplication::processEvents();
  const int width = w->width();
  scan(shop::test::kChoc);
  // The quantity answer queued for the F7 key: 99999 × 12.80 gives 1279987.20.
  quantityAnswers.push_back(CheckQuantityText("99999"));
  press(Qt::Key_F7);
  QApplication::processEvents();
  EXPECT_EQ(text("realmoneyEdit"), "1279987.20");
  EXPECT_EQ(w->width(), width);
  // The full amount stays readable in the total label's tool tip, while the window keeps its
  // width.
  EXPECT_TRUE(Part<QLabel>(*w, "totalMoneyLbl")->toolTip().endsWith("1279987.20"));
}

// ---- scan payments ----

struct ScanSettle : Settle {
  // Every settle here chooses WeChat pay in the mode dialog.
  ScanSettle() { chosenMode = kModeWeChatPay; }
  std::size_t scans() { return api.requestsTo("/pay/wx/scan").size(); }
};

TEST_F(ScanSettle, PaidAtOnce) {
  api.setReply("/pay/wx/scan", {R"({"success":"true","out_trade_no":"T9"})"});
  // Queued for the code box; the spaces do not reach the request.
  prompter.answerInput(" 134567890123456789 ");
  open();
  scan(kWater);
  scan(kTea);
  other("");
  w->printBtnClick();
  ASSERT_EQ(scans(), 1u);
  const auto body = ApiJson::parse(api.requestsTo("/pay/wx/scan")[0].body);
  EXPECT_EQ(body["price"], "550");
  EXPECT_EQ(body["auth_code"], "134567890123456789");
  EXPECT_EQ(orders(), "5.5/0.0/0.0/5.5/0.0/0.0/0.0");
}

// No input is queued, so the prompter cancels the code box.
TEST_F(ScanSettle, CancelledCodeFailsWithTheCashAdvice) {
  open();
  scan(kWater);
  other("");
  w->printBtnClick();  // the prompter cancels the code box
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(text("yinlianEdit"), "0");
  EXPECT_EQ(scans(), 0u);
  EXPECT_EQ(orders(), "");
}

TEST_F(ScanSettle, NeverSentFails) {
  prompter.answerInput("134567890123456789");
  const std::string closed = api.baseUrl();
  // The server is gone before the charge, so nothing is sent and the charge fails with the cash
  // advice.
  api.stop();
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
}

TEST_F(ScanSettle, SentWithoutAnswerIsInDoubtThenTheCashierDecides) {
  // The server never answers, so within the 500 ms timeouts the charge ends in doubt.
  api.setReply("/pay/wx/scan", FakeReply::Stall());
  prompter.answerInput("134567890123456789");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(prompter.lastText(), "支付结果未知，请在顾客手机上确认是否已付款");
  // In doubt is not a failure: there is no cash advice, and the other amount stays at 2.00.
  EXPECT_NE(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(text("yinlianEdit"), "2.00");
  EXPECT_EQ(orders(), "");

  // The customer's phone shows it paid: the next settle records it, no new charge.
  prompter.answerYes();
  // Answered yes: the settle records the pending charge without a new scan.
  w->printBtnClick();
  EXPECT_EQ(prompter.lastText(), "顾客是否已完成支付？");
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

// "否": the charge failed. The cash typed next is cash, never a payment
// code: no code box opens until the cashier settles with a scan mode again.
TEST_F(ScanSettle, NotPaidAfterTheDoubtFailsAndTheCashTypedNextIsNoCharge) {
  api.setReply("/pay/wx/scan", FakeReply::Stall());
  prompter.answerInput("134567890123456789");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  ASSERT_EQ(prompter.lastText(), "支付结果未知，请在顾客手机上确认是否已付款");

  // Answered no: the charge fails. The queued "20" must never be taken as a code, so the input
  // count stays at the one code box opened earlier.
  prompter.answerNo();
  prompter.answerInput("20");  // what the cashier would type into a code box opened now
  press(Qt::Key_PageDown);
  EXPECT_EQ(prompter.lastText(), "顾客是否已完成支付？");
  EXPECT_EQ(prompter.count(ui::BoxKind::Input), 1);
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(text("yinlianEdit"), "0");
  EXPECT_EQ(rows(), 1) << "the sale stays on screen";
  EXPECT_EQ(orders(), "");

  // After the failure, focus is in the cash box, so the cashier can type the cash straight away.
  EXPECT_EQ(QApplication::focusWidget(), box("receivemoneyEdit"));
  QTest::keyClicks(QApplication::focusWidget(), "20");
  press(Qt::Key_Return);
  press(Qt::Key_PageDown);
  // Still one input box and one charge: the cash was taken as cash.
  EXPECT_EQ(prompter.count(ui::BoxKind::Input), 1);
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
  scan(kTea);
  // Scanning adds a single row, so the saved sale had been cleared.
  EXPECT_EQ(rows(), 1);
}

// A code box answered with what is no payment code sends nothing.
TEST_F(ScanSettle, TextThatIsNoPaymentCodeIsNotSent) {
  // Each text is consumed by one of the three settles below: two digits, 15 digits, and 17 digits
  // followed by a letter.
  for (const char* typed : {"20", "123456789012345", "12345678901234567a"}) {
    prompter.answerInput(QString::fromLatin1(typed));
  }
  open();
  scan(kWater);
  // other("") runs again in each round because each failure set the other amount back to 0.
  for (int i = 0; i < 3; ++i) {
    other("");
    w->printBtnClick();
    EXPECT_EQ(prompter.lastText(), "付款码格式不对，未收款") << i;
    EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账") << i;
    EXPECT_EQ(text("yinlianEdit"), "0") << i;
  }
  EXPECT_EQ(scans(), 0u);
  EXPECT_EQ(orders(), "");
}

TEST_F(ScanSettle, MustConfirmThenPaidAfterTheWait) {
  // duringWait defaults to true, so the confirmed charge ends paid and is saved.
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  prompter.answerInput("134567890123456789");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, AbandonedTradeIsAskedBeforeANewCharge) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  api.setReply("/pay/wx/query_order", {R"({"success":"true"})"});
  // The wait is given up, so the settle fails with the cash advice.
  duringWait = [] { return false; };
  prompter.answerInput("134567890123456789");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
  // Settled again (say in cash): the trade turns out paid and is recorded.
  cash("2");
  // The settle asks about T1 first; it turns out paid and is recorded in weixin even though cash
  // was typed.
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(api.requestsTo("/pay/wx/query_order").size(), 1u);
  EXPECT_EQ(conn().scalarText("SELECT weixin FROM orderlist"), "2");
}

TEST_F(ScanSettle, AFailedSaveDoesNotChargeAgain) {
  // The charge succeeds at once, but the save then fails because of the trigger.
  api.setReply("/pay/wx/scan", {R"({"success":"true"})"});
  prompter.answerInput("134567890123456789");
  open();
  conn().execScript(
      "CREATE TRIGGER no_orders BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'disk'); END");
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(orders(), "");
  // The mode stays WeChat pay, and the paid charge is kept for the next try.
  EXPECT_EQ(label("Label14"), "微信支付");
  conn().execScript("DROP TRIGGER no_orders");
  // With the trigger dropped, this settle only saves: the request count stays at one.
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, ZeroOrATransferSendsNothing) {
  open();
  scan(kWater);
  other("");
  // The WeChat amount is set to 0 and 2 is paid in cash, so no charge is sent.
  box("yinlianEdit")->setText("0");
  cash("2");
  w->printBtnClick();
  // A transfer mode is recorded in wxtransfer and never sent.
  chosenMode = kModeWeChatTransfer;
  scan(kTea);
  other("");
  w->printBtnClick();
  EXPECT_EQ(api.requestCount(), 0u);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0 3.5/0.0/0.0/0.0/0.0/3.5/0.0");
}

TEST_F(ScanSettle, TwoSettlesDuringAWaitGiveOneRequestOneOrder) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  prompter.answerInput("134567890123456789");
  // Inside the wait, the cashier presses PageDown and the settle button; both must be turned away.
  duringWait = [this] {
    press(Qt::Key_PageDown);
    w->printBtnClick();
    return true;
  };
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  // One request and one order in spite of the three tries.
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(Settle, ChangesPushedDuringASettleWaitForItsEnd) {
  open();
  int ran = 0;
  int rowsWhenRun = -1;
  // The till is idle, so the work runs at once.
  w->RunWhenIdle([&] { ++ran; });
  EXPECT_EQ(ran, 1);  // idle: at once
  // Pushed from the receipt step, that is, during the settle; it must wait until the settle ends.
  steps->onReceipt = [&] {
    w->RunWhenIdle([&] {
      ++ran;
      rowsWhenRun = rows();
    });
  };
  scan(kWater);
  cash("2");
  w->printBtnClick();
  // Not yet run when the settle returns; it runs from the event loop afterwards.
  EXPECT_EQ(ran, 1);
  QTRY_COMPARE(ran, 2);
  EXPECT_EQ(rowsWhenRun, 0);  // after the sale was cleared
}

// ---- the window stays live while the network is asked ----

// Presses Escape once in the first window of that name to be up.
void EscapeIn(QObject* owner, const char* window) {
  // Polls every 10 ms; parented to owner, so it goes with the window if the named window never
  // comes up.
  auto* timer = new QTimer(owner);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, name = QString::fromLatin1(window)] {
    QWidget* m = QApplication::activeModalWidget();
    // Only the active modal window with that object name gets the key, and it gets it once.
    if (!m || m->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    QTest::keyClick(m, Qt::Key_Escape);
  });
  timer->start();
}

TEST_F(ScanSettle, TheWindowKeepsWorkingWhileTheChargeIsOut) {
  // The reply comes 300 ms late, within the 500 ms timeouts.
  api.setReply("/pay/wx/scan",
               {R"({"success":"true","out_trade_no":"T9"})", 200, std::chrono::milliseconds(300)});
  prompter.answerInput("134567890123456789");
  open();
  scan(kWater);
  other("");
  int ticks = 0;
  QString waitText;
  QTimer ticking;
  // Keeps ticking while the charge is out; at least five 10 ms ticks show that the event loop ran
  // throughout the wait, and the tick also reads the wait window's text.
  QObject::connect(&ticking, &QTimer::timeout, [&] {
    ++ticks;
    QWidget* m = QApplication::activeModalWidget();
    if (m && m->objectName() == "TNetWaitForm") waitText = Part<QLabel>(*m, "textLbl")->text();
  });
  ticking.start(10);
  w->printBtnClick();
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(waitText, "正在向微信发送收款请求，请稍候");
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, EscapeDuringTheChargeKeepsItInDoubtUntilTheLateReplyTells) {
  api.setReply("/pay/wx/scan",
               {R"({"success":"true","out_trade_no":"T9"})", 200, std::chrono::milliseconds(600)});
  prompter.answerInput("134567890123456789");
  TillWindowOptions o = options();
  // A 10 s timeout so the 600 ms reply is not cut off by the fixture's 500 ms.
  o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::seconds(10);
  SaleWindow::open(std::move(o));
  scan(kWater);
  other("");
  // Escape in the network wait window gives the charge up while the request is still out.
  EscapeIn(w.get(), "TNetWaitForm");
  w->printBtnClick();
  EXPECT_EQ(prompter.lastText(), "支付结果未知，请在顾客手机上确认是否已付款");
  EXPECT_EQ(orders(), "");
  // The reply comes after all: the charge stands, and the next settle only saves it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "微信支付成功，请再次结算"; }, 5000));
  // The late paid reply restores the WeChat mode on the label.
  EXPECT_EQ(label("Label14"), "微信支付");
  // This settle only saves; the charge request is not repeated.
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, EscapeDuringTheChargeWithoutAnyReplyLeavesItToTheCashier) {
  api.setReply("/pay/wx/scan", FakeReply::Stall());
  prompter.answerInput("134567890123456789");
  TillWindowOptions o = options();
  // The server never answers; Escape ends the wait, and no reply ever comes.
  o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::seconds(10);
  SaleWindow::open(std::move(o));
  scan(kWater);
  other("");
  EscapeIn(w.get(), "TNetWaitForm");
  w->printBtnClick();
  // In doubt, the 2.00 stays in the other box.
  EXPECT_EQ(text("yinlianEdit"), "2.00");
  // Not known to be paid: the cashier is asked, and a no fails the charge
  // and charges nothing anew; the sale is then taken another way.
  prompter.answerNo();
  cash("2");
  // This settle asks the paid question; the answer no fails the charge, and nothing is saved on
  // this click.
  w->printBtnClick();
  EXPECT_EQ(prompter.boxes().back().text, "顾客是否已完成支付？");
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
  // The click after that takes the sale in cash, with no new code box and no new charge.
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(prompter.count(ui::BoxKind::Input), 1);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, APaymentReportedAfterTheSaleWentOnIsToldToTheCashier) {
  api.setReply("/pay/wx/scan",
               {R"({"success":"true","out_trade_no":"T9"})", 200, std::chrono::milliseconds(800)});
  prompter.answerInput("134567890123456789");
  TillWindowOptions o = options();
  o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::seconds(10);
  SaleWindow::open(std::move(o));
  scan(kWater);
  other("");
  EscapeIn(w.get(), "TNetWaitForm");
  w->printBtnClick();
  prompter.answerNo();  // the customer's phone shows nothing yet: paid in cash
  cash("2");
  w->printBtnClick();  // the charge fails
  // The first click after the no failed the charge; this click saves the cash sale.
  w->printBtnClick();
  ASSERT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
  // The late paid reply can only warn about a possible double payment.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w->status1Text() == "微信支付结果迟到：顾客已付款，请核对是否重复收款"; }, 5000))
      << w->status1Text().toStdString();
  EXPECT_EQ(scans(), 1u);
}

// The real wait window, its question answered by the test.
struct ScanWait : ScanSettle {
  // How many query requests had been sent when the keep-waiting question came.
  std::vector<std::size_t> askedAfterPolls;  // polls sent when the question came
  bool keepWaiting = false;
  int intervalMs = 20;
  QString waitText, waitedText;
  TillWindowOptions options() {
    TillWindowOptions o = ScanSettle::options();
    o.settle.payWait = [this](QWidget* parent, PayWaitOptions wait) {
      // Sets the poll interval, and bounds the last poll after giving up to 200 ms.
      wait.pollIntervalMs = intervalMs;
      wait.lastPollMs = 200;
      // Records the poll count and the wait window's two labels, then answers with keepWaiting,
      // which is false by default and gives the wait up.
      wait.askKeepWaiting = [this](QWidget* d) {
        askedAfterPolls.push_back(api.requestsTo(query()).size());
        waitText = Part<QLabel>(*d, "textLbl")->text();
        waitedText = Part<QLabel>(*d, "waitedLbl")->text();
        return keepWaiting;
      };
      // The real wait window runs, with the question answered by this test.
      return RunPayWait(parent, wait);
    };
    return o;
  }
  std::string query() const { return "/pay/wx/query_order"; }
};

TEST_F(ScanWait, ThreeSilentPollsBringTheQuestionAndTheNextSettleAsksTheServerFirst) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  // The network goes after "非免密": no poll gets a readable reply, the last one neither.
  for (int i = 0; i < 4; ++i) api.addReply(query(), {"", 502});
  // Four 502 replies are queued ahead of this success: three polls bring the question, the fourth
  // is the last poll after giving up, and the next settle's query is the fifth and gets the
  // success.
  api.addReply(query(), {R"({"success":"true"})"});
  prompter.answerInput("134567890123456789");
  SaleWindow::open(options());
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(askedAfterPolls, (std::vector<std::size_t>{3}));
  EXPECT_EQ(waitText, "微信支付正在进行,请顾客在微信上完成支付");
  EXPECT_TRUE(waitedText.startsWith("已等待 ")) << waitedText.toStdString();
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
  // Settled again: the trade is asked first, turns out paid, and is recorded.
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  // Five queries in all, and still only one charge.
  EXPECT_EQ(api.requestsTo(query()).size(), 5u);
  EXPECT_EQ(conn().scalarText("SELECT weixin FROM orderlist"), "2");
}

TEST_F(ScanWait, TheServerGoneAfterConfirmAsksAndTheNextSettleChargesNothingNew) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  prompter.answerInput("134567890123456789");
  TillWindowOptions o = options();
  const auto wait = o.settle.payWait;
  // Wraps the wait so that the server stops just as the wait begins.
  o.settle.payWait = [this, wait](QWidget* parent, PayWaitOptions w) {
    api.stop();  // the connection is gone from here on
    return wait(parent, std::move(w));
  };
  SaleWindow::open(std::move(o));
  scan(kWater);
  other("");
  w->printBtnClick();
  // With no replies coming, the question came once, and giving up failed the charge.
  EXPECT_EQ(askedAfterPolls.size(), 1u);
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  // Still no server: the cashier is asked, the charge fails, and the sale
  // is taken in cash at the next settle.
  prompter.answerNo();
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(prompter.boxes().back().text, "顾客是否已完成支付？");
  EXPECT_EQ(orders(), "");
  // The click after the no saves the cash sale, and the charge count stays at one.
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(ScanWait, EscapeBringsTheQuestionAtOnce) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  api.setReply(query(), FakeReply::Stall());
  intervalMs = 60000;  // no poll of its own before the key
  prompter.answerInput("134567890123456789");
  SaleWindow::open(options());
  scan(kWater);
  other("");
  EscapeIn(w.get(), "TFrmPayWait");
  w->printBtnClick();
  // At the 60 s interval no poll had gone out before Escape, so the question came after 0 polls.
  EXPECT_EQ(askedAfterPolls, (std::vector<std::size_t>{0}));
  // Given up: one last poll, bounded, then the cash advice; nothing saved.
  EXPECT_EQ(api.requestsTo(query()).size(), 1u);
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
}

// ---- a settle key that does nothing says why ----

TEST_F(Settle, OtherPaymentsThatCoverTheSaleSettleWithAnEmptyCashBox) {
  open();
  scan(kWater);
  // Entering the bank card box by Tab fills it with the 2.00 due, and the empty cash box does not
  // block the settle.
  box("yinlianEdit")->setFocus(Qt::TabFocusReason);  // the bank card takes the amount due
  ASSERT_EQ(text("receivemoneyEdit"), "");
  w->printBtnClick();
  EXPECT_EQ(orders(), "2.0/0.0/2.0/0.0/0.0/0.0/0.0");

  // The stored value alone.
  scan(kTea);
  // Makes the sale a member sale on card 8001, so the card can pay the whole due.
  w->ApplyCardAgain("8001");
  ASSERT_TRUE(w->sale().ismember);
  box("kafuEdit")->setText(text("realmoneyEdit"));
  ASSERT_EQ(text("receivemoneyEdit"), "");
  w->printBtnClick();
  // The card-only sale is saved as the second order and the till is cleared.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "2");
  EXPECT_EQ(rows(), 0);
}

TEST_F(Settle, ASettleKeyThatDoesNothingSaysWhy) {
  // Named rows_ so it does not hide the fixture's rows().
  struct Row {
    const char* name;
    bool goods;
    const char* cash;
    const char* status;
  } rows_[] = {
      {"no goods", false, "", "没有商品，无法结算"},
      {"no cash typed", true, "", "请输入现金收款金额后再结算"},
      {"too little cash", true, "1", "收款金额不够，未结算"},
  };
  open();
  for (const Row& r : rows_) {
    SCOPED_TRACE(r.name);
    // Each row starts from an empty sale.
    w->ClearSale();
    if (r.goods) scan(kTea);
    box("receivemoneyEdit")->setText(r.cash);
    w->printBtnClick();
    EXPECT_EQ(w->status1Text(), r.status);
    EXPECT_EQ(orders(), "");
  }
}

// ---- resend at start ----

TEST_F(Settle, ResendAtStartWhenOnline) {
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('1', 1, 1, 0)");
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('2', 2, 2, 0)");
  // Order '3' is already sent, so only '1' and '2' go out.
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('3', 3, 3, -1)");
  api.setReply(kOrderAddPath, {R"({"success":"true"})"});
  TillWindowOptions o = options();
  // The window finds itself online and starts after 1 ms, so the resend runs soon after opening.
  o.onlineCheck = [] { return true; };
  o.startInterval = std::chrono::milliseconds(1);
  SaleWindow::open(std::move(o));
  QTRY_COMPARE_WITH_TIMEOUT(conn().scalarText("SELECT count(*) FROM orderlist WHERE send=-1"),
                            std::string("3"), 5000);
  // Two requests, one for each unsent order; the order that was already sent is not resent.
  EXPECT_EQ(api.requestsTo(kOrderAddPath).size(), 2u);
}

}  // namespace
}  // namespace shop::till::test
