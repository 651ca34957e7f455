/*
 * Turns a laid-out ReportDocument into painted output. PrintDocument and ExportPdf both set the
 * printer to an unmargined A4 page in the document's orientation, then paint every page through
 * PaintPage, which scales each item's millimetre coordinates by a dots-per-millimetre factor taken
 * from the paper width. TextInk repeats PaintPage's text placement at a fixed ten dots a
 * millimetre, so a caller learns where letters land without a device. RunReport reads the template
 * and checks its bindings against the data before opening the preview that lays the report out;
 * ShowPreview opens a preview for a document laid out already.
 */
#include "common/report/report_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "common/report/report_preview.h"
#include "common/ui/prompter.h"

namespace shop::report {

namespace {

// Zero margins and full-page mode put the painter's origin at the paper's corner, so an item at
// x=10 lands 10 mm from the edge.
void SetUpPrinter(QPrinter& printer, const ReportDocument& doc) {
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The template's margins are part of its coordinates.
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setDocName(doc.name);
}

// A failed begin or page break returns at once, leaving the remaining pages unpainted.
bool Paint(QPrinter& printer, const ReportDocument& doc) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  // Device pixels per millimetre from paper width over page width: a 210 mm wide page at 1200 dpi
  // is about 9921 px, so about 47.2 dots a millimetre.
  const double dotsPerMm = paper.width() / doc.pageSize.width();
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    // A page break precedes every page but the first, so n pages give n-1 breaks.
    if (i > 0 && !printer.newPage()) return false;
    PaintPage(painter, doc, doc.pages[i], dotsPerMm);
  }
  return painter.end();
}

// The text's box on the device less the half millimetre each side it keeps clear.
QRectF InnerBox(const QRectF& box, double dotsPerMm) {
  return box.adjusted(0.5 * dotsPerMm, 0, -0.5 * dotsPerMm, 0);
}

QFont ItemFont(const ReportDocument& doc, const DrawItem& it, double dotsPerMm) {
  // Points become whole device pixels, rounded and at least 1: 9 pt at 10 dots/mm is 9*25.4/72*10
  // = 31.75, so 32 pixels.
  QFont f(doc.fontFamily);
  // Points to millimetres to device pixels.
  f.setPixelSize(std::max(1, static_cast<int>(it.size * 25.4 / 72.0 * dotsPerMm + 0.5)));
  f.setBold(it.bold);
  return f;
}

}  // namespace

QRectF TextInk(const ReportDocument& doc, const DrawItem& item) {
  constexpr double kDots = 10;  // measured at ten dots a millimetre
  const QRectF box = item.rect;
  // Narrowed exactly as PaintPage narrows the box, so the alignment computed here matches the
  // drawing.
  const QRectF inner =
      InnerBox(QRectF(box.x() * kDots, box.y() * kDots, box.width() * kDots, box.height() * kDots), kDots);
  // The full advance, not the elided one: the ink may run past the box.
  const double w = QFontMetricsF(ItemFont(doc, item, kDots)).horizontalAdvance(item.text);
  double left = inner.left();
  // For an inner box 5..295 and a width of 100: left gives 5, right gives 195, centred gives
  // 150-50 = 100.
  if (item.align & Qt::AlignRight)
    left = inner.right() - w;
  else if (item.align & Qt::AlignHCenter)
    left = inner.center().x() - w / 2;
  return QRectF(left / kDots, box.y(), w / kDots, box.height());
}

void PaintPage(QPainter& painter, const ReportDocument& doc, const ReportPage& page, double dotsPerMm) {
  auto px = [dotsPerMm](const QRectF& r) {
    return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
  };
  for (const DrawItem& it : page.items) {
    QPen pen(Qt::black);
    // Never thinner than one pixel; the 0.2 mm default at 10 dots/mm is 2 px.
    pen.setWidthF(std::max(1.0, it.penWidth * dotsPerMm));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = px(it.rect);
    switch (it.kind) {
      case DrawItem::Kind::Line:
        // A line item's rect runs from its start to its end point, so the line is the rect's
        // diagonal, drawn backwards when width or height is negative.
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
      case DrawItem::Kind::Frame:
        painter.drawRect(r);
        break;
      case DrawItem::Kind::Text: {
        painter.setFont(ItemFont(doc, it, dotsPerMm));
        if (it.frame) painter.drawRect(r);
        const QRectF inner = InnerBox(r, dotsPerMm);
        const QFontMetricsF metrics(painter.font(), painter.device());
        // Measured on the painter's device, so the widths compared are the widths drawn; only text
        // wider than the inner box is elided.
        const QString shown = metrics.horizontalAdvance(it.text) <= inner.width()
                                  ? it.text
                                  : metrics.elidedText(it.text, Qt::ElideRight, inner.width());
        painter.drawText(inner, static_cast<int>(it.align | Qt::AlignVCenter), shown);
        break;
      }
    }
  }
}

bool PrintDocument(QPrinter& printer, const ReportDocument& doc) {
  SetUpPrinter(printer, doc);
  return Paint(printer, doc);
}

// The probe opens in append mode so an existing file is not truncated, and a file it created is
// removed again.
bool ExportPdf(const ReportDocument& doc, const QString& path, QString* error) {
  // QPrinter reports an unwritable file only as a failed begin(); try the file first.
  {
    QFile probe(path);
    const bool existed = probe.exists();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
      if (error) *error = QStringLiteral("无法写入文件 %1").arg(QFileInfo(path).fileName());
      return false;
    }
    probe.close();
    if (!existed) probe.remove();
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  SetUpPrinter(printer, doc);
  // A failed begin or page break gets the same message as an unwritable file.
  if (!Paint(printer, doc)) {
    if (error) *error = QStringLiteral("无法写入文件 %1").arg(QFileInfo(path).fileName());
    return false;
  }
  return true;
}

void ShowPreview(ReportDocument doc, QWidget* parent, const std::function<void(QDialog&)>& run) {
  // The dialog lives on this stack frame, so run must be done with it before returning.
  ReportPreview preview(std::move(doc), parent);
  if (run)
    run(preview);
  else
    preview.exec();
}

bool RunReport(const QString& appPath, const QString& stem, ReportData data, QWidget* parent,
               const std::function<void(QDialog&)>& run, const ui::OpenPath& openPath) {
  TemplateResult t = ReadReportTemplate(appPath, stem);
  if (!t.ok()) {
    // A path starting with ':' is a Qt resource, so only a real file on disk gets the hint below.
    QString text = t.error.text();
    // The folder's file is read in place of the built-in template: say
    // where it is and how to go back to the built-in one.
    if (!t.error.file.startsWith(u':') && QFileInfo::exists(t.error.file))
      text += QStringLiteral("\n请改正这个文件，或把它删除以使用程序自带的模板：\n%1")
                  .arg(QDir::toNativeSeparators(QFileInfo(t.error.file).absoluteFilePath()));
    ui::ShowErrorBox(text);
    return false;
  }
  {
    // Checked in its own scope before the preview exists, so a missing dataset is reported before
    // any layout starts and data is still whole to be moved.
    ReportLayout bindings(*t.tmpl, data);
    if (const std::optional<TemplateError> e = bindings.check()) {
      ui::ShowErrorBox(e->text());
      return false;
    }
  }
  // Laid out on the pool while the preview shows each page as it comes.
  ReportPreview preview(std::move(*t.tmpl), std::move(data), parent);
  preview.setOpenPath(openPath);
  if (run)
    run(preview);
  else
    preview.exec();
  // True once the preview has been shown, whatever the user did in it.
  return true;
}

}  // namespace shop::report
