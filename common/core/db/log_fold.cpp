#include "common/core/db/log_fold.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/core/background.h"
#include "common/core/db/busy_retry.h"
#include "common/core/db/connection.h"
#include "common/core/db/kept_connection.h"
#include "common/core/logging.h"

namespace shop::db {

namespace {

// SQLite's own checkpoint (PASSIVE, at this many pages of log), which a
// hook of our own replaces: it still bounds the log while the fold waits
// for a quiet moment that a busy till does not give.
constexpr int kAutoCheckpointPages = 1000;

// One name per file, however the path was written.
std::string FileKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

struct CommitWatch::Entry {
  std::string key;
  std::function<void()> onCommit;
};

namespace {

std::mutex& WatchesMutex() {
  static std::mutex m;
  return m;
}
std::vector<CommitWatch::Entry*>& Watches() {
  static std::vector<CommitWatch::Entry*> w;
  return w;
}

void TellWatches(const std::string& dbPath) {
  const std::lock_guard<std::mutex> hold(WatchesMutex());
  if (Watches().empty()) return;
  const std::string key = FileKey(dbPath);
  for (CommitWatch::Entry* e : Watches())
    if (e->key == key) e->onCommit();
}

int OnLogCommit(void* path, sqlite3* db, const char* schema, int pages) {
  if (pages >= kAutoCheckpointPages)
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  TellWatches(*static_cast<const std::string*>(path));
  return SQLITE_OK;
}

}  // namespace

CommitWatch::CommitWatch(const std::string& dbPath, std::function<void()> onCommit)
    : entry_(std::make_unique<Entry>(Entry{FileKey(dbPath), std::move(onCommit)})) {
  const std::lock_guard<std::mutex> hold(WatchesMutex());
  Watches().push_back(entry_.get());
}

// Once this returns no commit reaches onCommit any more.
CommitWatch::~CommitWatch() {
  const std::lock_guard<std::mutex> hold(WatchesMutex());
  auto& w = Watches();
  w.erase(std::remove(w.begin(), w.end(), entry_.get()), w.end());
}

void ReportCommits(Connection& conn) {
  // The path lives as long as the connection, and the hook runs only inside its calls.
  sqlite3_wal_hook(conn.handle(), &OnLogCommit, const_cast<std::string*>(&conn.path()));
}

FoldOutcome FoldLog(Connection& conn) {
  // A checkpoint that waits for the readers to leave the log would sit in the
  // busy time-out (5 s) while any of them reads: this one refuses every wait.
  detail::RefuseWaits(conn, true);
  // The pages first, holding no writer back (a passive checkpoint takes no
  // writer's lock); then, with little or nothing left to copy and sync, the
  // log is emptied under the writer's lock for a moment only.
  int rc = sqlite3_wal_checkpoint_v2(conn.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_wal_checkpoint_v2(conn.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  detail::RefuseWaits(conn, false);
  switch (rc & 0xff) {
    case SQLITE_OK:
      return FoldOutcome::Folded;
    case SQLITE_BUSY:
      // Usual while a report reads; the program's fold says when it lasts.
      return FoldOutcome::Pinned;
    default:
      qCWarning(lcDb).noquote() << "log fold failed:" << rc << sqlite3_errmsg(conn.handle());
      return FoldOutcome::Failed;
  }
}

// ---- LogFold ----

LogFold::LogFold(const std::string& dbPath, Opener open, Timing timing)
    : timing_(timing), conn_(std::make_shared<KeptConnection>(std::move(open))) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { startFold(); });
  // From any thread that commits; the watch ends before this object does.
  watch_ = std::make_unique<CommitWatch>(dbPath, [this] {
    QMetaObject::invokeMethod(
        this, [this] { committed(); }, Qt::QueuedConnection);
  });
}

LogFold::~LogFold() {
  watch_.reset();
  timer_.stop();
  conn_->close();
}

bool LogFold::pending() const { return running_ || timer_.isActive(); }

void LogFold::suspend() {
  suspended_ = true;
  timer_.stop();
  // A fold running now closes its connection when it ends.
  conn_->close();
}

void LogFold::resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (unfolded_ && !running_) schedule(timing_.quiet);
}

void LogFold::committed() {
  if (!unfolded_) {
    unfolded_ = true;
    firstUnfolded_ = std::chrono::steady_clock::now();
  }
  if (running_) {
    committedMeanwhile_ = true;
    return;
  }
  if (!suspended_) schedule(timing_.quiet);
}

void LogFold::schedule(std::chrono::milliseconds wait) {
  using std::chrono::milliseconds;
  // Commits that keep coming put the fold off no longer than atMost after
  // the first of them.
  const auto left = std::chrono::duration_cast<milliseconds>(firstUnfolded_ + timing_.atMost -
                                                             std::chrono::steady_clock::now());
  timer_.start(std::clamp(left, milliseconds(0), wait));
}

void LogFold::startFold() {
  if (suspended_ || running_) return;
  running_ = true;
  committedMeanwhile_ = false;
  RunTask(
      this,
      [conn = conn_] {
        KeptConnection::Lease lease = conn->take();
        const FoldOutcome outcome = FoldLog(*lease);
        if (outcome == FoldOutcome::Failed) lease.discard();
        return outcome;
      },
      [this](TaskResult<FoldOutcome> r) {
        // An open that failed (the file replaced, gone) is in the log already.
        foldDone(r.ok() ? *r.value : FoldOutcome::Failed);
      });
}

void LogFold::foldDone(FoldOutcome outcome) {
  running_ = false;
  const bool again = committedMeanwhile_;
  committedMeanwhile_ = false;
  switch (outcome) {
    case FoldOutcome::Folded:
      ++counts_.folded;
      failedInARow_ = 0;
      pinnedInARow_ = 0;
      // A commit during the fold may have come after it.
      if (again)
        firstUnfolded_ = std::chrono::steady_clock::now();
      else
        unfolded_ = false;
      break;
    case FoldOutcome::Pinned:
      ++counts_.pinned;
      // A reader that never lets go (a statement left open) keeps the sales
      // out of dat.db alone: worth a line, once.
      if (++pinnedInARow_ == kPinnedWorthALine)
        qCWarning(lcDb) << "the log's fold has been held off" << pinnedInARow_ << "times in a row";
      break;
    case FoldOutcome::Failed:
      ++counts_.failed;
      if (failedInARow_++ == 0) qCWarning(lcDb) << "the log was not folded into the shop file; trying again";
      break;
  }
  Q_EMIT foldEnded(outcome);
  if (suspended_) return;
  if (outcome == FoldOutcome::Folded) {
    if (again) schedule(timing_.quiet);
    return;
  }
  // Whoever holds the log now lets go soon; a failing file is not tried
  // again and again.
  timer_.start(timing_.retry * std::clamp(failedInARow_, 1, 15));
}

}  // namespace shop::db
