#include "common/core/db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/own_log.h"
#include "common/core/db/read_transaction.h"
#include "common/core/db/schema.h"
#include "common/core/db/scratch_folder.h"
#include "common/core/db/wal_frames.h"
#include "common/core/file_sync.h"
#include "common/core/logging.h"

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
  for (const std::string& p : {path, path + "-journal", LogPathFor(path), LogIndexPathFor(path)})
    fs::remove(p, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A copy of the shop file is for its owner only, whatever the file it came from allowed.
bool OwnerOnly(const std::string& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  return !ec;
}

// The new file's data on disk before a rename makes it the file of that name.
bool SyncedBeforeRename(const std::string& path) {
  if (SyncFile(path)) return true;
  qCWarning(lcBackup).noquote() << "cannot force to disk:" << QString::fromStdString(path);
  return false;
}

// The rename itself on disk; by then the data is, so a failure is only logged.
void SyncFolderAfterRename(const std::string& path) {
  if (!SyncParentFolder(path))
    qCWarning(lcBackup).noquote() << "cannot force the folder of" << QString::fromStdString(path)
                                  << "to disk";
}

// The live file as SQLite has it open. Reading through SQLite's own handle
// never opens and closes the file beside it: closing another descriptor of
// the file would drop every lock this process holds on it.
class LiveFile {
 public:
  explicit LiveFile(sqlite3* db) {
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f_) != SQLITE_OK) f_ = nullptr;
    if (f_ && !f_->pMethods) f_ = nullptr;
  }
  bool usable() const { return f_ != nullptr; }
  bool size(int64_t* out) const {
    sqlite3_int64 n = 0;
    if (f_->pMethods->xFileSize(f_, &n) != SQLITE_OK) return false;
    *out = n;
    return true;
  }
  enum class Read { Done, PastTheEnd, Failed };
  Read read(unsigned char* buf, int64_t n, int64_t offset) const {
    const int rc = f_->pMethods->xRead(f_, buf, static_cast<int>(n), offset);
    if (rc == SQLITE_OK) return Read::Done;
    return rc == SQLITE_IOERR_SHORT_READ ? Read::PastTheEnd : Read::Failed;
  }

 private:
  sqlite3_file* f_ = nullptr;
};

bool WriteAt(int fd, const unsigned char* buf, int64_t n, int64_t offset) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, buf, static_cast<size_t>(n), offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= w;
    offset += w;
  }
  return true;
}

// What a caller of the copy may ask for between chunks: the bytes done so
// far, and a stop.
struct ChunkHooks {
  const std::function<void(int64_t done, int64_t total)>* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled() const { return cancel && cancel->load(); }
  void advance(int64_t done, int64_t total) const {
    if (progress && *progress) (*progress)(done, total);
  }
};

// Holds the other writers back while it lasts: a write transaction on a
// connection of its own, which writes nothing and ends by rolling back.
class WritersHeldBack {
 public:
  WritersHeldBack(const std::string& path, const std::string& key)
      : conn_(path, key), since_(SteadyClock::now()) {
    tx_.emplace(conn_);
  }
  // How long writers were held, their wait for a commit under way included.
  milliseconds end() {
    tx_.reset();
    return Since(since_);
  }

 private:
  Connection conn_;
  SteadyClock::time_point since_;
  std::optional<Transaction> tx_;
};

// Copies the log file beside the live file as it stands (all of it: frames
// past the last commit fail their checksums when the copy's log is played,
// as they would after a crash). Only while writers are held: no one appends
// to the log or starts it again meanwhile. SQLite locks no byte of the log
// (its locks lie on the file and the index), so a descriptor of our own,
// opened and closed on it, drops none of them.
[[nodiscard]] bool CopyLogFile(const std::string& from, const std::string& to, int64_t* bytes) {
  *bytes = 0;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  // No log yet: the file holds everything.
  if (in < 0) return errno == ENOENT;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  std::vector<unsigned char> buf(1 << 20);
  while (ok) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAt(out, buf.data(), n, *bytes);
    *bytes += n;
  }
  ::close(in);
  if (out >= 0) ok = ::close(out) == 0 && ok;
  return ok;
}

// The file itself, chunk by chunk, under the read begun with the log's copy.
// Stops between chunks when asked to (false, with *cancelled set).
[[nodiscard]] bool CopyMainFile(const LiveFile& live, int out, int64_t logBytes, const ChunkHooks& hooks,
                                CopyReport& report, bool* cancelled) {
  constexpr int64_t kChunk = int64_t{1} << 20;
  int64_t size = 0;
  if (!live.size(&size)) return false;
  std::vector<unsigned char> buf(static_cast<size_t>(kChunk));
  for (int64_t off = 0; off < size;) {
    const int64_t n = std::min(kChunk, size - off);
    const LiveFile::Read r = live.read(buf.data(), n, off);
    // A checkpoint cut the file back to the moment's own length: the rest
    // lies past it.
    if (r == LiveFile::Read::PastTheEnd) break;
    if (r == LiveFile::Read::Failed || !WriteAt(out, buf.data(), n, off)) return false;
    // Written out as it goes: a pile of dirty pages would make the writers'
    // own flushes wait behind it.
    ::sync_file_range(out, off, n, SYNC_FILE_RANGE_WRITE);
    off += n;
    ++report.chunks;
    hooks.advance(logBytes + off, logBytes + size);
    if (hooks.cancelled()) {
      *cancelled = true;
      return false;
    }
  }
  return true;
}

// Plays the copied log onto the copy and puts the copy in the rollback
// journal: one file, with no log or index beside it. check reads it on the
// same connection (the key is derived once).
[[nodiscard]] std::string FoldLogIntoCopy(const std::string& copy, const std::string& key,
                                          const std::function<std::string(Connection&)>& check) {
  std::string err;
  try {
    Connection c(copy, key);
    const std::string mode = c.scalarText("PRAGMA journal_mode=DELETE");
    if (mode != "delete") {
      qCWarning(lcBackup).noquote() << "copy: the copy stays in journal mode" << QString::fromStdString(mode);
      err = kCopyFailed;
    }
    if (err.empty() && check) err = check(c);
  } catch (const DbError& e) {
    LogDbError("copy: folding the log into the copy:", e);
    err = kCopyFailed;
  }
  if (err.empty() && (Exists(LogPathFor(copy)) || Exists(LogIndexPathFor(copy)))) {
    qCWarning(lcBackup).noquote() << "copy: a log is left beside" << QString::fromStdString(copy);
    err = kCopyFailed;
  }
  return err;
}

// The live file behind src at one moment into tmp, as one file (see the
// header). src is not inside a transaction; the writers are held by a
// connection of the copy's own.
std::string CopyLiveFile(Connection& src, const std::string& key, const std::string& tmp,
                         const ChunkHooks& hooks, CopyReport& report, bool* cancelled) {
  if (src.inTransaction()) return kCopyFailed;
  const LiveFile live(src.handle());
  if (!live.usable()) return kCopyFailed;
  RemoveWithJournals(tmp);
  report.writeAheadLog = src.scalarText("PRAGMA journal_mode") == "wal";
  if (!report.writeAheadLog)
    qCWarning(lcBackup).noquote()
        << "copy:" << QString::fromStdString(src.path())
        << "is not in the write-ahead log: its writers wait until the copy has read it";
  const int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return kCopyFailed;
  bool ok = true;
  try {
    ReadTransaction read(src);
    if (report.writeAheadLog) {
      WritersHeldBack held(src.path(), key);
      // The read takes its moment now, while no one commits.
      (void)src.scalar("SELECT count(*) FROM sqlite_master");
      ok = CopyLogFile(LogPathFor(src.path()), LogPathFor(tmp), &report.logBytes);
      report.writersHeld = held.end();
    } else {
      (void)src.scalar("SELECT count(*) FROM sqlite_master");
    }
    ok = ok && CopyMainFile(live, out, report.logBytes, hooks, report, cancelled);
    read.end();
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    ok = false;
  }
  ok = ::close(out) == 0 && ok;
  if (*cancelled) return kShopCopyCancelled;
  return ok ? std::string() : kCopyFailed;
}

// The tables of a shop file are there and their first pages read.
std::string ReadsAsShopFile(Connection& c) {
  int n = 0;
  const char* const* tables = BaseTableNames(&n);
  for (int i = 0; i < n; ++i) {
    if (!c.tableExists(tables[i])) {
      qCWarning(lcBackup).noquote() << "copy:" << QString::fromStdString(c.path()) << "has no table"
                                    << tables[i];
      return kCopyFailed;
    }
    // The table's first page decrypts and reads (a throw says it does not).
    (void)c.scalar(std::string("SELECT 1 FROM \"") + tables[i] + "\" LIMIT 1");
  }
  return {};
}

// The copy behind target's name: written as target + ".tmp", checked,
// synced, renamed over target and the folder synced. On any failure nothing
// is left beside target.
std::string CopyIntoPlace(Connection& src, const std::string& key, const std::string& target,
                          const ChunkHooks& hooks, const std::function<std::string(Connection&)>& check,
                          CopyReport& report) {
  const std::string tmp = target + ".tmp";
  bool cancelled = false;
  std::string err;
  try {
    err = CopyLiveFile(src, key, tmp, hooks, report, &cancelled);
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    err = kCopyFailed;
  }
  if (err.empty()) err = FoldLogIntoCopy(tmp, key, check);
  if (err.empty() && hooks.cancelled()) err = kShopCopyCancelled;
  if (err.empty() && !(OwnerOnly(tmp) && SyncedBeforeRename(tmp))) err = kCopyFailed;
  if (err.empty()) {
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
      qCWarning(lcBackup).noquote() << "copy: rename:" << QString::fromStdString(ec.message());
      err = kCopyFailed;
    } else {
      // The copy is in place; only a power cut just now could lose its name.
      SyncFolderAfterRename(target);
    }
  }
  if (!err.empty()) RemoveWithJournals(tmp);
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

// The candidate as one file at target (in a scratch folder), checked: the
// candidate and, when it is the candidate's own, the log beside it, copied;
// the log played and folded in and the copy put in the rollback journal.
// The candidate and its log are only ever read. *leftOut: the words for a
// log beside the candidate that was left out, if one was.
std::string PrepareCandidate(const std::string& source, const std::string& target, const std::string& key,
                             std::string* leftOut) {
  // Refused before anything is copied: a folder, a missing or an empty file.
  std::error_code ec;
  const fs::file_status st = fs::status(source, ec);
  if (ec || !fs::exists(st)) return ShopFileProblemText(ShopFileState::Missing);
  if (!fs::is_regular_file(st)) return ShopFileProblemText(ShopFileState::NotAFile);
  if (fs::file_size(source, ec) == 0 || ec) return ShopFileProblemText(ShopFileState::Empty);
  const LogCheck check = CheckLogBeside(source, key, target);
  if (!check.failed.empty()) {
    RemoveWithJournals(target);
    return check.failed == "磁盘空间不足" ? "磁盘空间不足，无法复制备份文件" : "无法复制备份文件";
  }
  const LogJudgement::Verdict verdict = check.judgement.verdict;
  // Own: the pair checked; else the file alone is what is restored.
  if (verdict != LogJudgement::Verdict::Own && !check.alone.sound()) {
    qCWarning(lcBackup).noquote() << "verify:" << QString::fromStdString(source)
                                  << QString::fromStdString(check.alone.detail);
    RemoveWithJournals(target);
    return ShopFileProblemText(check.alone.state);
  }
  if (verdict == LogJudgement::Verdict::NotOwn) {
    qCWarning(lcBackup).noquote() << "verify: the log beside" << QString::fromStdString(source)
                                  << "is left out";
    if (leftOut)
      *leftOut = "备份文件旁的日志文件 " + fs::path(LogPathFor(source)).filename().string() + " 没有并入：" +
                 NotOwnReason(check.judgement.why, true) + "。";
  }
  if (FoldLogIntoCopy(target, key, {}) != "") {
    RemoveWithJournals(target);
    return "无法读取备份文件";
  }
  // Folding the log or leaving the log's mode wrote the copy: once more.
  if (verdict == LogJudgement::Verdict::Own || check.alone.inWriteAheadLog) {
    const ShopFileCheck again = CheckShopFile(target, key);
    if (!again.sound()) {
      qCWarning(lcBackup).noquote() << "verify: the copy of" << QString::fromStdString(source)
                                    << QString::fromStdString(again.detail);
      RemoveWithJournals(target);
      return ShopFileProblemText(again.state);
    }
  }
  return {};
}

// Under the exclusive lock, before the live file is kept under a second
// name: a log beside it that is its own is folded in (opening and closing
// it, which also rolls a crashed writer's journal back onto the file it
// belongs to), so the kept file holds every row committed to it; any other
// log is set aside beside it, never played onto it. *notice: the words for a
// log set aside. Empty, or why the replace cannot go on.
std::string SettleLiveFile(const std::string& dbPath, const std::string& key, const ScratchFolder& scratch,
                           std::string* notice) {
  std::error_code ec;
  if (!fs::exists(dbPath, ec)) return {};
  const auto setAside = [&](LogRefusal why) -> std::string {
    const auto names = SetLogAside(dbPath, CurrentClock().nowLocal());
    if (!names) return "无法替换数据库文件";
    *notice = "原数据库文件旁的日志文件不属于它（" + NotOwnReason(why, false) + "），已改名为“" + names->log +
              "”留在程序文件夹中，没有并入原数据库文件。";
    return {};
  };
  const auto somethingToPlay = [&] {
    const LogFrames frames = ReadLogFrames(LogPathFor(dbPath));
    return frames.kind == LogFrames::Kind::OtherVersion || frames.replays();
  };
  if (somethingToPlay()) {
    const std::string copy = scratch.file("live.db");
    const LogCheck check = CheckLogBeside(dbPath, key, copy);
    RemoveWithJournals(copy);
    if (!check.failed.empty()) return "无法检查原数据库文件旁的日志文件（" + check.failed + "）";
    if (check.judgement.verdict == LogJudgement::Verdict::NotOwn) return setAside(check.judgement.why);
  }
  try {
    Connection c(dbPath, key);
    // A read that throws is the answer; the count is not needed.
    (void)c.scalar("SELECT count(*) FROM sqlite_master");
    // Folded now, not only by the last close: a connection of this process
    // that holds no lock may still have the file open.
    if (c.scalarText("PRAGMA journal_mode") == "wal") (void)c.scalar("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const DbError& e) {
    // A damaged live file is what a restore is for: it is replaced all the same.
    LogDbError("replace: settling the live file:", e);
  }
  // Its own log that would not fold in is kept too, not removed with the journals.
  if (somethingToPlay()) return setAside(LogRefusal::Damages);
  return {};
}

}  // namespace

std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key,
                               const std::string& workFolder) {
  std::string folder = workFolder;
  if (folder.empty()) {
    // Beside the candidate where that folder takes files, else the temp folder.
    folder = fs::path(candidate).parent_path().string();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      std::error_code ec;
      folder = fs::temp_directory_path(ec).string();
    }
  }
  const ScratchFolder scratch(folder);
  if (!scratch.made()) return "无法检查备份文件";
  return PrepareCandidate(candidate, scratch.file("candidate.db"), key, nullptr);
}

std::string CopyDatabase(Connection& conn, const std::string& target, CopyReport* report) {
  CopyReport r;
  const std::string err = CopyIntoPlace(conn, DatabaseKey(), target, {}, {}, r);
  if (report) *report = r;
  return err;
}

std::string CopyDatabaseFile(const std::string& source, const std::string& target, const std::string& key) {
  try {
    Connection src(source, key);
    CopyReport r;
    return CopyIntoPlace(src, key, target, {}, {}, r);
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    return kCopyFailed;
  }
}

namespace {

// The candidate as one file at tmp, verified, and what the file at dbPath
// must be once it is in place.
std::string PrepareReplacement(const std::string& source, const std::string& tmp, const std::string& key,
                               std::string* want, std::string* leftOut) {
  std::string err = PrepareCandidate(source, tmp, key, leftOut);
  if (err.empty()) {
    try {
      Connection c(tmp, key, {.readOnly = true});
      *want = Fingerprint(c);
    } catch (const DbError& e) {
      LogDbError("replace:", e);
      err = "无法读取备份文件";
    }
  }
  if (!err.empty()) RemoveWithJournals(tmp);
  return err;
}

// A second name for the old file (a copy where the folder takes no link),
// so that it stays at hand until the new one has proved itself.
[[nodiscard]] bool KeepUnderSecondName(const std::string& dbPath, const std::string& keep) {
  std::error_code ec;
  RemoveWithJournals(keep);
  fs::create_hard_link(dbPath, keep, ec);
  if (ec) {
    fs::copy_file(dbPath, keep, fs::copy_options::overwrite_existing, ec);
    if (!ec && !(OwnerOnly(keep) && SyncFile(keep))) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) return true;
  qCWarning(lcBackup).noquote() << "replace: keeping the old file:" << QString::fromStdString(ec.message());
  return false;
}

std::string FingerprintAt(const std::string& dbPath, const std::string& key) {
  try {
    Connection c(dbPath, key);
    return Fingerprint(c);
  } catch (const DbError& e) {
    LogDbError("replace: checking the result:", e);
  }
  return {};
}

}  // namespace

std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                    const std::string& key, const ReplaceOptions& options) {
  if (options.notice) options.notice->clear();
  const std::string keep = dbPath + ".before-restore";
  // The copies sit beside dbPath, on its disk, so the checked one is renamed into place.
  std::string parent = fs::path(dbPath).parent_path().string();
  const ScratchFolder scratch(parent.empty() ? "." : parent);
  if (!scratch.made()) return "无法替换数据库文件";
  const std::string prepared = scratch.file("restore.db");
  std::string want, leftOut, setAside;
  if (std::string err = PrepareReplacement(source, prepared, key, &want, &leftOut); !err.empty()) return err;
  // Beside dbPath from here on, as every file renamed over it.
  const std::string tmp = dbPath + ".restore";
  RemoveWithJournals(tmp);
  {
    std::error_code ec;
    fs::rename(prepared, tmp, ec);
    if (ec) {
      qCWarning(lcBackup).noquote() << "replace: moving the checked copy:"
                                    << QString::fromStdString(ec.message());
      return "无法替换数据库文件";
    }
  }
  std::unique_ptr<DbFileLock> ownLock;
  if (!options.heldLock) ownLock = std::make_unique<DbFileLock>(dbPath, DbFileLock::Mode::Exclusive);
  if (!(options.heldLock ? options.heldLock->held() : ownLock->held())) {
    RemoveWithJournals(tmp);
    return "数据库文件正在使用";
  }
  if (std::string err = SettleLiveFile(dbPath, key, scratch, &setAside); !err.empty()) {
    RemoveWithJournals(tmp);
    return err;
  }
  // No journal or log may outlive the rename: SQLite would play it onto the
  // new file.
  std::error_code ec;
  for (const std::string& p : {dbPath + "-journal", LogPathFor(dbPath), LogIndexPathFor(dbPath),
                               tmp + "-journal", LogPathFor(tmp), LogIndexPathFor(tmp)})
    fs::remove(p, ec);
  const bool hadOld = fs::exists(dbPath, ec);
  if (hadOld && !KeepUnderSecondName(dbPath, keep)) {
    RemoveWithJournals(tmp);
    return "无法替换数据库文件";
  }
  // The old file's second name and the new file's data on disk before the
  // rename: a power cut at any point leaves one whole file at hand.
  if (hadOld) SyncFolderAfterRename(keep);
  if (SyncedBeforeRename(tmp))
    fs::rename(tmp, dbPath, ec);
  else
    ec = std::make_error_code(std::errc::io_error);
  if (ec) {
    qCWarning(lcBackup).noquote() << "replace: rename:" << QString::fromStdString(ec.message());
    RemoveWithJournals(tmp);
    RemoveWithJournals(keep);
    return "无法替换数据库文件";
  }
  SyncFolderAfterRename(dbPath);
  if (FingerprintAt(dbPath, key) != want) {
    qCWarning(lcBackup)
        << "replace: the file at the database path is not the verified copy; the old file is put back";
    for (const std::string& p : {dbPath + "-journal", LogPathFor(dbPath), LogIndexPathFor(dbPath)})
      fs::remove(p, ec);
    if (hadOld)
      fs::rename(keep, dbPath, ec);
    else
      fs::remove(dbPath, ec);
    SyncFolderAfterRename(dbPath);
    return "恢复后的数据库文件校验失败，原数据库文件未改动";
  }
  if (!options.keepOldAs.empty() && hadOld) {
    RemoveWithJournals(options.keepOldAs);
    fs::rename(keep, options.keepOldAs, ec);
    if (ec)
      qCWarning(lcBackup).noquote() << "replace: keeping the old file:"
                                    << QString::fromStdString(ec.message());
    else if (OwnerOnly(options.keepOldAs))
      SyncFolderAfterRename(options.keepOldAs);
  }
  RemoveWithJournals(keep);
  if (options.notice) {
    *options.notice = leftOut;
    if (!leftOut.empty() && !setAside.empty()) *options.notice += "\n";
    *options.notice += setAside;
  }
  return {};
}

std::string CopyShopFile(const std::string& dbPath, const std::string& target, const std::string& key,
                         const ShopCopyOptions& options, CopyReport* report) {
  CopyReport r;
  const ChunkHooks hooks{options.progress ? &options.progress : nullptr, options.cancel};
  std::string err;
  if (hooks.cancelled()) {
    err = kShopCopyCancelled;
  } else {
    try {
      // Its own connection, holding the shared lock like a program does, so
      // that a restore cannot swap the file away under the copy.
      Connection src(dbPath, key, {.sharedLock = true, .writeAheadLog = true});
      err = CopyIntoPlace(src, key, target, hooks, ReadsAsShopFile, r);
    } catch (const DbError& e) {
      LogDbError("copy:", e);
      err = kCopyFailed;
    }
  }
  if (err.empty() && options.progress) {
    std::error_code ec;
    const auto size = static_cast<int64_t>(fs::file_size(target, ec));
    options.progress(size, size);
  }
  if (err == kShopCopyCancelled) {
    qCInfo(lcBackup).noquote() << "copy: cancelled:" << QString::fromStdString(target);
  } else if (!err.empty()) {
    qCWarning(lcBackup).noquote() << "copy: failed:" << QString::fromStdString(target);
  } else {
    qCInfo(lcBackup).noquote() << "copy: done:" << QString::fromStdString(target) << r.chunks << "chunks and"
                               << r.logBytes << "bytes of log; writers held" << r.writersHeld.count() << "ms";
  }
  if (report) *report = r;
  return err;
}

}  // namespace shop::db
