#include "common/db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/db/connection.h"
#include "common/db/db_errors.h"
#include "common/db/file_lock.h"
#include "common/logging.h"

namespace shop::db {
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char* kCopyFailed = "数据库复制失败";

milliseconds Since(SteadyClock::time_point t) {
  return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - t);
}

void RemoveWithJournals(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

// While a copy waits for a lock it tries again every millisecond. SQLite's
// own waits grow to 100 ms apart, and a writer that commits often can keep
// hitting those gaps for the whole busy time-out.
int RetryEveryMillisecond(void* deadline, int count) {
  auto* d = static_cast<SteadyClock::time_point*>(deadline);
  if (count == 0) *d = SteadyClock::now() + milliseconds(OpenOptions{}.busyTimeoutMs);
  if (SteadyClock::now() >= *d) return 0;
  sqlite3_sleep(1);
  return 1;
}

class QuickLockRetries {
 public:
  explicit QuickLockRetries(sqlite3* db) : db_(db) { sqlite3_busy_handler(db_, &RetryEveryMillisecond, &deadline_); }
  ~QuickLockRetries() { sqlite3_busy_timeout(db_, OpenOptions{}.busyTimeoutMs); }
  QuickLockRetries(const QuickLockRetries&) = delete;
  QuickLockRetries& operator=(const QuickLockRetries&) = delete;

 private:
  sqlite3* db_;
  SteadyClock::time_point deadline_{};
};

// Copies the bytes of path to out. The caller holds a read lock on path.
bool CopyFileBytes(const std::string& path, const std::string& out) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    // In the kernel where it can; plain reads and writes where it cannot.
    ssize_t n = ::copy_file_range(in, nullptr, o, nullptr, 1 << 24, 0);
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      char buf[1 << 16];
      n = ::read(in, buf, sizeof buf);
      if (n > 0 && ::write(o, buf, static_cast<size_t>(n)) != n) n = -1;
    }
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
  }
  ok = ::close(o) == 0 && ok;
  ::close(in);
  return ok;
}

// The fallback: one read transaction on conn keeps every writer out of the
// file while its bytes are copied, so the copy is whole and consistent.
std::string LockedFileCopy(Connection& conn, const std::string& tmp, CopyReport& report) {
  if (conn.inTransaction()) return kCopyFailed;
  report.lockedFileCopy = true;
  const auto start = SteadyClock::now();
  bool ok = false;
  try {
    conn.execScript("BEGIN");
    try {
      (void)conn.scalar("SELECT count(*) FROM sqlite_master");
      ok = CopyFileBytes(conn.path(), tmp);
    } catch (...) {
      conn.execScript("ROLLBACK");
      throw;
    }
    conn.execScript("COMMIT");
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    ok = false;
  }
  report.longestLockHeld = std::max(report.longestLockHeld, Since(start));
  return ok ? std::string() : kCopyFailed;
}

// SQLite's backup in steps. Returns "" when done; sets *restartLimit when
// other connections' writes kept restarting it.
std::string SteppedBackup(sqlite3* src, const std::string& tmp, const std::string& key, const CopyOptions& o,
                          CopyReport& report, bool* restartLimit) {
  *restartLimit = false;
  RemoveWithJournals(tmp);
  try {
    Connection dst(tmp, key, {.create = true});
    sqlite3_backup* b = sqlite3_backup_init(dst.handle(), "main", src, "main");
    if (!b) {
      qCWarning(lcBackup).noquote() << "copy: backup_init:" << sqlite3_errmsg(dst.handle());
      return kCopyFailed;
    }
    int pages = o.stepPages > 0 ? o.stepPages : 256;
    int copiedBefore = 0;
    int busyRounds = 0;
    int rc;
    for (;;) {
      const auto t0 = SteadyClock::now();
      rc = sqlite3_backup_step(b, pages);
      const milliseconds took = Since(t0);
      report.longestLockHeld = std::max(report.longestLockHeld, took);
      ++report.steps;
      if (rc == SQLITE_DONE) break;
      if (rc == SQLITE_OK) {
        busyRounds = 0;
        const int copied = sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b);
        if (copied <= copiedBefore && ++report.restarts > o.maxRestarts) {
          *restartLimit = true;
          break;
        }
        copiedBefore = copied;
        if (o.stepPages <= 0) {
          // Steps of about stepTarget: the time a writer may have to wait.
          const double ms = std::max<double>(1.0, static_cast<double>(took.count()));
          const double scale = std::clamp(static_cast<double>(o.stepTarget.count()) / ms, 0.5, 2.0);
          pages = std::clamp(static_cast<int>(pages * scale), 16, 1 << 16);
        }
      } else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // A writer is committing: let it finish.
        if (++busyRounds > 1000) break;
      } else {
        break;
      }
      sqlite3_sleep(static_cast<int>(o.pause.count()));
    }
    sqlite3_backup_finish(b);
    if (*restartLimit) return kCopyFailed;
    if (rc != SQLITE_DONE) {
      qCWarning(lcBackup).noquote() << "copy: backup_step:" << sqlite3_errstr(rc);
      return kCopyFailed;
    }
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    return kCopyFailed;
  }
  return {};
}

std::string QuickCheck(const std::string& path, const std::string& key) {
  try {
    Connection c(path, key, {.readOnly = true});
    const std::string r = c.scalarText("PRAGMA quick_check");
    if (r == "ok") return {};
    qCWarning(lcBackup).noquote() << "copy: quick_check of" << QString::fromStdString(path) << QString::fromStdString(r);
  } catch (const DbError& e) {
    LogDbError("copy:", e);
  }
  return kCopyFailed;
}

std::string CopyFrom(Connection& src, const std::string& target, const std::string& key, const CopyOptions& o,
                     CopyReport* out) {
  CopyReport report;
  const std::string tmp = target + ".tmp";
  const QuickLockRetries retries(src.handle());
  bool restartLimit = false;
  std::string err = SteppedBackup(src.handle(), tmp, key, o, report, &restartLimit);
  if (restartLimit) {
    qCWarning(lcBackup).noquote() << "copy: restarted" << report.restarts
                         << "times by other writers; copying the file under a read lock instead";
    RemoveWithJournals(tmp);
    err = LockedFileCopy(src, tmp, report);
  }
  if (err.empty()) err = QuickCheck(tmp, key);
  std::error_code ec;
  if (err.empty()) {
    fs::rename(tmp, target, ec);
    if (ec) {
      qCWarning(lcBackup).noquote() << "copy: rename:" << QString::fromStdString(ec.message());
      err = kCopyFailed;
    }
  }
  if (!err.empty()) RemoveWithJournals(tmp);
  if (out) *out = report;
  return err;
}

// What must be the same in the verified copy and in the file that ends up at
// dbPath: pages, schema and every table's row count.
std::string Fingerprint(Connection& c) {
  std::string f = c.scalarText("PRAGMA page_count") + "|" + c.scalarText("PRAGMA quick_check");
  auto st = c.prepare("SELECT name, sql FROM sqlite_master ORDER BY type, name");
  while (st.step()) f += "|" + st.getString(0) + ":" + st.getString(1);
  auto t = c.prepare("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
  while (t.step()) {
    std::string q = "SELECT count(*) FROM \"";
    for (char ch : t.getString(0)) {
      if (ch == '"') q += '"';
      q += ch;
    }
    f += "|" + c.scalarText(q + "\"");
  }
  return f;
}

// Opens the live file with the key, so that a journal a crashed writer left
// is rolled back onto the file it belongs to, then closes it.
void SettleLiveFile(const std::string& dbPath, const std::string& key) {
  std::error_code ec;
  if (!fs::exists(dbPath, ec)) return;
  try {
    Connection c(dbPath, key);
    (void)c.scalar("SELECT count(*) FROM sqlite_master");
  } catch (const DbError& e) {
    // A damaged live file is what a restore is for: it is replaced all the same.
    LogDbError("replace: settling the live file:", e);
  }
}

}  // namespace

std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key) {
  const ShopFileCheck check = CheckShopFile(candidate, key);
  if (check.sound()) return {};
  qCWarning(lcBackup).noquote() << "verify:" << QString::fromStdString(candidate) << QString::fromStdString(check.detail);
  return ShopFileProblemText(check.state);
}

std::string CopyDatabase(Connection& conn, const std::string& target, const CopyOptions& options,
                         CopyReport* report) {
  return CopyFrom(conn, target, DatabaseKey(), options, report);
}

std::string CopyDatabaseFile(const std::string& source, const std::string& target, const std::string& key) {
  try {
    Connection src(source, key, {.readOnly = true});
    return CopyFrom(src, target, key, {}, nullptr);
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    return kCopyFailed;
  }
}

std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                    const std::string& key) {
  // The candidate first: a folder, an empty or a foreign file is refused
  // before anything is copied.
  if (std::string err = VerifyDatabaseFile(source, key); !err.empty()) return err;
  const std::string tmp = dbPath + ".restore";
  const std::string keep = dbPath + ".before-restore";
  RemoveWithJournals(tmp);
  std::error_code ec;
  fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    qCWarning(lcBackup).noquote() << "replace: copy:" << QString::fromStdString(ec.message());
    RemoveWithJournals(tmp);
    return "无法复制备份文件";
  }
  std::string err = VerifyDatabaseFile(tmp, key);
  std::string want;
  if (err.empty()) {
    try {
      Connection c(tmp, key, {.readOnly = true});
      want = Fingerprint(c);
    } catch (const DbError& e) {
      LogDbError("replace:", e);
      err = "无法读取备份文件";
    }
  }
  if (!err.empty()) {
    RemoveWithJournals(tmp);
    return err;
  }
  DbFileLock lock(dbPath, DbFileLock::Mode::Exclusive);
  if (!lock.held()) {
    RemoveWithJournals(tmp);
    return "数据库文件正在使用";
  }
  SettleLiveFile(dbPath, key);
  // No journal may outlive the rename: SQLite would play it onto the new file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::remove(dbPath + suffix, ec);
    fs::remove(tmp + suffix, ec);
  }
  // The old file stays at hand until the new one has proved itself.
  RemoveWithJournals(keep);
  const bool hadOld = fs::exists(dbPath, ec);
  if (hadOld) {
    fs::create_hard_link(dbPath, keep, ec);
    if (ec) fs::copy_file(dbPath, keep, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      qCWarning(lcBackup).noquote() << "replace: keeping the old file:" << QString::fromStdString(ec.message());
      RemoveWithJournals(tmp);
      return "无法替换数据库文件";
    }
  }
  fs::rename(tmp, dbPath, ec);
  if (ec) {
    qCWarning(lcBackup).noquote() << "replace: rename:" << QString::fromStdString(ec.message());
    RemoveWithJournals(tmp);
    RemoveWithJournals(keep);
    return "无法替换数据库文件";
  }
  std::string got;
  try {
    Connection c(dbPath, key);
    got = Fingerprint(c);
  } catch (const DbError& e) {
    LogDbError("replace: checking the result:", e);
  }
  if (got != want) {
    qCWarning(lcBackup) << "replace: the file at the database path is not the verified copy; the old file is put back";
    fs::remove(dbPath + "-journal", ec);
    if (hadOld) fs::rename(keep, dbPath, ec);
    else fs::remove(dbPath, ec);
    return "恢复后的数据库文件校验失败，原数据库文件未改动";
  }
  RemoveWithJournals(keep);
  return {};
}

}  // namespace shop::db
