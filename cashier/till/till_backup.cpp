/*
 * Picks where the till's copies of the shop file go, builds the status line text for them, and
 * runs one copy at a time on the task pool. Each start creates a Job that the worker, the queued
 * progress calls and the done callback share. The worker reads its atomic cancel flag, sets
 * finished under the mutex and wakes anyone waiting, and the UI thread sets delivered just before
 * onDone runs. The copy function returns a string: empty means Done, db::kShopCopyCancelled means
 * Cancelled, and anything else, or an error from the task, means Failed and is logged. The
 * destructor cancels and waits at most 3 s.
 */
#include "cashier/till/till_backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "common/core/background.h"
#include "common/core/db/backup.h"
#include "common/core/logging.h"

namespace shop::till {

namespace {

// The manual and the daily file names both use this form, so the same day gives matching names.
QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

const QString kSeparator = QStringLiteral("；");
const QString kStartHint = QStringLiteral("提示：请使用键盘操作");

bool IsCopyText(const QString& s) {
  // The running text is matched by its prefix, because CopyRunningText appends a percent to it.
  return s.startsWith(kBackupRunningText) || s == kBackupDoneText || s == kBackupFailedText;
}

// The clock Timer1 puts in place of a done message ("03月04日 08:05").
bool IsClockText(const QString& s) {
  // Static, so the pattern is compiled once.
  static const QRegularExpression clock(QStringLiteral("^\\d{2}月\\d{2}日 \\d{2}:\\d{2}$"));
  return clock.match(s).hasMatch();
}

}  // namespace

bool BackupDueAtStart(int backupEvery, const QDate& today) {
  switch (backupEvery) {
    case 0:
      return true;
    case 1:
      // For example, backupEvery 1 is due only when today is a Monday; 2 is due only on day 1 of
      // the month.
      return today.dayOfWeek() == Qt::Monday;
    case 2:
      return today.day() == 1;
    default:
      return false;
  }
}

QString BackupFolderPath(const QString& appPath) {
  QString p = appPath;
  // "/app" and "/app/" give the same folder.
  if (!p.endsWith('/')) p += '/';
  return p + kBackupFolder + '/';
}

bool ManualBackupExists(const QString& appPath, const QDate& today) {
  const QString wanted = DateText(today) + QStringLiteral(".sBAK");
  const QDir dir(BackupFolderPath(appPath));
  // A missing folder counts as no manual copy, so DailyBackupTarget still names a target.
  if (!dir.exists()) return false;
  for (const QString& name : dir.entryList(QDir::Files)) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::optional<QString> DailyBackupTarget(const QString& appPath, const QDate& today) {
  if (ManualBackupExists(appPath, today)) return std::nullopt;
  return BackupFolderPath(appPath) + DateText(today) + QStringLiteral(".nBAK");
}

std::optional<QString> LatestBackupTarget(const QString& appPath) {
  const QString target = BackupFolderPath(appPath) + kLatestBackupName;
  // Only a regular file counts; a directory of that name gives none.
  if (!QFileInfo(target).isFile()) return std::nullopt;
  return target;
}

QString CopyRunningText(int percent) {
  if (percent < 0) return kBackupRunningText;
  // For example, 40 gives the text plus "40%", 150 is capped to "100%", and -1 gives the bare
  // text.
  return kBackupRunningText + QString::number(qMin(percent, 100)) + QLatin1Char('%');
}

QString StatusWithCopyText(const QString& shown, const QString& copyText) {
  QString base = shown;
  // An earlier copy text (the running one above all) makes way for this one.
  const qsizetype cut = base.lastIndexOf(kSeparator);
  // Two cases: the whole line is a copy text, or only the part after the last separator is. In the
  // second case "A" + separator + running 40% is cut back to "A", and the result is "A" +
  // separator + copyText.
  if (IsCopyText(base)) {
    base.clear();
  } else if (cut >= 0 && IsCopyText(base.mid(cut + kSeparator.size()))) {
    base.truncate(cut);
  }
  if (base.isEmpty() || base == kStartHint || IsClockText(base)) return copyText;
  return base + kSeparator + copyText;
}

struct TillShopCopy::Job {
  std::atomic<bool> cancel{false};
  mutable std::mutex m;
  mutable std::condition_variable cv;
  bool finished = false;   // the work has ended (under m)
  bool delivered = false;  // onDone has run (UI thread)
  // Becomes null when the receiver is deleted; running() and the progress calls check it.
  QPointer<QObject> receiver;
};

TillShopCopy::TillShopCopy(std::string dbPath, std::string key, CopyFunction copy)
    : dbPath_(std::move(dbPath)), key_(std::move(key)), copy_(std::move(copy)) {
  // With no function given, the copy is db::CopyShopFile.
  if (!copy_) {
    copy_ = [](const std::string& db, const std::string& target, const std::string& key,
               const db::ShopCopyOptions& o) { return db::CopyShopFile(db, target, key, o); };
  }
}

TillShopCopy::~TillShopCopy() {
  cancel();
  if (!wait(std::chrono::milliseconds(3000)))
    qCWarning(lcBackup) << "the copy of the shop file did not stop in time";
}

bool TillShopCopy::running() const {
  if (!job_ || job_->delivered) return false;
  // While the receiver lives, the copy counts as running until onDone has run, even after the work
  // itself has finished.
  if (job_->receiver) return true;
  // Nobody is left to be told: the copy counts as running while it works.
  std::lock_guard<std::mutex> lock(job_->m);
  return !job_->finished;
}

void TillShopCopy::cancel() {
  if (job_) job_->cancel = true;
}

bool TillShopCopy::wait(std::chrono::milliseconds wait) const {
  if (!job_) return true;
  std::unique_lock<std::mutex> lock(job_->m);
  // The predicate returns at once if the work has already finished; the result is false only if
  // the time ran out first.
  return job_->cv.wait_for(lock, wait, [this] { return job_->finished; });
}

bool TillShopCopy::start(QObject* receiver, const QString& target, std::function<void(int)> onProgress,
                         std::function<void(Outcome)> onDone) {
  if (running()) return false;
  // Each start has a fresh Job. Callbacks of an earlier job keep their own shared_ptr to it, so
  // replacing job_ does not free it under them.
  auto job = std::make_shared<Job>();
  job->receiver = receiver;
  job_ = job;
  // Copied, so the worker never reads the members of this.
  const std::string dbPath = dbPath_, key = key_, file = target.toStdString();
  const CopyFunction copy = copy_;
  RunTask(
      receiver,
      [job, dbPath, key, file, copy, onProgress] {
        // However the work ends, a wait for it ends too.
        struct Finish {
          Job& job;
          ~Finish() {
            {
              std::lock_guard<std::mutex> lock(job.m);
              job.finished = true;
            }
            job.cv.notify_all();
          }
        } finish{*job};
        // The window hears of whole percents only, not of every chunk, and
        // never of 100: the check and the sync after the bytes still take a
        // moment, and onDone tells the end.
        auto last = std::make_shared<int>(-1);
        db::ShopCopyOptions o;
        o.cancel = &job->cancel;
        o.progress = [job, last, onProgress](int64_t done, int64_t total) {
          // For example, done 512 of total 1024 gives 50. done == total gives 100, capped to 99. A
          // total of 0 gives 99.
          const int percent = total > 0 ? static_cast<int>(std::min<int64_t>(done * 100 / total, 99)) : 99;
          // Repeats and drops are skipped. Without onProgress, last is never updated and nothing
          // is posted.
          if (percent <= *last || !onProgress) return;
          *last = percent;
          QCoreApplication* app = QCoreApplication::instance();
          if (!app) return;
          // Queued on the application object, so onProgress runs on the UI thread rather than on
          // the worker.
          QMetaObject::invokeMethod(
              app,
              [job, onProgress, percent] {
                // A percent still queued when the receiver has gone, or after onDone, is dropped.
                if (job->receiver && !job->delivered) onProgress(percent);
              },
              Qt::QueuedConnection);
        };
        return copy(dbPath, file, key, o);
      },
      [job, onDone, target](TaskResult<std::string> r) {
        // Set before onDone, so running() is already false inside it and a new start from onDone
        // is accepted.
        job->delivered = true;
        Outcome outcome = Outcome::Failed;
        if (r.ok() && r.value->empty()) {
          outcome = Outcome::Done;
        } else if (r.ok() && *r.value == db::kShopCopyCancelled) {
          outcome = Outcome::Cancelled;
        } else {
          qCWarning(lcBackup) << "copy not made:" << target
                              << (r.ok() ? QString::fromStdString(*r.value) : r.error);
        }
        if (onDone) onDone(outcome);
      });
  return true;
}

}  // namespace shop::till
