// The receipts of saved sales and "打印上一单", with a printer that fails.
#include "cashier/receipt/till_receipts.h"

#include <gtest/gtest.h>

#include <QTest>

#include "common/core/background.h"
#include "common/core/text/receipt_file.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"
#include "tests/support/scripted_prompter.h"

namespace shop::till::test {
namespace {

// Each test gets its own shop folder, fake printer, prompter and list of status lines.
class TillReceiptsTest : public ::testing::Test {
 protected:
  // POS58 is the printer every test here expects to find; the Kitchen test shows what an unknown
  // name does.
  void SetUp() override { receipts.setPrinting({"POS58", {}, {}}); }
  void TearDown() override { WaitForTasks(5000); }
  // One line of one cola at 3.00 under the given order number. Only fields used by the template in
  // settle are set.
  ReceiptInput sale(const QString& orderNo) {
    ReceiptInput in;
    in.lines = {{"可乐", "1", "3.00", "3.00"}};
    in.OrderNo = orderNo;
    in.now = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));
    in.PrintTitle = "好运来";
    return in;
  }
  // As a sale's steps do after the commit: output.txt, then its print
  // unless printing is off.
  bool settle(const QString& orderNo, bool noPrint = false) {
    if (!receipts.writeReceipt("[小票标题]\r\n单号:[dl]\r\n[spmc] [spje]\r\n", sale(orderNo))) return false;
    if (!noPrint) receipts.printReceipt({}, {}, {});
    return true;
  }
  // The jobs go on the print line: the printer's answers come once it is idle.
  void printed() {
    // qWaitFor returns false after five seconds, so a print line that never goes idle fails the
    // test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts.idle(); }, 5000));
  }
  shop::test::TempShop shop;
  std::shared_ptr<shop::test::FakePrinter> printerPtr = std::make_shared<shop::test::FakePrinter>();
  shop::test::FakePrinter& printer = *printerPtr;
  shop::test::ScriptedPrompter prompter;
  QStringList status;
  // Members are built in declaration order, so shop and printerPtr must stay above receipts, whose
  // constructor uses them. The status callback collects every status line into status.
  TillReceipts receipts{printerPtr, shop.dir(), [this](const QString& s) { status << s; }};
};

// Each template line prints as one text, with the values filled in. A good print adds no status
// line and opens no message box.
TEST_F(TillReceiptsTest, WritesThenPrintsTheStoredNumber) {
  ASSERT_TRUE(settle("24050110000"));
  EXPECT_TRUE(shop.readFile("output.txt").contains("24050110000"));
  printed();
  ASSERT_EQ(printer.printedCount(), 1);
  EXPECT_EQ(printer.lastPrinted()->texts(), QStringList({"好运来", "单号:24050110000", "可乐    3.00"}));
  EXPECT_TRUE(status.isEmpty());
  EXPECT_EQ(prompter.count(), 0);
}

// With noPrint set only output.txt is written, and the fake gets no job at all.
TEST_F(TillReceiptsTest, NoPrintWritesTheFileOnly) {
  ASSERT_TRUE(settle("24050110000", true));
  EXPECT_TRUE(shop.readFile("output.txt").contains("24050110000"));
  EXPECT_TRUE(printer.jobs.empty());
}

// The same sale is tried with the fake failing before the job and after one operation.
// failAfterOps −1 turns the mid-job failure off. The failure shows as a warning box and as a
// status line, with nothing printed. Once the fake works again, printPrevious prints the sale's
// number from the written file.
TEST_F(TillReceiptsTest, FailureAtTheStartOrMidJobIsReportedAndReprintPrintsTheFile) {
  for (const char* mode : {"start", "middle"}) {
    printer.jobs.clear();
    prompter.clear();
    status.clear();
    printer.failAtStart = std::string(mode) == "start";
    printer.failAfterOps = std::string(mode) == "middle" ? 1 : -1;
    ASSERT_TRUE(settle("24050110001")) << mode;
    printed();
    const QString msg = "小票打印失败：打印机缺纸，可按“打印上一单”重新打印";
    EXPECT_EQ(prompter.lastText(), msg) << mode;
    EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
    EXPECT_EQ(status, QStringList{msg});
    EXPECT_EQ(printer.printedCount(), 0);

    printer.failAtStart = false;
    printer.failAfterOps = -1;
    receipts.printPrevious(false);
    printed();
    EXPECT_EQ(prompter.lastText(), "已打印上一单小票");
    ASSERT_EQ(printer.printedCount(), 1) << mode;
    EXPECT_TRUE(printer.lastPrinted()->texts().contains("单号:24050110001"));
  }
}

// With printing off, printPrevious still shows its message but sends no job.
TEST_F(TillReceiptsTest, ReprintWithPrintingOffShowsTheBoxOnly) {
  ASSERT_TRUE(settle("24050110000", true));
  receipts.printPrevious(true);
  EXPECT_EQ(prompter.lastText(), "已打印上一单小票");
  EXPECT_TRUE(printer.jobs.empty());
}

// An unknown printer name is reported only through the status line; no message box opens.
TEST_F(TillReceiptsTest, NoPrinterSaysSoInTheStatusLine) {
  receipts.setPrinting({"Kitchen", {}, {}});
  ASSERT_TRUE(settle("24050110000"));
  printed();
  EXPECT_EQ(status, QStringList{"未找到打印机“Kitchen”，小票未打印"});
  EXPECT_EQ(prompter.count(), 0);
}

// The folder does not exist, so writeReceipt returns false. It warns through the prompter and
// sends nothing to the printer.
TEST_F(TillReceiptsTest, UnwritableReceiptFile) {
  TillReceipts bad(printerPtr, "/nonexistent-folder/", [this](const QString& s) { status << s; });
  EXPECT_FALSE(bad.writeReceipt("x\r\n", sale("1")));
  EXPECT_EQ(prompter.lastText(), "小票打印失败：无法写入output.txt，可按“打印上一单”重新打印");
  EXPECT_TRUE(printer.jobs.empty());
}

// The QR reply stalls, and the receipts are built with a 200 ms wait as the last constructor
// argument. The first receipt asks for a WeChat card picture and must wait. The second sale's file
// is written meanwhile.
TEST(TillReceiptsQueue, AReceiptWaitingForItsPicturePrintsItsOwnSale) {
  shop::test::TempShop shop;
  auto printerPtr = std::make_shared<shop::test::FakePrinter>();
  shop::test::FakePrinter& printer = *printerPtr;
  shop::test::ScriptedPrompter prompter;
  FakeWebApi api;
  api.useAsApi();
  api.setReply("/wx/card/qrcode", FakeReply::Stall());
  TillReceipts receipts(printerPtr, shop.dir(), {}, std::chrono::milliseconds(200));
  receipts.setPrinting({"POS58", {}, {}});
  ReceiptQrPlan wxCard;
  wxCard.wxCard = true;
  const QString tpl = "[小票标题]\r\n单号:[dl]\r\n";
  ReceiptInput first;
  first.OrderNo = "24050110001";
  first.PrintTitle = "好运来";
  ReceiptInput second = first;
  second.OrderNo = "24050110002";
  ASSERT_TRUE(receipts.writeReceipt(tpl, first));
  receipts.printReceipt(wxCard, "100", "8001");
  // The next sale rewrites output.txt while the first receipt still waits.
  ASSERT_TRUE(receipts.writeReceipt(tpl, second));
  receipts.printReceipt({}, {}, {});
  // Nothing prints at once, because the second receipt queues behind the first one, which is still
  // waiting.
  EXPECT_TRUE(printer.jobs.empty());
  // Both jobs end up printed in sale order, each with its own order number. The first is not taken
  // from the rewritten output.txt.
  ASSERT_TRUE(QTest::qWaitFor([&] { return printer.printedCount() == 2 && receipts.idle(); }, 5000));
  EXPECT_EQ(printer.jobs[0].texts(), QStringList({"好运来", "单号:24050110001"}));
  EXPECT_EQ(printer.jobs[1].texts(), QStringList({"好运来", "单号:24050110002"}));
  api.stop();
  WaitForTasks(5000);
}

}  // namespace
}  // namespace shop::till::test
