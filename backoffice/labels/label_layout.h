#pragma once
// Price labels: one layout in millimetres, drawn on the label window's
// preview and on a print job alike, and the print run over the queue.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/services/labels/label_queue.h"

class QPainter;

namespace shop::platform {
class PrintJob;
class ReceiptPrinter;
}  // namespace shop::platform

namespace shop::bo {

// The label's band, where its three objects stand.
inline constexpr double kLabelBandWidthMm = 40;
inline constexpr double kLabelBandHeightMm = 26;

// The label size of the window's boxes: whole millimetres, 40 x 30 when a
// box holds no whole number greater than 0.
QSizeF LabelSizeFromBoxes(const QString& widthText, const QString& heightText);
// The preview's side in pixels for a box: 3 pixels a millimetre, 0 when the
// box holds no whole number.
int PreviewSide(const QString& boxText);

struct LabelItem {
  enum class Kind { Text, Bars };
  Kind kind = Kind::Text;
  QRectF mm;          // from the band's top-left corner
  QString text;       // Text
  double points = 8;  // Text: font size
  QImage bars;        // Bars: one pixel a module
};
// Name at 0.47, price at 4.62, the Code 128 B barcode (32.54 x 12, its code
// under the bars) at 9.15. A code the barcode cannot carry is printed as
// text where the bars would be.
std::vector<LabelItem> LabelLayout(const LabelRow& row);
// "￥15.00".
QString LabelPriceText(double price);

// Draws one label at (0, 0) of the job's page; false when the job failed.
[[nodiscard]] bool DrawLabel(platform::PrintJob& job, const LabelRow& row);
// The same label on a painter at pxPerMm (the preview).
void PaintLabel(QPainter& painter, const LabelRow& row, double pxPerMm);

struct [[nodiscard]] LabelPrintResult {
  bool ok = false;
  QString message;               // why nothing was printed
  std::vector<int64_t> printed;  // the queue rows that went to the printer
};
// One label a page of pageMm on printerName (the default printer when
// empty). The rows count as printed only when the job began and ended
// cleanly; an empty queue prints nothing.
LabelPrintResult PrintLabels(platform::ReceiptPrinter& printer, const QString& printerName, const QSizeF& pageMm,
                             const std::vector<LabelRow>& rows);
// The same run on a job the caller began (a PDF printer).
LabelPrintResult PrintLabelsOn(platform::PrintJob& job, const std::vector<LabelRow>& rows);

}  // namespace shop::bo
