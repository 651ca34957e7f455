#pragma once
// A print target that records instead of printing: every job's draw
// operations (text, position, font, pictures, page breaks) and every raw job's
// bytes. It can refuse to begin a job or fail after a number of drawing calls.
// Text is measured with the monospaced width model (ModelTextWidth).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/receipt_printer.h"

namespace shop::test {

struct FakeDrawOp {
  enum class Kind { Text, Image, NewPage };
  Kind kind = Kind::Text;
  int x = 0;
  int y = 0;
  QString text;
  platform::PrintFont font;
  QRect target;  // images
  QImage image;  // images, as drawn

  // `text "<family> <size>" x,y "..."`, `image x,y wxh`, `page`.
  QString describe() const;
};

struct FakeJob {
  QString printer;
  std::vector<FakeDrawOp> ops;
  int pages = 1;
  QSizeF pageMm;          // a sized job's page; empty for the printer's own paper
  bool finished = false;  // ended by finish()
  bool aborted = false;
  QStringList texts() const;  // the text of every text operation, in order
  int imageCount() const;
};

struct FakeRawJob {
  QString printer;
  QByteArray bytes;
};

class FakePrinter : public platform::ReceiptPrinter {
 public:
  FakePrinter();  // one printer "POS58" (also the default)

  QStringList names{QStringLiteral("POS58")};
  QString defaultPrinter = QStringLiteral("POS58");
  platform::PageMetrics page{576, 4000, 203};
  bool failAtStart = false;
  int failAfterOps = -1;  // the drawing call after this many fails (-1: never)
  QString failure = QStringLiteral("打印机缺纸");
  bool failRaw = false;

  std::vector<FakeJob> jobs;  // begun jobs, in order
  std::vector<FakeRawJob> rawJobs;
  int startAttempts = 0;

  QStringList installedNames() override { return names; }
  QString defaultName() override { return defaultPrinter; }
  std::unique_ptr<platform::PrintJob> beginJob(const QString& printerName, QString* error) override;
  // Records the page size; the job's page is that size at the printer's dpi.
  std::unique_ptr<platform::PrintJob> beginSizedJob(const QString& printerName, const QSizeF& pageMm,
                                                    QString* error) override;
  bool printRaw(const QString& printerName, const QByteArray& bytes, QString* error) override;

  // Jobs that were finished (printed).
  int printedCount() const;
  const FakeJob* lastPrinted() const;
};

}  // namespace shop::test
