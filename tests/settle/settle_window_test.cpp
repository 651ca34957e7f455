// Settling in the till window: cash, bank card, stored value and scanned
// payments, the steps after the save, errors that keep the sale, one settle
// at a time, and the resend at start.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include "cashier/sale/order_upload.h"
#include "cashier/till/settle_steps.h"
#include "common/net/request_form.h"
#include "common/db/connection.h"
#include "common/ui/busy_save.h"
#include "common/ui/moneyedit.h"
#include "tests/salekeys/sale_window_fixture.h"
#include "tests/support/core/fake_web_api.h"

namespace shop::till::test {
namespace {

using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;

// Records the post-save steps in order and keeps the saved order number. It can throw from
// PrintReceipt, and it calls onReceipt from inside WriteReceipt so a test can act in the middle of
// a settle.
class RecordingSteps : public SettleSteps {
 public:
  std::vector<std::string> calls;
  std::string orderNo;
  bool throwOnPrint = false;
  std::function<void()> onReceipt;
  void WriteReceipt(const SettleContext& c) override {
    calls.push_back("receipt");
    orderNo = c.saved.orderNo;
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

struct Settle : ::testing::Test, shop::test::SaleWindow {
  FakeWebApi api;
  std::shared_ptr<RecordingSteps> steps = std::make_shared<RecordingSteps>();
  // chosenMode is the pay-mode dialog's answer, modeAsked counts how often that dialog opened, and
  // duringWait answers each pay wait.
  std::string chosenMode = kModeBankCard;
  int modeAsked = 0;
  std::function<bool()> duringWait = [] { return true; };

  Settle() {
    api.useAsApi();
    shop.writeFile("output.txt", "x");  // not the first run: no help window
  }
  TillWindowOptions options() {
    TillWindowOptions o = SaleWindow::options();
    o.settleSteps = steps;
    o.payModeDialog = [this](QWidget*, const ServiceSwitches&) {
      ++modeAsked;
      return PayModeAnswer{true, chosenMode};
    };
    o.payWait = [this](QWidget*, PayWaitOptions) { return duringWait(); };
    // Short HTTP timeouts make a stalled reply end quickly.
    o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::milliseconds(500);
    // A fixed random value keeps each settle's generated values the same from run to run.
    o.settleRandom = [] { return 0; };
    return o;
  }
  TmainForm& open() { return SaleWindow::open(options()); }

  ui::MoneyEdit* box(const char* name) { return Part<ui::MoneyEdit>(*w, name); }
  QString text(const char* name) { return Part<QLineEdit>(*w, name)->text(); }
  QString label(const char* name) { return Part<QLabel>(*w, name)->text(); }
  // Cash typed and Enter in the cash box.
  void cash(const QString& amount) {
    auto* b = box("receivemoneyEdit");
    b->setFocus();
    b->setText(amount);
    QTest::keyClick(b, Qt::Key_Return);
  }
  // The other-means box entered (the mode dialog answers chosenMode), then cash.
  void other(const QString& cashAmount) {
    // Tab focus into the other-means box opens the mode dialog, which answers chosenMode.
    box("yinlianEdit")->setFocus(Qt::TabFocusReason);
    cash(cashAmount);
  }
  // One "total/cash/bank card/WeChat/Alipay/WeChat transfer/Alipay transfer" group per order,
  // separated by spaces; "" when there are none.
  std::string orders() {
    return conn().scalarText("SELECT group_concat(total_money||'/'||cash||'/'||yinlian||'/'||weixin||'/'||zhifb||'/'||"
                             "wxtransfer||'/'||alitransfer, ' ') FROM orderlist");
  }
};

// Water 2.00 plus tea 3.50 is 5.50, so 10 paid gives 4.50 change.
TEST_F(Settle, CashSaleSavesShowsTheNumberAndClears) {
  open();
  scan(kWater);
  scan(kTea);
  cash("10");
  EXPECT_EQ(text("changeMoneyEdit"), "4.50");
  Part<QPushButton>(*w, "printBtn")->click();
  EXPECT_EQ(orders(), "5.5/5.5/0.0/0.0/0.0/0.0/0.0");
  const QString no = QString::fromStdString(conn().scalarText("SELECT order_id FROM orderlist"));
  EXPECT_EQ(label("liushuiLbl"), "小票流水号：" + no);
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(text("changeMoneyEdit"), "4.50");  // the change stays on show
  EXPECT_EQ(text("receivemoneyEdit"), "");
  // With printing, all six steps run in this order.
  EXPECT_EQ(steps->calls, (std::vector<std::string>{"receipt", "pictures", "print", "member", "wxorder", "sms"}));
  EXPECT_EQ(steps->orderNo, no.toStdString());
}

TEST_F(Settle, EnterOnTheSettleButtonSettles) {
  open();
  scan(kTea);
  cash("5");
  auto* button = Part<QPushButton>(*w, "printBtn");
  ASSERT_TRUE(button->hasFocus());
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(orders(), "3.5/3.5/0.0/0.0/0.0/0.0/0.0");
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
}

TEST_F(Settle, BankCardPartGoesToItsColumn) {
  open();
  scan(kWater);
  scan(kTea);
  // With no cash typed, the other means takes the whole 5.50.
  other("");  // no cash: the other means takes the amount due
  EXPECT_EQ(label("Label14"), "银联支付");
  EXPECT_EQ(text("yinlianEdit"), "5.50");
  w->printBtnClick();
  EXPECT_EQ(orders(), "5.5/0.0/5.5/0.0/0.0/0.0/0.0");
}

TEST_F(Settle, NotEnoughPaidIsRefused) {
  open();
  scan(kTea);
  // 1 is short of the 3.50 due. It is refused and the cash box cleared, so the later settle saves
  // nothing.
  cash("1");
  EXPECT_EQ(prompter.lastText(), "金额不够，请确认是否是输入错误！");
  EXPECT_EQ(text("receivemoneyEdit"), "");
  w->printBtnClick();
  EXPECT_EQ(orders(), "");
}

TEST_F(Settle, AnOtherAmountWithoutModeAsksForOne) {
  open();
  scan(kTea);
  // The amount is typed straight into the box without giving it focus, so no mode is chosen yet;
  // the settle asks once and gets the bank card default.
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
  // jiesuanBtnClick settles without the print step and leaves the terminal's print setting as it
  // was.
  w->jiesuanBtnClick();
  EXPECT_EQ(steps->calls, (std::vector<std::string>{"receipt", "pictures", "member", "wxorder", "sms"}));
  EXPECT_EQ(w->terminal().dayin, before);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(Settle, AFailingPrintStillSavesOnceAndClears) {
  // An exception from printing must stop neither the save nor the later steps. A second click
  // finds no sale and saves nothing.
  steps->throwOnPrint = true;
  open();
  scan(kWater);
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(steps->calls.back(), "sms");
  w->printBtnClick();  // nothing left to settle
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(Settle, ASaveErrorKeepsTheSaleAndRunsNoStep) {
  open();
  // The trigger aborts every insert into orderlist, so the save fails inside its transaction.
  conn().execScript("CREATE TRIGGER no_orders BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'disk'); END");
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
  // The second connection's update inside an open transaction keeps the database file held until
  // it commits.
  auto other = shop.openConnection();
  auto held = std::make_unique<db::Transaction>(*other);
  other->exec("UPDATE goods SET amount = amount WHERE goods_id = 1");
  QString seen;
  QTimer watch;
  watch.setInterval(1);
  // Runs only while the window lets events in, as it does between tries.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Commits only once the status line shows the busy text, so the test proves the wait was shown
    // before the save went through.
    if (!held || w->status1Text() != ui::kDatabaseBusyWaiting) return;
    seen = w->status1Text();
    held->commit();
    held.reset();
  });
  watch.start();
  w->jiesuanBtnClick();
  watch.stop();
  EXPECT_EQ(seen, ui::kDatabaseBusyWaiting);
  EXPECT_FALSE(held);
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
  // 99999 chocolates come to 1279987.20. The window keeps its width, and the full amount still
  // appears in the label's tooltip.
  quantityAnswers.push_back(CheckQuantityText("99999"));
  press(Qt::Key_F7);
  QApplication::processEvents();
  EXPECT_EQ(text("realmoneyEdit"), "1279987.20");
  EXPECT_EQ(w->width(), width);
  EXPECT_TRUE(Part<QLabel>(*w, "totalMoneyLbl")->toolTip().endsWith("1279987.20"));
}

// ---- scan payments ----

struct ScanSettle : Settle {
  ScanSettle() { chosenMode = kModeWeChatPay; }
  // Counts the WeChat scan requests the fake API has received.
  std::size_t scans() { return api.requestsTo("/pay/wx/scan").size(); }
};

TEST_F(ScanSettle, PaidAtOnce) {
  api.setReply("/pay/wx/scan", {R"({"success":"true","out_trade_no":"T9"})"});
  prompter.answerInput(" 134567 ");
  open();
  scan(kWater);
  scan(kTea);
  other("");
  w->printBtnClick();
  ASSERT_EQ(scans(), 1u);
  const auto body = ApiJson::parse(api.requestsTo("/pay/wx/scan")[0].body);
  // The price is sent in cents ("550" for 5.50), and the code's surrounding spaces are trimmed.
  EXPECT_EQ(body["price"], "550");
  EXPECT_EQ(body["auth_code"], "134567");
  EXPECT_EQ(orders(), "5.5/0.0/0.0/5.5/0.0/0.0/0.0");
}

// No input answer is queued, so the code box is cancelled: the amount resets to "0" and no request
// is sent.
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
  prompter.answerInput("134567");
  const std::string closed = api.baseUrl();
  // The server stops before the window opens, so the request cannot connect and counts as never
  // sent.
  api.stop();
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
}

TEST_F(ScanSettle, SentWithoutAnswerIsInDoubtThenTheCashierDecides) {
  // A request that was sent but never answered may have charged the customer. So it is not
  // reported as a failure, and the amount stays in the box.
  api.setReply("/pay/wx/scan", FakeReply::Stall());
  prompter.answerInput("134567");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(prompter.lastText(), "支付结果未知，请在顾客手机上确认是否已付款");
  EXPECT_NE(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(text("yinlianEdit"), "2.00");
  EXPECT_EQ(orders(), "");

  // The customer's phone shows it paid: the next settle records it, no new charge.
  prompter.answerYes();
  // The next settle asks whether the customer paid. A yes records the payment without a second
  // scan request.
  w->printBtnClick();
  EXPECT_EQ(prompter.lastText(), "顾客是否已完成支付？");
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, MustConfirmThenPaidAfterTheWait) {
  // A reply with success false, "非免密" and a trade number makes the till wait. duringWait returning
  // true counts as paid.
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  prompter.answerInput("134567");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, AbandonedTradeIsAskedBeforeANewCharge) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  api.setReply("/pay/wx/query_order", {R"({"success":"true"})"});
  // The wait is abandoned, but trade T1 is remembered. The next settle, even in cash, queries it
  // first; the query says paid, so 2 is recorded under WeChat.
  duringWait = [] { return false; };
  prompter.answerInput("134567");
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(w->status1Text(), "微信支付失败,请使用现金结账");
  EXPECT_EQ(orders(), "");
  // Settled again (say in cash): the trade turns out paid and is recorded.
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(api.requestsTo("/pay/wx/query_order").size(), 1u);
  EXPECT_EQ(conn().scalarText("SELECT weixin FROM orderlist"), "2");
}

TEST_F(ScanSettle, AFailedSaveDoesNotChargeAgain) {
  api.setReply("/pay/wx/scan", {R"({"success":"true"})"});
  prompter.answerInput("134567");
  open();
  conn().execScript("CREATE TRIGGER no_orders BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'disk'); END");
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(orders(), "");
  // The charge went through but the save failed. The mode label stays, and the retry saves without
  // charging again.
  EXPECT_EQ(label("Label14"), "微信支付");
  conn().execScript("DROP TRIGGER no_orders");
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(ScanSettle, ZeroOrATransferSendsNothing) {
  open();
  scan(kWater);
  other("");
  // A WeChat amount of 0 sends nothing and the sale settles in cash. The transfer mode that
  // follows records under the transfer column, also with no request.
  box("yinlianEdit")->setText("0");
  cash("2");
  w->printBtnClick();
  chosenMode = kModeWeChatTransfer;
  scan(kTea);
  other("");
  w->printBtnClick();
  EXPECT_EQ(api.requestCount(), 0u);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0 3.5/0.0/0.0/0.0/0.0/3.5/0.0");
}

TEST_F(ScanSettle, TwoSettlesDuringAWaitGiveOneRequestOneOrder) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  prompter.answerInput("134567");
  // While the first settle is waiting, a key press and a second settle arrive. They must neither
  // send a second request nor save a second order.
  duringWait = [this] {
    press(Qt::Key_PageDown);
    w->printBtnClick();
    return true;
  };
  open();
  scan(kWater);
  other("");
  w->printBtnClick();
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(Settle, ChangesPushedDuringASettleWaitForItsEnd) {
  open();
  int ran = 0;
  int rowsWhenRun = -1;
  w->RunWhenIdle([&] { ++ran; });
  EXPECT_EQ(ran, 1);  // idle: at once
  // Work queued from inside a settle step is held back, and it runs only after the sale has been
  // cleared.
  steps->onReceipt = [&] {
    w->RunWhenIdle([&] {
      ++ran;
      rowsWhenRun = rows();
    });
  };
  scan(kWater);
  cash("2");
  w->printBtnClick();
  EXPECT_EQ(ran, 1);
  QTRY_COMPARE(ran, 2);
  EXPECT_EQ(rowsWhenRun, 0);  // after the sale was cleared
}

// ---- resend at start ----

TEST_F(Settle, ResendAtStartWhenOnline) {
  // Two orders are unsent (send 0) and one has been sent (-1). Once online at start, the two
  // unsent ones are sent again and marked -1.
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('1', 1, 1, 0)");
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('2', 2, 2, 0)");
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('3', 3, 3, -1)");
  api.setReply(kOrderAddPath, {R"({"success":"true"})"});
  TillWindowOptions o = options();
  o.onlineCheck = [] { return true; };
  o.startInterval = std::chrono::milliseconds(1);
  SaleWindow::open(std::move(o));
  QTRY_COMPARE_WITH_TIMEOUT(conn().scalarText("SELECT count(*) FROM orderlist WHERE send=-1"), std::string("3"),
                            5000);
  // Only the two unsent orders are posted; the already-sent one is not posted again.
  EXPECT_EQ(api.requestsTo(kOrderAddPath).size(), 2u);
}

}  // namespace
}  // namespace shop::till::test
