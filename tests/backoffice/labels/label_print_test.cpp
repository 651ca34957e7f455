// Labels: the Code 128 B bars, the layout on a recorded print job, a real
// reader over every label size, the PDF pages, and what a failed or refused
// print leaves in the queue.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "backoffice/labels/label_layout.h"
#include "common/ui/qr_image.h"
#include "platform/receipt_printer.h"
#include "tests/support/barcode_decoder.h"
#include "tests/support/fake_printer.h"

namespace shop::test {
namespace {

// Bars and spaces of a Code 128 character from its six widths.
QString Pattern(const char* widths) {
  // Each digit is a run width in modules, and the runs alternate bar, space, bar, starting with a
  // bar. "211214" gives "11" "0" "1" "00" "1" "0000", which is the 11 modules of one character;
  // the seven-digit stop pattern gives 13.
  QString out;
  bool bar = true;
  // The digit's value is taken as *w - '0', and the for step flips bar after each digit, so the
  // run colours alternate without a separate counter.
  for (const char* w = widths; *w; ++w, bar = !bar) out += QString(*w - '0', bar ? u'1' : u'0');
  return out;
}

// QRect's right() and bottom() are inclusive, so the edge pixels are tested too. A pixel counts as
// white at gray 200 or more. An area with no rows or columns returns true.
bool IsWhite(const QImage& img, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(img.pixel(x, y)) < 200) return false;
  return true;
}

// Only the top row is read, one pixel per column, and gray below 128 counts as a bar. This assumes
// the rendered code is one pixel wide per module.
QString Modules(const QImage& img) {
  QString out;
  for (int x = 0; x < img.width(); ++x) out += qGray(img.pixel(x, 0)) < 128 ? u'1' : u'0';
  return out;
}

TEST(Code128Test, BarsMatchTheHandComputedPattern) {
  // Start B (104), "A" (33), "1" (17), check (104 + 33 + 2*17) % 103 = 68, stop.
  const QString expected =
      Pattern("211214") + Pattern("111323") + Pattern("123221") + Pattern("141221") + Pattern("2331112");
  // The whole string is compared, so the image must start at the start character with no white
  // before it and end with the stop pattern. That is 4 × 11 + 13 = 57 modules.
  EXPECT_EQ(Modules(ui::RenderCode128B("A1")).toStdString(), expected.toStdString());
  // Text that Code 128 B cannot carry, such as non-Latin characters or an empty code, gives a null
  // image rather than bars. Callers check isNull, and label printing then falls back to text.
  EXPECT_TRUE(ui::RenderCode128B(QStringLiteral("条码")).isNull());
  EXPECT_TRUE(ui::RenderCode128B("").isNull());
}

TEST(LabelSizeTest, BoxesToPageAndPreview) {
  struct Row {
    const char* w;
    const char* h;
    QSizeF page;
    // pw and ph are the expected preview sides for the width text and the height text. They are 3
    // per millimetre (40 → 120, 25 → 75), and 0 when the box text is refused.
    int pw, ph;
  };
  // "40.5", "" and "abc" are refused, and the page then falls back to 40 x 30 mm. "40.5" shows
  // that a fractional millimetre value does not count as a size.
  for (const Row& r : {Row{"40", "30", {40, 30}, 120, 90}, Row{"50", "25", {50, 25}, 150, 75},
                       Row{"40.5", "30", {40, 30}, 0, 90}, Row{"", "abc", {40, 30}, 0, 0}}) {
    EXPECT_EQ(bo::LabelSizeFromBoxes(r.w, r.h), r.page) << r.w << "x" << r.h;
    EXPECT_EQ(bo::PreviewSide(r.w), r.pw) << r.w;
    EXPECT_EQ(bo::PreviewSide(r.h), r.ph) << r.h;
  }
}

TEST(LabelPrintTest, OneLabelAPageWithTheObjectsInPlace) {
  FakePrinter printer;
  // 25.4 mm is one inch, so 254 dpi gives exactly 10 dots per mm and the 50 x 25 mm page is 500 x
  // 250 dots. This keeps the expected positions below in whole dots.
  printer.page.dpi = 254;  // ten dots a millimetre
  // The fields are rowid, code, name and price. The rowids come back in printed, the list that the
  // queue's RemovePrintedLabels takes.
  const std::vector<bo::LabelRow> rows = {{11, "6901234", "矿泉水", 2}, {12, "6901235", "绿茶", 3.5}};
  const bo::LabelPrintResult r = bo::PrintLabels(printer, "POS58", QSizeF(50, 25), rows);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.printed, (std::vector<int64_t>{11, 12}));
  const FakeJob* job = printer.lastPrinted();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->pageMm, QSizeF(50, 25));
  // There is one page per label. In the recorded ops a "page" entry separates two labels, and no
  // such entry follows the last label.
  EXPECT_EQ(job->pages, 2);
  QStringList ops;
  for (const FakeDrawOp& op : job->ops) ops << op.describe();
  // Every text op is expected in this family. The name and price are at 9 pt and the digits at 6
  // pt, and the price is written with two decimals, so 2 becomes "￥2.00".
  const QString family = platform::kReceiptTitleFamily;
  // 15 dots of margin; 112 modules of 3 dots (the most 470 dots hold with
  // the quiet zones), so the bars start 30 dots into the margin's white;
  // they reach down to the code, whose line ends at the bottom margin.
  EXPECT_EQ(ops, (QStringList{
                     QString("text \"%1 9\" 15,5 \"矿泉水\"").arg(family),
                     QString("text \"%1 9\" 15,46 \"￥2.00\"").arg(family),
                     "image 45,92 336x122",
                     QString("text \"%1 6\" 45,214 \"6901234\"").arg(family),
                     "page",
                     QString("text \"%1 9\" 15,5 \"绿茶\"").arg(family),
                     QString("text \"%1 9\" 15,46 \"￥3.50\"").arg(family),
                     "image 45,92 336x122",
                     QString("text \"%1 6\" 45,214 \"6901235\"").arg(family),
                 }));
}

// The whole of a label as a scanner sees it: the bars decode, with their
// quiet zones inside the margins and nothing drawn in the margins.
TEST(LabelScanTest, EveryLabelSizeDecodesAtLabelPrinterResolutions) {
  // The sizes run from 30 x 20 mm to 100 x 70 mm. Each is crossed with three printer resolutions
  // and with codes of different lengths and characters.
  const QSizeF sizes[] = {{40, 30}, {50, 25}, {30, 20}, {60, 40}, {70, 50}, {100, 70}};
  const QString codes[] = {"6901234567892", "123456", "A1", "AB-12/x"};
  for (const int dpi : {203, 300, 600}) {
    for (const QSizeF& size : sizes) {
      for (const QString& code : codes) {
        const QString what =
            QString("%1 at %2x%3 mm, %4 dpi").arg(code).arg(size.width()).arg(size.height()).arg(dpi);
        // The name is far longer than any label is wide. The edge checks below therefore also show
        // that long text is kept out of the side margins.
        const bo::LabelRow row{1, code, QStringLiteral("特别长的商品名称特别长的商品名称特别长的商品名称"),
                               9.9};
        const QImage label = bo::RenderLabel(row, size, dpi);
        ASSERT_FALSE(label.isNull()) << what.toStdString();
        // Exactly one decode is expected. So the bars read back as the code, and no other part of
        // the label reads as a second barcode.
        EXPECT_EQ(DecodeCode128(label), QStringList{code}) << what.toStdString();
        // The margin is converted from mm to dots with the same rounding as the layout. The top
        // edge is not checked, because the name line starts above the margin (y 5 in the recorded
        // 254 dpi job).
        const int side = qRound(bo::kLabelMarginMm * dpi / 25.4);
        EXPECT_TRUE(IsWhite(label, QRect(0, 0, side, label.height()))) << "left edge " << what.toStdString();
        EXPECT_TRUE(IsWhite(label, QRect(label.width() - side, 0, side, label.height())))
            << "right edge " << what.toStdString();
        EXPECT_TRUE(IsWhite(label, QRect(0, label.height() - side, label.width(), side)))
            << "bottom edge " << what.toStdString();
      }
    }
  }
}

// The lowest row with ink, -1 on a blank picture.
int LowestInk(const QImage& img) {
  // The image is scanned from the bottom row upward, and each row is tested as a one-pixel-high
  // area. The first row that is not white is the answer.
  for (int y = img.height() - 1; y >= 0; --y)
    if (!IsWhite(img, QRect(0, y, img.width(), 1))) return y;
  return -1;
}

// Every label size is used down to its bottom margin, and a larger label
// has larger texts and digits, not the 40 x 30 layout in its top corner.
TEST(LabelScanTest, EveryLabelSizeUsesItsHeightAndLargerOnesLargerTexts) {
  struct Size {
    QSizeF mm;
    double textPoints;
    double codePoints;
  };
  const int dpi = 203;
  // The text measurer is fixed at 203 dpi, the same resolution as the rendered labels, so the
  // layout sizes its texts as the printer would.
  const auto width = [](const QString& t, const platform::PrintFont& f) {
    return platform::ModelTextWidth(t, f, 203);
  };
  for (const Size& s : {Size{{40, 30}, 9, 6}, Size{{50, 25}, 9, 6}, Size{{30, 20}, 9, 6},
                        Size{{60, 40}, 12, 8}, Size{{70, 50}, 15, 10}, Size{{100, 70}, 21, 14}}) {
    const QString what = QString("%1x%2 mm").arg(s.mm.width()).arg(s.mm.height());
    const bo::LabelRow row{1, "6901234567892", QStringLiteral("矿泉水"), 2};
    const QImage label = bo::RenderLabel(row, s.mm, dpi);
    const int margin = qRound(bo::kLabelMarginMm * dpi / 25.4);
    // The digits' line ends at the margin; below the digits only the line's own spacing.
    const int blankBelow = label.height() - margin - 1 - LowestInk(label);
    // The blank strip is converted to mm. It may be at most 15% of the label height plus 0.5 mm,
    // so a big label cannot keep the small layout in its top part.
    EXPECT_LE(blankBelow * 25.4 / dpi, 0.15 * s.mm.height() + 0.5) << what.toStdString();
    const bo::LabelLayout layout = bo::LayOutLabel(
        row, QSize(qRound(s.mm.width() * dpi / 25.4), qRound(s.mm.height() * dpi / 25.4)), dpi, width);
    ASSERT_TRUE(layout.refusal.isEmpty()) << what.toStdString();
    // There are four items: name, price, bars and digits. Items 0 and 1 are the two text lines,
    // and item 3 is the digits line whose size and bottom are checked.
    ASSERT_EQ(layout.items.size(), 4u) << what.toStdString();
    EXPECT_EQ(layout.items[0].points, s.textPoints) << what.toStdString();
    EXPECT_EQ(layout.items[1].points, s.textPoints) << what.toStdString();
    EXPECT_EQ(layout.items[3].points, s.codePoints) << what.toStdString();
    // The digits' box must end within 15% of the label height above the inner bottom edge. It must
    // also not cross that edge.
    EXPECT_GE(layout.items[3].dots.bottom(), label.height() - margin - 1 - qRound(0.15 * label.height()))
        << what.toStdString();
    EXPECT_LE(layout.items[3].dots.bottom(), label.height() - margin - 1) << what.toStdString();
  }
}

// The bars must be an exact multiple of the module count. With whole dots per module every bar
// keeps its width, and the white on each side is kLabelQuietModules modules wide.
TEST(LabelScanTest, BarsAreWholeDotsWithTenModulesOfWhiteEachSide) {
  for (const int dpi : {203, 300}) {
    const bo::LabelRow row{1, "6901234567892", "品", 1};
    const QImage modules = ui::RenderCode128B(row.code);
    const bo::LabelLayout layout = bo::LayOutLabel(
        row, QSize(qRound(50 * dpi / 25.4), qRound(25 * dpi / 25.4)), dpi,
        [](const QString& t, const platform::PrintFont& f) { return platform::ModelTextWidth(t, f, 203); });
    ASSERT_TRUE(layout.refusal.isEmpty());
    ASSERT_GE(layout.dotsPerModule, 1);
    const auto bars = std::find_if(layout.items.begin(), layout.items.end(), [](const bo::LabelItem& i) {
      return i.kind == bo::LabelItem::Kind::Bars;
    });
    ASSERT_NE(bars, layout.items.end());
    // dotsPerModule is at least 1, and the bar box is the module count times that many dots. The
    // bars image has that same width, so nothing is resampled when it is drawn.
    EXPECT_EQ(bars->dots.width(), modules.width() * layout.dotsPerModule) << dpi;
    EXPECT_EQ(bars->bars.width(), bars->dots.width()) << dpi;
    const int margin = qRound(bo::kLabelMarginMm * dpi / 25.4);
    // The quiet zone is given in modules, so its width in dots grows with the module size. For
    // example, 10 modules at 3 dots per module need 30 dots.
    const int quiet = bo::kLabelQuietModules * layout.dotsPerModule;
    EXPECT_GE(bars->dots.left() - margin, quiet) << dpi;
    // The white to the right is measured from the inner edge of the right margin. The extra 1 is
    // there because right() is the last bar column itself.
    EXPECT_GE(qRound(50 * dpi / 25.4) - margin - bars->dots.right() - 1, quiet) << dpi;
  }
}

TEST(LabelScanTest, TheReaderRefusesBarsWithoutTheirQuietZone) {
  // The old layout: the bars from the page's left edge, stretched over 32.54 mm.
  const int dpi = 300;
  // At 300 dpi the page is 591 x 295 dots: 50 mm gives 590.55, which rounds to 591. The bars are
  // drawn from x 0, so there is no white at all to their left.
  QImage page(qRound(50 * dpi / 25.4), qRound(25 * dpi / 25.4), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  p.drawImage(QRect(0, qRound(9.15 * dpi / 25.4), qRound(32.54 * dpi / 25.4), qRound(9.2 * dpi / 25.4)),
              ui::RenderCode128B("6901234567892"));
  p.end();
  // An empty result shows that the decoder itself demands the quiet zone. The decodes in the scan
  // tests above therefore also prove that the white is present.
  EXPECT_TRUE(DecodeCode128(page).isEmpty());
}

TEST(LabelScanTest, APageTooSmallForTheBarsIsRefusedAndPrintsNothing) {
  struct Row {
    const char* name;
    QSizeF size;
    const char* message;
  };
  // The whole batch is refused even though "A1" alone would fit. The message names the code that
  // sets the minimum width, or gives the minimum height.
  for (const Row& r : {Row{"too narrow", {25, 30}, "标签宽度不够，条码“6901234567892”至少要28毫米宽"},
                       Row{"too low", {40, 15}, "标签高度不够，条码至少要18毫米高"}}) {
    FakePrinter printer;  // 203 dpi
    const bo::LabelPrintResult p =
        bo::PrintLabels(printer, "", r.size, {{1, "A1", "甲", 1}, {2, "6901234567892", "乙", 1}});
    EXPECT_FALSE(p.ok) << r.name;
    EXPECT_EQ(p.message.toStdString(), r.message) << r.name;
    EXPECT_TRUE(p.printed.empty()) << r.name;
    // A refusal is decided before any job starts. No rows are reported printed, so the queue keeps
    // all of them.
    EXPECT_EQ(printer.printedCount(), 0) << r.name;
  }
}

// "条码一" cannot become bars, so its label shows the code as a third text line instead. The batch
// still succeeds, and both rows count as printed.
TEST(LabelPrintTest, ACodeTheBarsCannotCarryPrintsAsTextAndTheBatchGoesOn) {
  FakePrinter printer;
  const bo::LabelPrintResult r = bo::PrintLabels(
      printer, "", QSizeF(40, 30), {{1, QStringLiteral("条码一"), "甲", 1}, {2, "B2", "乙", 1}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.printed.size(), 2u);
  EXPECT_EQ(printer.lastPrinted()->texts().mid(0, 3), (QStringList{"甲", "￥1.00", "条码一"}));
  // The last job holds both labels. Its first three texts belong to the first label, and its
  // single image is the bars of "B2".
  EXPECT_EQ(printer.lastPrinted()->imageCount(), 1);
}

TEST(LabelPrintTest, FailuresPrintNothingAndReportWhy) {
  const std::vector<bo::LabelRow> rows = {{1, "A1", "甲", 1}, {2, "A2", "乙", 1}};
  struct Row {
    const char* name;
    bool failAtStart;
    int failAfter;
    const char* printerName;
    const char* defaultName;
  };
  // The four cases are: the job fails to start; it fails after five draw ops, which is partway
  // into the second label; a named printer is not the one known; and there is neither a name nor a
  // default.
  for (const Row& r :
       {Row{"printer gone", true, -1, "POS58", "POS58"}, Row{"mid job", false, 5, "POS58", "POS58"},
        Row{"unknown printer", false, -1, "其它", "POS58"}, Row{"no printer at all", false, -1, "", ""}}) {
    FakePrinter printer;
    printer.failAtStart = r.failAtStart;
    printer.failAfterOps = r.failAfter;
    printer.defaultPrinter = r.defaultName;
    const bo::LabelPrintResult p = bo::PrintLabels(printer, r.printerName, QSizeF(40, 30), rows);
    EXPECT_FALSE(p.ok) << r.name;
    EXPECT_FALSE(p.message.isEmpty()) << r.name;
    // Even in the mid-job case, where the first label's ops were already drawn, no row is reported
    // printed. A failed job therefore leaves the whole batch in the queue.
    EXPECT_TRUE(p.printed.empty()) << r.name;
    EXPECT_EQ(printer.printedCount(), 0) << r.name;
  }
  FakePrinter printer;
  // An empty batch counts as success and never tries to start a job.
  const bo::LabelPrintResult empty = bo::PrintLabels(printer, "", QSizeF(40, 30), {});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(printer.startAttempts, 0);
}

TEST(LabelPrintTest, PdfHasOnePageALabelOfTheChosenSize) {
  QTemporaryDir dir;
  const QString path = dir.filePath("labels.pdf");
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(path);
  // ExactMatch keeps the custom 50 x 25 mm size. Without it, the size could be matched to a nearby
  // standard size.
  pdf.setPageSize(QPageSize(QSizeF(50, 25), QPageSize::Millimeter, {}, QPageSize::ExactMatch));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // Full-page mode with zero margins puts the drawing origin at the paper edge. The label's own
  // margins are then the only ones.
  pdf.setFullPage(true);
  QString error;
  std::unique_ptr<platform::PrintJob> job = platform::BeginPrinterJob(pdf, &error);
  ASSERT_TRUE(job) << error.toStdString();
  std::vector<bo::LabelRow> rows;
  for (int i = 0; i < 3; ++i) rows.push_back({i + 1, QString("C%1").arg(i), "品", 1});
  ASSERT_TRUE(bo::PrintLabelsOn(*job, rows).ok);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Each page object is counted with each of the three characters that can follow "/Type /Page".
  // This way "/Type /Pages" is never counted.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);
  // 50 x 25 mm in points.
  const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
  // Latin-1 maps each byte to one character, so the pattern can run over the raw PDF bytes.
  const QRegularExpressionMatch m = box.match(QString::fromLatin1(bytes));
  ASSERT_TRUE(m.hasMatch());
  // 50 mm is 141.7 pt and 25 mm is 70.9 pt. One point of tolerance allows for the rounding in the
  // file.
  EXPECT_NEAR(m.captured(1).toDouble(), 50 / 25.4 * 72, 1);
  EXPECT_NEAR(m.captured(2).toDouble(), 25 / 25.4 * 72, 1);
}

}  // namespace
}  // namespace shop::test
