// The till window's receipt buttons: "打印上一单", the template window from
// the settings dialog's hook, the SMS window behind the gateway flag.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "cashier/receipt/till_receipts.h"
#include "common/core/text/receipt_file.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

namespace shop::till::test {
namespace {

using shop::test::ScriptedPrompter;
using shop::test::TillHarness;

TEST(TillReceiptButtons, ReprintPrintsTheLastReceipt) {
  TillHarness h;
  ScriptedPrompter p;
  h.writeIni("printer=pos58\r\n");
  h.shop.writeFile("output.txt",
                   QByteArray::fromStdString(ReceiptFileBytes("好运来\r\n单号:24050110203\r\n")));
  auto w = h.make();
  w->findChild<QPushButton*>("printPreBtn")->click();
  // Said once the printer, on the print line, has printed it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000));
  EXPECT_EQ(p.lastText(), "已打印上一单小票");
  ASSERT_EQ(h.printer->printedCount(), 1);
  EXPECT_EQ(h.printer->lastPrinted()->texts(), QStringList({"好运来", "单号:24050110203"}));
}

TEST(TillReceiptButtons, ReprintWithReceiptsOffShowsTheBoxOnly) {
  TillHarness h;
  ScriptedPrompter p;
  h.writeIni("printer=POS58\r\ndayin=1\r\n");
  h.shop.writeFile("output.txt", QByteArray::fromStdString(ReceiptFileBytes("x\r\n")));
  auto w = h.make();
  w->printPreBtnClick();
  EXPECT_EQ(p.lastText(), "已打印上一单小票");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000));
  EXPECT_TRUE(h.printer->jobs.empty());
}

// Nothing printed is never told as printed: the status line says why.
TEST(TillReceiptButtons, ReprintOnAPrinterThatIsNotInstalledSaysSo) {
  for (const char* printer : {"Kitchen", ""}) {
    SCOPED_TRACE(printer);
    TillHarness h;
    ScriptedPrompter p;
    h.writeIni(QByteArray("printer=") + printer + "\r\n");
    h.shop.writeFile("output.txt", QByteArray::fromStdString(ReceiptFileBytes("x\r\n")));
    auto w = h.make();
    w->printPreBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000));
    EXPECT_TRUE(w->status1Text().endsWith("小票未打印")) << w->status1Text().toStdString();
    EXPECT_EQ(p.count(), 0) << p.lastText().toStdString();
    EXPECT_TRUE(h.printer->jobs.empty());
  }
}

}  // namespace
}  // namespace shop::till::test
