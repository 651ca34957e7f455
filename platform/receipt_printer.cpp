/*
 * Implements receipt and label printing on QPrinter and QPainter, plus raw byte jobs through CUPS.
 * PrinterJob holds a painter open on one printer: begin() records the page metrics, draw calls
 * then lay text and images onto it, and finish() or abort() ends the run. The receipt body font is
 * laid out in fixed columns in which a wide character takes two cells. ok() latches the first
 * printer error into error_, after which every draw call fails. CupsReceiptPrinter builds jobs for
 * named printers, optionally sized in millimetres.
 */
#include "platform/receipt_printer.h"

#include <cups/cups.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "platform/system_printers.h"

namespace shop::platform {
namespace {

// The pixel size equals LineStep; for example, 10 pt at 300 dpi gives lround(41.67) = 42 px.
QFont ToQFont(const PrintFont& f, int dpi) {
  QFont q(f.family);
  q.setStyleHint(QFont::AnyStyle, QFont::PreferDefault);
  // The line step is the font's height in device pixels: set it exactly, so
  // layout and drawing agree on every device.
  q.setPixelSize(std::max(1, LineStep(f, dpi)));
  return q;
}

// Only the receipt body family is measured and drawn by columns; other families use Qt's own text
// layout.
bool IsColumnFont(const PrintFont& f) { return f.family == kReceiptBodyFamily; }

// Wide characters count two columns, so two narrow characters and one wide character count 4.
int ColumnCount(const QString& text) {
  int n = 0;
  for (char32_t c : text.toUcs4()) n += IsWideChar(c) ? 2 : 1;
  return n;
}

class PrinterJob : public PrintJob {
 public:
  // owned_ is null when the caller keeps the printer, as in BeginPrinterJob; in either case
  // printer_ must outlive the job.
  PrinterJob(std::unique_ptr<QPrinter> owned, QPrinter& printer)
      : owned_(std::move(owned)), printer_(printer) {}
  // A job destroyed while still painting is aborted rather than ended normally.
  ~PrinterJob() override {
    if (painter_.isActive()) abort();
  }

  // The paint rectangle is taken in pixels at the printer's own resolution, so later coordinates
  // are device pixels.
  bool begin(QString* error) {
    if (!painter_.begin(&printer_)) {
      *error = QStringLiteral("打印机无法开始打印");
      return false;
    }
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setPen(Qt::black);
    const int dpi = printer_.resolution();
    const QRect r = printer_.pageLayout().paintRectPixels(dpi);
    metrics_ = PageMetrics{r.width(), r.height(), dpi};
    return true;
  }

  PageMetrics metrics() const override { return metrics_; }

  int textWidth(const QString& text, const PrintFont& font) override {
    const QFontMetrics m(ToQFont(font, metrics_.dpi), &printer_);
    // Column text is measured as columns times the width of '0', the same cell width that drawText
    // uses.
    if (IsColumnFont(font)) return ColumnCount(text) * m.horizontalAdvance(QLatin1Char('0'));
    return m.horizontalAdvance(text);
  }

  bool drawText(int x, int y, const QString& text, const PrintFont& font) override {
    if (!ok()) return false;
    const int step = LineStep(font, metrics_.dpi);
    const QFont q = ToQFont(font, metrics_.dpi);
    painter_.setFont(q);
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    if (!IsColumnFont(font)) {
      // The box runs from x to the right edge of the page and is one line step high.
      painter_.drawText(QRect(x, y, std::max(1, metrics_.width - x), step), flags, text);
      return ok();
    }
    // The monospaced face's wide glyphs are a little narrower than two of its
    // narrow ones; each character goes into its own cell so that the columns
    // the receipt text counts stay in line.
    const int cell = QFontMetrics(q, &printer_).horizontalAdvance(QLatin1Char('0'));
    int col = 0;
    for (char32_t c : text.toUcs4()) {
      const int span = IsWideChar(c) ? 2 : 1;
      // Spaces draw nothing but still advance the column.
      if (c != U' ')
        painter_.drawText(QRect(x + col * cell, y, span * cell, step), flags, QString::fromUcs4(&c, 1));
      col += span;
    }
    return ok();
  }

  bool drawImage(const QRect& target, const QImage& image) override {
    if (!ok()) return false;
    painter_.drawImage(target, image);
    return ok();
  }

  bool newPage() override {
    if (!ok()) return false;
    if (!printer_.newPage()) error_ = QStringLiteral("打印机无法换页");
    return ok();
  }

  // Returns false when painting never began or was aborted; otherwise the painter is always ended,
  // and a generic message is kept only if no earlier error was recorded.
  bool finish() override {
    if (!painter_.isActive()) return false;
    const bool drawn = ok();
    if (!painter_.end() || !drawn || printer_.printerState() == QPrinter::Error) {
      if (error_.isEmpty()) error_ = QStringLiteral("打印任务未能完成");
      return false;
    }
    return true;
  }

  void abort() override {
    printer_.abort();
    if (painter_.isActive()) painter_.end();
  }

  QString error() const override { return error_; }

 private:
  // Once error_ is set it stays set, so one printer error makes every later draw, page or finish
  // call fail.
  bool ok() {
    if (error_.isEmpty() && printer_.printerState() == QPrinter::Error) error_ = QStringLiteral("打印机出错");
    return error_.isEmpty() && painter_.isActive();
  }

  std::unique_ptr<QPrinter> owned_;
  QPrinter& printer_;
  QPainter painter_;
  PageMetrics metrics_;
  QString error_;
};

}  // namespace

int LineStep(const PrintFont& font, int dpi) {
  // A negative point size is treated as its absolute value; for example, 8 pt at 300 dpi gives
  // lround(33.3) = 33.
  return static_cast<int>(std::lround(std::abs(font.pointSize) * dpi / 72.0));
}

bool IsWideChar(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Each column is half a line step wide, using integer division; for example, 3 columns at 10 pt
// and 300 dpi give 3 * 42 / 2 = 63.
int ModelTextWidth(const QString& text, const PrintFont& font, int dpi) {
  return ColumnCount(text) * LineStep(font, dpi) / 2;
}

// Returns the installed spelling of a case-insensitive match, or an empty string when there is no
// match or the name is empty.
QString FindPrinterName(ReceiptPrinter& printer, const QString& name) {
  if (name.isEmpty()) return {};
  for (const QString& n : printer.installedNames())
    if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
  return {};
}

QStringList CupsReceiptPrinter::installedNames() { return SystemPrinterNames(); }
QString CupsReceiptPrinter::defaultName() { return SystemDefaultPrinterName(); }

std::unique_ptr<PrintJob> CupsReceiptPrinter::beginJob(const QString& printerName, QString* error) {
  return beginSizedJob(printerName, QSizeF(), error);
}

std::unique_ptr<PrintJob> CupsReceiptPrinter::beginSizedJob(const QString& printerName, const QSizeF& pageMm,
                                                            QString* error) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (info.isNull()) {
    *error = QStringLiteral("未找到打印机") + printerName;
    return nullptr;
  }
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setFullPage(true);
  // With no size, the printer's default page is used; with a size, the page is exactly that many
  // millimetres with zero margins.
  printer->setDocName(pageMm.isEmpty() ? QStringLiteral("小票") : QStringLiteral("标签"));
  if (!pageMm.isEmpty()) {
    printer->setPageSize(QPageSize(pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  }
  // The reference is taken before the unique_ptr is moved into the job; the QPrinter itself stays
  // where it is.
  QPrinter& ref = *printer;
  auto job = std::make_unique<PrinterJob>(std::move(printer), ref);
  if (!job->begin(error)) return nullptr;
  return job;
}

bool CupsReceiptPrinter::printRaw(const QString& printerName, const QByteArray& bytes, QString* error) {
  const QByteArray name = printerName.toUtf8();
  // The raw job runs create, start document, write, then finish; any failure reports CUPS's last
  // error and cancels the job.
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "drawer", 0, nullptr);
  if (job == 0) {
    *error = QString::fromUtf8(cupsLastErrorString());
    return false;
  }
  bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "drawer", CUPS_FORMAT_RAW, 1) ==
            HTTP_STATUS_CONTINUE;
  if (ok)
    ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size())) ==
         HTTP_STATUS_CONTINUE;
  // The document is finished even after a failed write, before the job is cancelled.
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
  // Finish statuses above the successful IPP range count as failure.
  if (!ok || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    *error = QString::fromUtf8(cupsLastErrorString());
    cupsCancelJob(name.constData(), job);
    return false;
  }
  return true;
}

// Starts a job on a printer the caller owns and keeps alive for the whole job.
std::unique_ptr<PrintJob> BeginPrinterJob(QPrinter& printer, QString* error) {
  auto job = std::make_unique<PrinterJob>(nullptr, printer);
  if (!job->begin(error)) return nullptr;
  return job;
}

}  // namespace shop::platform
