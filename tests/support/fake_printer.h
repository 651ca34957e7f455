#pragma once
// A print target that records instead of printing: every job's draw
// operations (text, position, font, pictures, page breaks) and every raw job's
// bytes. It can refuse to begin a job or fail after a number of drawing calls,
// and hang like a print server that never answers: from hang() on, every call
// blocks until release(). Text is measured with the monospaced width model
// (ModelTextWidth).
//
// The till calls it from the task pool, one call at a time: the records and
// the counts below are safe to read while a call runs; read `jobs` and
// `rawJobs` themselves once the till's printing is idle.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>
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

  // Every call from now on blocks until release() (also those under way
  // when hang() is called do not, they are past the gate).
  void hang();
  void release();
  // Calls blocked in hang() right now.
  int blockedCalls() const;
  // Calls made on the application's main (window) thread since the start.
  int windowThreadCalls() const;

  QStringList installedNames() override;
  QString defaultName() override;
  std::unique_ptr<platform::PrintJob> beginJob(const QString& printerName, QString* error) override;
  // Records the page size; the job's page is that size at the printer's dpi.
  std::unique_ptr<platform::PrintJob> beginSizedJob(const QString& printerName, const QSizeF& pageMm,
                                                    QString* error) override;
  bool printRaw(const QString& printerName, const QByteArray& bytes, QString* error) override;

  // Jobs that were finished (printed), raw jobs taken.
  int printedCount() const;
  int rawCount() const;
  const FakeJob* lastPrinted() const;

 private:
  friend class FakePrintJob;
  // Each call passes here first: it notes the thread and waits out a hang.
  void gate();

  mutable std::mutex mutex_;  // the records and the hang
  std::condition_variable released_;
  bool hung_ = false;
  int blocked_ = 0;
  int windowThreadCalls_ = 0;
};

}  // namespace shop::test
