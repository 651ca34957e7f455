// One print job through the print target: FakePrinter records it; one case
// draws on a PDF printer at 203 dpi to prove the painter path.
#include "cashier/receipt/print_receipt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>

#include "cashier/receipt/receipt_layout.h"
#include "cashier/receipt/receipt_text.h"
#include "common/core/text/receipt_file.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"

namespace shop::till::test {
namespace {

using shop::test::FakePrinter;
using shop::test::TempShop;

// The fixture writes a three-line receipt text, a 516x200 logo, a 240x240 picture and a file that
// is not an image into a temporary shop folder. request() points a print request at them.
class PrintReceiptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.writeFile("output.txt",
                   QByteArray::fromStdString(ReceiptFileBytes(
                       "      好运来\r\n--------------------------------\r\n可乐  2  6.00\r\n")));
    QImage logo(516, 200, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(shop.file("logo.png"), "PNG"));
    QImage qr(240, 240, QImage::Format_RGB32);
    qr.fill(Qt::white);
    ASSERT_TRUE(qr.save(shop.file("qr.bmp"), "BMP"));
    // broken.jpg has an image extension but text content, for the cases where decoding fails.
    shop.writeFile("broken.jpg", "not a picture");
  }
  PrintRequest request() const {
    PrintRequest r;
    // The fake printer's installed name is POS58, so the job below is recorded under that
    // spelling.
    r.printerName = QStringLiteral("pos58");  // case does not matter
    r.textFile = shop.file("output.txt");
    r.logoFile = shop.file("logo.png");
    r.firstPicture = shop.file("qr.bmp");
    r.firstCaption = QStringLiteral("扫一扫");
    return r;
  }
  TempShop shop;
  FakePrinter printer;
};

TEST_F(PrintReceiptTest, PrintsTextAndPictures) {
  const PrintOutcome out = PrintReceipt(printer, request());
  ASSERT_TRUE(out.printed()) << out.reason.toStdString();
  ASSERT_EQ(printer.printedCount(), 1);
  const shop::test::FakeJob& job = *printer.lastPrinted();
  EXPECT_EQ(job.printer, "POS58");
  EXPECT_EQ(job.imageCount(), 2);
  // The 516x200 logo is scaled to 258 wide, and 200 x 258 / 516 gives 100 high. The x of 159
  // centres it on the page.
  EXPECT_EQ(job.ops[0].describe(), "image 159,25 258x100");
  // In draw order come the file's three lines, then a 28-dash rule, the first caption and another
  // 28-dash rule around the picture.
  EXPECT_EQ(job.texts(), QStringList({"好运来", QString(32, '-'), "可乐  2  6.00", QString(28, '-'), "扫一扫",
                                      QString(28, '-')}));
  // The picture is drawn last as a square, because 240x240 scales to 258x258.
  EXPECT_EQ(job.ops.back().target, QRect(159, job.ops.back().y, 258, 258));
}

TEST_F(PrintReceiptTest, PictureThatCannotBeDecodedIsLeftOut) {
  PrintRequest r = request();
  // An undecodable logo and a missing second picture are both left out. The second caption is
  // dropped along with its picture.
  r.logoFile = shop.file("broken.jpg");
  r.secondPicture = shop.file("missing.png");
  r.secondCaption = QStringLiteral("第二张");
  const PrintOutcome out = PrintReceipt(printer, r);
  ASSERT_TRUE(out.printed());
  EXPECT_EQ(printer.lastPrinted()->imageCount(), 1);
  EXPECT_FALSE(printer.lastPrinted()->texts().contains("第二张"));
}

TEST_F(PrintReceiptTest, PicturesByExtension) {
  EXPECT_FALSE(LoadReceiptPicture(shop.file("qr.bmp")).isNull());
  // An upper-case extension is still accepted. A .gif is refused even though its bytes are a valid
  // BMP.
  QFile::copy(shop.file("qr.bmp"), shop.file("QR.BMP"));
  EXPECT_FALSE(LoadReceiptPicture(shop.file("QR.BMP")).isNull());
  QFile::copy(shop.file("qr.bmp"), shop.file("qr.gif"));
  EXPECT_TRUE(LoadReceiptPicture(shop.file("qr.gif")).isNull());
  // An empty path, a missing file and undecodable bytes all give a null image rather than an
  // error.
  EXPECT_TRUE(LoadReceiptPicture({}).isNull());
  EXPECT_TRUE(LoadReceiptPicture(shop.file("none.png")).isNull());
  EXPECT_TRUE(LoadReceiptPicture(shop.file("broken.jpg")).isNull());
}

TEST_F(PrintReceiptTest, PrinterNotInstalledPrintsNothingAndSaysSo) {
  PrintRequest r = request();
  r.printerName = QStringLiteral("Kitchen");
  const PrintOutcome out = PrintReceipt(printer, r);
  EXPECT_EQ(out.status, PrintOutcome::Status::NoPrinter);
  EXPECT_EQ(out.reason, "未找到打印机“Kitchen”，小票未打印");
  // startAttempts of 0 shows the printer check happens before any job is begun.
  EXPECT_EQ(printer.startAttempts, 0);
  // With no printer name at all, the outcome gets a different reason, one that names no printer.
  r.printerName.clear();
  EXPECT_EQ(PrintReceipt(printer, r).reason, "未设置打印机，小票未打印");
}

TEST_F(PrintReceiptTest, FailureAtTheStart) {
  printer.failAtStart = true;
  const PrintOutcome out = PrintReceipt(printer, request());
  EXPECT_EQ(out.status, PrintOutcome::Status::Failed);
  // The reason is the text the printer gave at start, passed back unchanged;
  // ReceiptPrintFailedMessage then wraps it for the user.
  EXPECT_EQ(out.reason, "打印机缺纸");
  EXPECT_EQ(ReceiptPrintFailedMessage(out.reason), "小票打印失败：打印机缺纸，可按“打印上一单”重新打印");
}

TEST_F(PrintReceiptTest, FailureInTheMiddleAbortsTheJob) {
  // The fake fails after three draw operations. The job is aborted, keeps those three ops and is
  // not counted as printed.
  printer.failAfterOps = 3;
  const PrintOutcome out = PrintReceipt(printer, request());
  EXPECT_EQ(out.status, PrintOutcome::Status::Failed);
  EXPECT_EQ(out.reason, "打印机缺纸");
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_TRUE(printer.jobs[0].aborted);
  EXPECT_EQ(printer.jobs[0].ops.size(), 3u);
  EXPECT_EQ(printer.printedCount(), 0);
}

TEST_F(PrintReceiptTest, MissingTextFile) {
  PrintRequest r = request();
  // A text file that cannot be read fails before any job is created, and the reason names the
  // file.
  r.textFile = shop.file("日统计.txt");
  const PrintOutcome out = PrintReceipt(printer, r);
  EXPECT_EQ(out.status, PrintOutcome::Status::Failed);
  EXPECT_EQ(out.reason, "无法读取日统计.txt");
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(PrintReceiptTest, DrawsOnAPdfPrinterAt203Dpi) {
  // A PDF QPrinter at 203 dpi with a 72 mm page and no margins runs the painter path with real
  // font metrics.
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(shop.file("receipt.pdf"));
  pdf.setResolution(203);
  pdf.setFullPage(true);
  ASSERT_TRUE(pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(72, 200), QPageSize::Millimeter),
                                            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))));
  QString error;
  std::unique_ptr<platform::PrintJob> job = platform::BeginPrinterJob(pdf, &error);
  ASSERT_TRUE(job) << error.toStdString();
  const platform::PageMetrics m = job->metrics();
  EXPECT_EQ(m.dpi, 203);
  // 72 / 25.4 x 203 is about 575.4, hence the tolerance of 2.
  EXPECT_NEAR(m.width, 575, 2);  // 72 mm at 203 dpi
  // The monospaced body font counts a CJK character as two columns.
  const int latin = job->textWidth(QStringLiteral("ab"), ReceiptBodyFont());
  EXPECT_GT(latin, 0);
  EXPECT_EQ(job->textWidth(QStringLiteral("好"), ReceiptBodyFont()), latin);
  // 32 dashes measure 16 times the two-letter width, so each dash takes one column and a 32-column
  // rule fits within the page.
  EXPECT_EQ(job->textWidth(QString(32, '-'), ReceiptBodyFont()), 16 * latin);
  EXPECT_LE(job->textWidth(QString(32, '-'), ReceiptBodyFont()), m.width);
  std::string bytes = ReceiptFileBytes("好运来\r\n可乐 2 6.00\r\n");
  // Here the layout measures with the job's own font metrics, not with the model widths used by
  // the layout golden cases.
  ReceiptLayout layout(m,
                       [&](const QString& t, const platform::PrintFont& f) { return job->textWidth(t, f); });
  // With no pictures given, every op produced from this file must be text.
  for (const ReceiptDrawOp& op : layout.layout(bytes, {})) {
    ASSERT_EQ(op.kind, ReceiptDrawOp::Kind::Text);
    ASSERT_TRUE(job->drawText(op.x, op.y, op.text, op.font));
  }
  QImage qr(240, 240, QImage::Format_RGB32);
  qr.fill(Qt::black);
  // The rectangle matches a 258-pixel square picture centred at x 159.
  ASSERT_TRUE(job->drawImage(QRect(159, 200, 258, 258), qr));
  ASSERT_TRUE(job->finish()) << job->error().toStdString();
  QFile f(shop.file("receipt.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdfBytes = f.readAll();
  // Only the PDF header and a plausible size are checked, not what was drawn.
  EXPECT_TRUE(pdfBytes.startsWith("%PDF"));
  EXPECT_GT(pdfBytes.size(), 1000);
}

}  // namespace
}  // namespace shop::till::test
