/*
 * Implements the recording printer: FakePrinter hands out FakePrintJob objects that append draw
 * operations to the FakeJob at a fixed index in the printer's jobs vector. Every printer entry
 * point first passes gate(), which counts window-thread calls and blocks while the printer is
 * hung. A job's shared record (ops, pages, finished, aborted) is changed under the printer's
 * mutex_, so printedCount and lastPrinted read consistent values; a job destroyed without finish()
 * is marked aborted.
 */
#include "tests/support/fake_printer.h"

#include <QCoreApplication>
#include <QThread>

namespace shop::test {

// Refers to its record by index rather than by pointer, because jobs may reallocate when later
// jobs begin.
class FakePrintJob : public platform::PrintJob {
 public:
  FakePrintJob(FakePrinter& p, size_t index, platform::PageMetrics metrics)
      : p_(p), index_(index), metrics_(metrics) {}
  // Dropping a job that was never finished counts as an abort.
  ~FakePrintJob() override {
    std::lock_guard lock(p_.mutex_);
    FakeJob& j = job();
    if (!j.finished) j.aborted = true;
  }

  platform::PageMetrics metrics() const override { return metrics_; }
  // Uses the printer's dpi from page; a sized job recomputes width and height but keeps that same
  // dpi.
  int textWidth(const QString& text, const platform::PrintFont& font) override {
    return platform::ModelTextWidth(text, font, p_.page.dpi);
  }
  bool drawText(int x, int y, const QString& text, const platform::PrintFont& font) override {
    FakeDrawOp op;
    op.kind = FakeDrawOp::Kind::Text;
    op.x = x;
    op.y = y;
    op.text = text;
    op.font = font;
    return add(std::move(op));
  }
  bool drawImage(const QRect& target, const QImage& image) override {
    FakeDrawOp op;
    op.kind = FakeDrawOp::Kind::Image;
    op.x = target.x();
    op.y = target.y();
    op.target = target;
    op.image = image;
    return add(std::move(op));
  }
  // A page break is both recorded as an op and counted in pages, which starts at 1; a failed add
  // leaves pages unchanged.
  bool newPage() override {
    FakeDrawOp op;
    op.kind = FakeDrawOp::Kind::NewPage;
    if (!add(std::move(op))) return false;
    std::lock_guard lock(p_.mutex_);
    ++job().pages;
    return true;
  }
  bool finish() override {
    std::lock_guard lock(p_.mutex_);
    // Fails after any drawing error or an abort, leaving finished false so printedCount ignores
    // the job.
    if (!error_.isEmpty() || job().aborted) return false;
    job().finished = true;
    return true;
  }
  void abort() override {
    std::lock_guard lock(p_.mutex_);
    job().aborted = true;
  }
  QString error() const override { return error_; }

 private:
  FakeJob& job() { return p_.jobs[index_]; }
  bool add(FakeDrawOp op) {
    if (!error_.isEmpty()) return false;
    // Counts this job's own calls: with failAfterOps 2, the first two draws succeed, the third
    // fails and sets error_ to failure, and every later call fails as well. A page break counts as
    // a call.
    if (p_.failAfterOps >= 0 && calls_ >= p_.failAfterOps) {
      error_ = p_.failure;
      return false;
    }
    // calls_ and error_ belong to this job object and are used without the lock; only the shared
    // record needs it.
    ++calls_;
    std::lock_guard lock(p_.mutex_);
    job().ops.push_back(std::move(op));
    return true;
  }

  FakePrinter& p_;
  size_t index_;
  platform::PageMetrics metrics_;
  int calls_ = 0;
  QString error_;
};

QString FakeDrawOp::describe() const {
  switch (kind) {
    case Kind::NewPage:
      return QStringLiteral("page");
    case Kind::Image:
      return QStringLiteral("image %1,%2 %3x%4")
          .arg(target.x())
          .arg(target.y())
          .arg(target.width())
          .arg(target.height());
    // Text leaves the switch to share the return below, e.g. text "Mono 12" 0,40 "Total".
    case Kind::Text:
      break;
  }
  return QStringLiteral("text \"%1 %2\" %3,%4 \"%5\"")
      .arg(font.family)
      .arg(font.pointSize)
      .arg(x)
      .arg(y)
      .arg(text);
}

QStringList FakeJob::texts() const {
  QStringList out;
  for (const FakeDrawOp& op : ops)
    if (op.kind == FakeDrawOp::Kind::Text) out << op.text;
  return out;
}

int FakeJob::imageCount() const {
  int n = 0;
  for (const FakeDrawOp& op : ops) n += op.kind == FakeDrawOp::Kind::Image ? 1 : 0;
  return n;
}

FakePrinter::FakePrinter() = default;

void FakePrinter::hang() {
  std::lock_guard lock(mutex_);
  hung_ = true;
}

// The flag is cleared under the lock before notify_all, so each woken waiter's predicate sees it
// false and every blocked gate() resumes.
void FakePrinter::release() {
  {
    std::lock_guard lock(mutex_);
    hung_ = false;
  }
  released_.notify_all();
}

int FakePrinter::blockedCalls() const {
  std::lock_guard lock(mutex_);
  return blocked_;
}

int FakePrinter::windowThreadCalls() const {
  std::lock_guard lock(mutex_);
  return windowThreadCalls_;
}

void FakePrinter::gate() {
  std::unique_lock lock(mutex_);
  const QCoreApplication* app = QCoreApplication::instance();
  // Window-thread calls are counted only when a QCoreApplication exists; without one no call
  // counts.
  if (app && QThread::currentThread() == app->thread()) ++windowThreadCalls_;
  ++blocked_;
  // blocked_ is raised before the wait and lowered after it, so blockedCalls reports callers
  // waiting right now. With no hang the predicate is already true and the call passes straight
  // through.
  released_.wait(lock, [this] { return !hung_; });
  --blocked_;
}

QStringList FakePrinter::installedNames() {
  gate();
  return names;
}

QString FakePrinter::defaultName() {
  gate();
  return defaultPrinter;
}

std::unique_ptr<platform::PrintJob> FakePrinter::beginJob(const QString& printerName, QString* error) {
  // gate() runs before this lock is taken, because gate locks the same non-recursive mutex.
  gate();
  std::lock_guard lock(mutex_);
  ++startAttempts;
  // startAttempts counts refusals too. An unknown name gets a fixed message followed by the name;
  // failAtStart reports failure instead.
  if (failAtStart || !names.contains(printerName)) {
    *error = failAtStart ? failure : QStringLiteral("未找到打印机") + printerName;
    return nullptr;
  }
  FakeJob j;
  j.printer = printerName;
  jobs.push_back(std::move(j));
  return std::make_unique<FakePrintJob>(*this, jobs.size() - 1, page);
}

std::unique_ptr<platform::PrintJob> FakePrinter::beginSizedJob(const QString& printerName,
                                                               const QSizeF& pageMm, QString* error) {
  // Reuses beginJob for the gate, the checks and the record, then drops the plain job. Its
  // destructor marks the record aborted, so that flag is cleared before the sized job takes over
  // the same record.
  std::unique_ptr<platform::PrintJob> plain = beginJob(printerName, error);
  if (!plain) return nullptr;
  plain.reset();
  std::lock_guard lock(mutex_);
  FakeJob& j = jobs.back();
  j.aborted = false;
  j.pageMm = pageMm;
  platform::PageMetrics m = page;
  // Millimetres to dots at the printer's dpi, truncated: 58 mm at 203 dpi is 58*203/25.4 = 463.5,
  // so 463.
  m.width = static_cast<int>(pageMm.width() * m.dpi / 25.4);
  m.height = static_cast<int>(pageMm.height() * m.dpi / 25.4);
  return std::make_unique<FakePrintJob>(*this, jobs.size() - 1, m);
}

bool FakePrinter::printRaw(const QString& printerName, const QByteArray& bytes, QString* error) {
  gate();
  std::lock_guard lock(mutex_);
  // An unknown printer name is refused with the failure text too, not with a message of its own.
  if (failRaw || !names.contains(printerName)) {
    *error = failure;
    return false;
  }
  rawJobs.push_back({printerName, bytes});
  return true;
}

int FakePrinter::printedCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const FakeJob& j : jobs) n += j.finished ? 1 : 0;
  return n;
}

int FakePrinter::rawCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rawJobs.size());
}

// The pointer into jobs is returned after the lock is released; it stays valid only until jobs
// next grows.
const FakeJob* FakePrinter::lastPrinted() const {
  std::lock_guard lock(mutex_);
  for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
    if (it->finished) return &*it;
  return nullptr;
}

}  // namespace shop::test
