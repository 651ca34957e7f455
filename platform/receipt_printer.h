#pragma once
// The one print target of both programs: the installed printers (through
// CUPS), drawing jobs on a QPrinter in device pixels, and raw jobs that pass
// printer control bytes untouched (the cash drawer). Tests use FakePrinter
// (tests/support), which records what a job drew.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace shop::platform {

// A font as a job is asked to use it; sizes in points, scaled by the job's
// resolution.
struct PrintFont {
  QString family;
  double pointSize = 9;
  bool operator==(const PrintFont&) const = default;
};

// The receipts' fonts (fonts-wqy-microhei): the title proportional, the body
// and dashed lines in the monospaced cut. Text in the monospaced cut is drawn
// on a grid of columns, a wide (CJK) character taking two, so the columns the
// receipt text counts line up on paper.
inline const QString kReceiptTitleFamily = QStringLiteral("WenQuanYi Micro Hei");
inline const QString kReceiptBodyFamily = QStringLiteral("WenQuanYi Micro Hei Mono");

// A font's line step in device pixels: point size x dpi / 72, rounded.
int LineStep(const PrintFont& font, int dpi);

// The printable page of a job, in device pixels.
struct PageMetrics {
  int width = 576;
  int height = 4000;
  int dpi = 203;
};

// One drawing job: begun by ReceiptPrinter::beginJob, ended by finish() or
// abort(). Every call after a failure returns false; error() says why.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual PageMetrics metrics() const = 0;
  // Width of a single line of text in the font, in device pixels.
  virtual int textWidth(const QString& text, const PrintFont& font) = 0;
  // Draws one line with its top-left corner at (x, y).
  virtual bool drawText(int x, int y, const QString& text, const PrintFont& font) = 0;
  // Draws the picture stretched into the rectangle, without smoothing.
  virtual bool drawImage(const QRect& target, const QImage& image) = 0;
  virtual bool newPage() = 0;
  // Ends the job and hands it to the printer.
  virtual bool finish() = 0;
  // Ends the job without printing what was drawn.
  virtual void abort() = 0;
  virtual QString error() const = 0;
};

class ReceiptPrinter {
 public:
  virtual ~ReceiptPrinter() = default;
  virtual QStringList installedNames() = 0;
  virtual QString defaultName() = 0;
  // Null with *error set when the job cannot begin.
  virtual std::unique_ptr<PrintJob> beginJob(const QString& printerName, QString* error) = 0;
  // A job whose pages are pageMm in size, without margins (labels). A target
  // that cannot size its pages prints on its own paper.
  virtual std::unique_ptr<PrintJob> beginSizedJob(const QString& printerName, const QSizeF& pageMm,
                                                  QString* error) {
    (void)pageMm;  // this target prints on its own paper
    return beginJob(printerName, error);
  }
  // One job of raw bytes (document format application/vnd.cups-raw).
  [[nodiscard]] virtual bool printRaw(const QString& printerName, const QByteArray& bytes,
                                      QString* error) = 0;
};

// The installed name that matches without regard to case; empty when none.
QString FindPrinterName(ReceiptPrinter& printer, const QString& name);

// The system's printers: QPrinterInfo for the list, QPrinter (high
// resolution) for drawing, libcups for raw jobs.
class CupsReceiptPrinter : public ReceiptPrinter {
 public:
  QStringList installedNames() override;
  QString defaultName() override;
  std::unique_ptr<PrintJob> beginJob(const QString& printerName, QString* error) override;
  std::unique_ptr<PrintJob> beginSizedJob(const QString& printerName, const QSizeF& pageMm,
                                          QString* error) override;
  bool printRaw(const QString& printerName, const QByteArray& bytes, QString* error) override;
};

// A drawing job on a printer the caller set up (a PDF file in tests); the
// printer must outlive the job.
std::unique_ptr<PrintJob> BeginPrinterJob(QPrinter& printer, QString* error);

// The width model of a monospaced CJK font: Latin and other narrow
// characters half the line step, wide (CJK, full-width) characters one line
// step. FakePrinter measures with it.
int ModelTextWidth(const QString& text, const PrintFont& font, int dpi);
bool IsWideChar(char32_t c);

}  // namespace shop::platform
