// Receipts with a QR picture made on the task pool: the till stays free, the
// receipt waits for its picture at most the bound, receipts keep sale order.
#include "cashier/receipt/receipt_queue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "cashier/notices/qr_pictures.h"
#include "common/core/background.h"
#include "common/core/text/receipt_file.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"

namespace shop::till::test {
namespace {

using namespace std::chrono_literals;

// The fixture points web calls at FakeWebApi and gives each test a temporary shop with a receipt
// file. It also provides a print line over the fake printer, with the queue under test in front of
// it.
class ReceiptQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.useAsApi();
    shop.writeFile("output.txt", QByteArray::fromStdString(ReceiptFileBytes("小票\r\n正文\r\n")));
  }
  void TearDown() override {
    api.stop();
    // Background tasks are waited for, up to 10 s, before the fixture's shop folder and printer
    // are destroyed.
    WaitForTasks(10000);
  }
  // Each request gets its own text file holding just its title, so the printed text tells the jobs
  // apart.
  PrintRequest request(const QString& title) {
    shop.writeFile(title + ".txt",
                   QByteArray::fromStdString(ReceiptFileBytes((title + "\r\n").toStdString())));
    PrintRequest r;
    r.printerName = "POS58";
    r.textFile = shop.file(title + ".txt");
    return r;
  }
  // A picture maker for the queue: it loads the QR picture from its path when one was made, and
  // otherwise passes a null image along with the caption.
  std::function<ReceiptExtraPicture()> wxCardPicture() {
    const QString app = shop.dir();
    return [app] {
      const QrPicture p = MakeWxCardQrImage(app);
      return ReceiptExtraPicture{p.made() ? QImage(p.path) : QImage(), p.caption};
    };
  }
  // Spins the event loop in 10 ms slices until done or the time limit, so queued callbacks and
  // timers run on this thread.
  void runUntil(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  shop::test::TempShop shop;
  FakeWebApi api;
  std::shared_ptr<shop::test::FakePrinter> printerPtr = std::make_shared<shop::test::FakePrinter>();
  shop::test::FakePrinter& printer = *printerPtr;
  PrintLine line{printerPtr};
  QStringList outcomes;
};

TEST_F(ReceiptQueueTest, StalledPictureLeavesTheTillFreeAndPrintsWithoutItAfterTheBound) {
  // Stall means the picture request never answers, so only the 300 ms bound ends the wait.
  api.setReply("/wx/card/qrcode", FakeReply::Stall());
  ReceiptPrintQueue queue(line, 300ms);
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  QElapsedTimer t;
  t.start();
  queue.enqueue(request("第一单"), wxCardPicture(),
                [&](const PrintOutcome& o) { outcomes << (o.printed() ? "ok" : o.reason); });
  EXPECT_LT(t.elapsed(), 200);  // enqueue does not wait for the picture
  EXPECT_EQ(printer.jobs.size(), 0u);
  runUntil([&] { return !outcomes.isEmpty(); });
  ASSERT_EQ(outcomes, QStringList{"ok"});
  EXPECT_GE(t.elapsed(), 250);  // the bound (a coarse timer may fire a little early)
  EXPECT_GT(ticks, 5);          // the UI thread kept running meanwhile
  // After the bound, the receipt prints without the picture, with only its own text.
  EXPECT_EQ(printer.lastPrinted()->imageCount(), 0);
  EXPECT_EQ(printer.lastPrinted()->texts(), QStringList{"第一单"});
}

TEST_F(ReceiptQueueTest, PictureInTimeIsPrintedUnderTheReceipt) {
  // A prompt reply delivers the picture well within the 5 s bound, so the picture and its caption
  // are printed.
  api.setReply("/wx/card/qrcode", {R"({"success":"true","qrcode":"https://weixin.example/q/1"})"});
  ReceiptPrintQueue queue(line, 5000ms);
  queue.enqueue(request("第一单"), wxCardPicture(), [&](const PrintOutcome&) { outcomes << "1"; });
  runUntil([&] { return !outcomes.isEmpty(); });
  ASSERT_EQ(outcomes, QStringList{"1"});
  const shop::test::FakeJob& job = *printer.lastPrinted();
  EXPECT_EQ(job.imageCount(), 1);
  EXPECT_TRUE(job.texts().contains("微信扫一扫获取微信会员卡"));
}

TEST_F(ReceiptQueueTest, ReceiptsPrintInSaleOrder) {
  // A 200 ms reply delay keeps the first receipt waiting on its picture. The second receipt has no
  // picture, yet must still print after the first.
  api.setReply("/wx/card/qrcode", FakeReply{R"({"success":"true","qrcode":"x"})", 200, 200ms});
  ReceiptPrintQueue queue(line, 5000ms);
  queue.enqueue(request("一"), wxCardPicture(), [&](const PrintOutcome&) { outcomes << "一"; });
  queue.enqueue(request("二"), {}, [&](const PrintOutcome&) { outcomes << "二"; });
  EXPECT_TRUE(outcomes.isEmpty());  // the second waits behind the first
  runUntil([&] { return outcomes.size() == 2; });
  EXPECT_EQ(outcomes, QStringList({"一", "二"}));
  ASSERT_EQ(printer.jobs.size(), 2u);
  EXPECT_EQ(printer.jobs[0].texts().first(), "一");
  EXPECT_EQ(printer.jobs[1].texts().first(), "二");
}

TEST_F(ReceiptQueueTest, WithoutAPictureItGoesToThePrinterAtOnce) {
  // With the default bound and no picture maker, enqueue hands the request straight to the print
  // line.
  ReceiptPrintQueue queue(line);
  queue.enqueue(request("一"), {},
                [&](const PrintOutcome& o) { outcomes << (o.printed() ? "ok" : o.reason); });
  EXPECT_TRUE(queue.idle());  // on the print line, nothing waits here
  runUntil([&] { return line.idle(); });
  EXPECT_EQ(outcomes, QStringList{"ok"});
  // A failure at start comes back through the same callback as the reason, and the queue is idle
  // again afterwards.
  printer.failAtStart = true;
  queue.enqueue(request("二"), {},
                [&](const PrintOutcome& o) { outcomes << (o.printed() ? "ok" : o.reason); });
  runUntil([&] { return line.idle(); });
  EXPECT_EQ(outcomes, QStringList({"ok", "打印机缺纸"}));
  EXPECT_TRUE(queue.idle());
  // No printer call ran on the window thread; each one went through the line's pool.
  EXPECT_EQ(printer.windowThreadCalls(), 0);
}

}  // namespace
}  // namespace shop::till::test
