#pragma once
// Price labels: one layout in printer dots, drawn on a print job and on the
// label window's preview alike, and the print run over the queue.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/services/labels/label_queue.h"
#include "platform/receipt_printer.h"

namespace shop::bo {

// Nothing is drawn nearer the page's left, right and bottom edges than this:
// label printers lose the outermost dots, and a scanner needs the white.
inline constexpr double kLabelMarginMm = 1.5;
// White on each side of the bars, in modules; scanners want ten.
inline constexpr int kLabelQuietModules = 10;
// The widest module drawn: wider bars only make a long symbol.
inline constexpr double kLabelMaxModuleMm = 0.4;
// The bars' height and the least a scanner still reads comfortably.
inline constexpr double kLabelBarsHeightMm = 9.2;
inline constexpr double kLabelMinBarsHeightMm = 5;

// The label size of the window's boxes: whole millimetres, 40 x 30 when a
// box holds no whole number greater than 0.
QSizeF LabelSizeFromBoxes(const QString& widthText, const QString& heightText);
// The preview's side in pixels for a box: 3 pixels a millimetre, 0 when the
// box holds no whole number.
int PreviewSide(const QString& boxText);

struct LabelItem {
  enum class Kind { Text, Bars };
  Kind kind = Kind::Text;
  QRect dots;         // on the page, in device dots
  QString text;       // Text
  double points = 8;  // Text: font size
  QImage bars;        // Bars: one pixel a dot across, one row high
};

struct LabelLayout {
  std::vector<LabelItem> items;
  int dotsPerModule = 0;  // 0 when there are no bars
  QString refusal;        // why the label cannot carry its barcode at this size
};

using LabelTextWidth = std::function<int(const QString&, const platform::PrintFont&)>;

// Name at 0.47 mm, price at 4.62 mm and the Code 128 B barcode at 9.15 mm
// from the top, all from the left margin, texts cut to fit the page; on a
// label larger than 40 x 30 mm positions and fonts grow by as much as both
// its sides allow. Each module of the bars is the same whole number of dots,
// with the quiet zone inside the margins; the bars reach down to the code,
// printed under them above the bottom margin. A code the barcode
// cannot carry is printed as text where the bars would be. A page too small
// for the bars gets the texts and a refusal.
LabelLayout LayOutLabel(const LabelRow& row, const QSize& pageDots, int dpi, const LabelTextWidth& textWidth);
// "￥15.00".
QString LabelPriceText(double price);

// Draws one label at the top-left of the job's page; false when the job failed.
[[nodiscard]] bool DrawLabel(platform::PrintJob& job, const LabelLayout& layout);
// One label as a picture of pageMm at dpi, drawn as a print job draws it (the
// preview, and a check that the bars decode).
QImage RenderLabel(const LabelRow& row, const QSizeF& pageMm, int dpi);

struct [[nodiscard]] LabelPrintResult {
  bool ok = false;
  QString message;               // why nothing was printed
  std::vector<int64_t> printed;  // the queue rows that went to the printer
};
// One label a page of pageMm on printerName (the default printer when
// empty). The rows count as printed only when the job began and ended
// cleanly; an empty queue prints nothing, and a queue with a label its page
// cannot carry prints nothing and says so.
LabelPrintResult PrintLabels(platform::ReceiptPrinter& printer, const QString& printerName,
                             const QSizeF& pageMm, const std::vector<LabelRow>& rows);
// The same run on a job the caller began (a PDF printer), laid out on its page.
LabelPrintResult PrintLabelsOn(platform::PrintJob& job, const std::vector<LabelRow>& rows);

// "已打印3张标签，已从待打印列表中移除" after a print.
QString LabelsPrintedText(size_t count);

}  // namespace shop::bo
