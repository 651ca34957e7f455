// A sale settled in the till window with the program's own steps after the
// save: output.txt with the stored number, the print with its QR picture, the
// notices, stored value, and a missing or failing printer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "cashier/member_card/card_dialog.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/settle/till_settle_steps.h"
#include "common/core/background.h"
#include "common/ui/moneyedit.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;

struct SettledSale : ::testing::Test, shop::test::SaleWindow {
  FakeWebApi api;
  bool storedValue = false;  // the card dialog pays from the card (F8)

  SettledSale() {
    api.useAsApi();
    shop.writeFile("output.txt", "x");  // not the first run: no help window
    writeIni("printer=pos58\r\n");
  }
  ~SettledSale() override { WaitForTasks(5000); }

  TillWindowOptions options() {
    TillWindowOptions o = SaleWindow::options();
    o.settle.steps = std::make_shared<TillSettleSteps>();
    o.settle.random = [] { return 0; };
    o.receiptPictureWait = std::chrono::milliseconds(3000);
    o.http.postConnectTimeout = o.http.postReceiveTimeout = std::chrono::milliseconds(1000);
    o.wxCardQuery = [](const std::string&) { return std::optional<WxCardDetail>(); };
    o.cardDialog = [this](QWidget*, CardDialogContext ctx, const CardDialogInput& in) {
      TcardinputForm f(std::move(ctx), in);
      f.show();
      QApplication::processEvents();
      if (storedValue) {
        f.cardcashBtn->click();
      } else {
        f.Okbtn->click();
      }
      return f.outcome();
    };
    return o;
  }
  TmainForm& open() { return SaleWindow::open(options()); }
  void goOnline() {
    dm->state().IsOnline = true;
    dm->state().ShopID = "100";
  }

  void typeCard(const QString& text) {
    auto* box = Part<QLineEdit>(*w, "cardNoEdit");
    box->setFocus();
    box->selectAll();
    box->insert(text);
    QTest::keyClick(box, Qt::Key_Return);
  }
  void cash(const QString& amount) {
    auto* b = Part<ui::MoneyEdit>(*w, "receivemoneyEdit");
    b->setFocus();
    b->setText(amount);
    QTest::keyClick(b, Qt::Key_Return);
  }
  int whole(const std::string& sql) { return std::stoi("0" + conn().scalarText(sql)); }
  double number(const std::string& sql) { return std::stod("0" + conn().scalarText(sql)); }
  std::string orderNo() { return conn().scalarText("SELECT group_concat(order_id, ' ') FROM orderlist"); }
  bool printed(int n) {
    return QTest::qWaitFor([&] { return printer->printedCount() >= n; }, 5000);
  }
  // Every printer call goes on the print line; its answers are in once it is idle.
  bool printerAnswered() {
    return QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000);
  }
};

TEST_F(SettledSale, CashSaleWritesPrintsAndSendsItsNotices) {
  conn().exec("INSERT INTO services (sername, isuse) VALUES ('微信会员', -1), ('微信订单', -1)");
  api.setReply("/wx/card/qrcode", {R"({"success":"true","qrcode":"https://wx.example/card/1"})"});
  api.setReply("/wx/member/order", {R"({"success":"true"})"});
  api.setReply("/wx/msg/order", {R"({"success":"true"})"});
  open();
  goOnline();
  scan(kWater);
  typeCard("8001");
  ASSERT_TRUE(w->sale().ismember);
  cash("10");
  Part<QPushButton>(*w, "printBtn")->click();

  const std::string no = orderNo();
  ASSERT_EQ(no.size(), 11u);
  EXPECT_EQ(Part<QLabel>(*w, "liushuiLbl")->text(), "小票流水号：" + QString::fromStdString(no));
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(shop.readFile("output.txt").contains(no.c_str()));
  // The drawer is kicked on the printer the receipts use, its name found without regard to case.
  ASSERT_TRUE(QTest::qWaitFor([&] { return printer->rawCount() == 1; }, 5000));
  ASSERT_EQ(printer->rawJobs.size(), 1u);
  EXPECT_EQ(printer->rawJobs[0].printer, "POS58");

  // The receipt waits for the WeChat-card picture made on the task pool.
  ASSERT_TRUE(printed(1));
  const shop::test::FakeJob& job = *printer->lastPrinted();
  EXPECT_TRUE(job.texts().join('\n').contains(QString::fromStdString(no)));
  EXPECT_TRUE(job.texts().contains(QStringLiteral("微信扫一扫获取微信会员卡")));
  EXPECT_EQ(job.imageCount(), 1);

  ASSERT_TRUE(
      api.waitForRequests(4, std::chrono::milliseconds(5000)));  // the upload, the picture, two notices
  const auto member = api.requestsTo("/wx/member/order");
  ASSERT_EQ(member.size(), 1u);
  EXPECT_NE(member[0].body.find(no), std::string::npos);
  EXPECT_EQ(api.requestsTo("/wx/msg/order").size(), 1u);
}

TEST_F(SettledSale, StoredValueSettleLowersTheBalanceOnce) {
  storedValue = true;
  open();
  scan(kWater);
  scan(kTea);
  typeCard("8001");
  ASSERT_TRUE(w->sale().ismember);
  const QString stored = Part<ui::MoneyEdit>(*w, "kafuEdit")->text();
  ASSERT_FALSE(stored.isEmpty());
  // The card covers the sale: the settle button has the focus and settles at once.
  auto* button = Part<QPushButton>(*w, "printBtn");
  // The test's dialog was a window of its own: the till becomes the active one again.
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 1000));
  QTest::keyClick(button, Qt::Key_Return);

  ASSERT_EQ(whole("SELECT count(*) FROM orderlist"), 1);
  const double due = number("SELECT total_money FROM orderlist");
  EXPECT_DOUBLE_EQ(due, stored.toDouble());
  EXPECT_DOUBLE_EQ(number("SELECT cash FROM orderlist"), 0.0);
  EXPECT_DOUBLE_EQ(number("SELECT balance FROM member WHERE card_id = '8001'"), 500.0 - due);
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客");
  EXPECT_FALSE(w->sale().ismember);
  EXPECT_EQ(Part<QLineEdit>(*w, "cardNoEdit")->text(), "");
  EXPECT_FALSE(Part<ui::MoneyEdit>(*w, "kafuEdit")->isEnabled());
  EXPECT_TRUE(printed(1));
}

TEST_F(SettledSale, WithoutAPrinterTheSaleSettlesAndTheStatusLineSaysSo) {
  writeIni("");
  open();
  scan(kTea);
  cash("5");
  w->printBtnClick();
  EXPECT_EQ(whole("SELECT count(*) FROM orderlist"), 1);
  ASSERT_TRUE(printerAnswered());
  EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客；未设置打印机，小票未打印");
  EXPECT_TRUE(printer->jobs.empty());
  EXPECT_EQ(rows(), 0);
}

// With no printer in Tallowin.ini the till prints on the default queue of
// the printer it was given, never on a queue of the machine it runs on.
TEST_F(SettledSale, WithNoPrinterSetTheDefaultOfTheGivenPrinterDecides) {
  for (const QString& queue : {QString(), QStringLiteral("Cups-PDF")}) {
    SCOPED_TRACE(queue.isEmpty() ? "no default queue" : "a default queue");
    writeIni("");
    TillWindowOptions o = options();
    printer->names = {QStringLiteral("Cups-PDF")};
    printer->defaultPrinter = queue;
    SaleWindow::open(std::move(o));
    scan(kTea);
    cash("5");
    w->printBtnClick();
    ASSERT_TRUE(printerAnswered());
    if (queue.isEmpty()) {
      EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客；未设置打印机，小票未打印");
      EXPECT_TRUE(printer->jobs.empty());
    } else {
      ASSERT_TRUE(printed(1));
      EXPECT_EQ(printer->jobs.front().printer, queue);
    }
    WaitForTasks(5000);
    w.reset();
  }
}

TEST_F(SettledSale, AFailingPrintKeepsTheOrderOnceAndTheReprintPrintsIt) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "at the start" : "mid-job");
    printer = nullptr;
    open();
    printer->failAtStart = atStart;
    printer->failAfterOps = atStart ? -1 : 1;
    prompter.clear();
    const int before = whole("SELECT count(*) FROM orderlist");
    scan(kTea);
    cash("5");
    w->printBtnClick();
    ASSERT_TRUE(printerAnswered());
    const std::string no = conn().scalarText("SELECT order_id FROM orderlist ORDER BY rowid DESC LIMIT 1");
    EXPECT_EQ(whole("SELECT count(*) FROM orderlist"), before + 1);
    const QString msg = "小票打印失败：打印机缺纸，可按“打印上一单”重新打印";
    EXPECT_EQ(prompter.lastText(), msg);
    EXPECT_EQ(w->status1Text(), "处理完毕，等待下一位顾客；" + msg);
    EXPECT_EQ(rows(), 0);

    printer->failAtStart = false;
    printer->failAfterOps = -1;
    Part<QPushButton>(*w, "printPreBtn")->click();
    ASSERT_TRUE(printerAnswered());
    EXPECT_EQ(prompter.lastText(), "已打印上一单小票");
    ASSERT_EQ(printer->printedCount(), 1);
    EXPECT_TRUE(printer->lastPrinted()->texts().join('\n').contains(QString::fromStdString(no)));
    EXPECT_EQ(whole("SELECT count(*) FROM orderlist"), before + 1);
  }
}

}  // namespace
}  // namespace shop::till::test
