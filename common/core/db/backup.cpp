#include "common/core/db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/read_transaction.h"
#include "common/core/db/schema.h"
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
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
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
    qCWarning(lcBackup).noquote() << "cannot force the folder of" << QString::fromStdString(path) << "to disk";
}

// The live file as SQLite has it open. Reading through SQLite's own handle
// never opens and closes the file beside it: closing another descriptor of
// the file would drop every lock this process holds on it. Where the handle
// can map the file, the closing pass reads the mapping in place.
class LiveFile {
 public:
  explicit LiveFile(sqlite3* db) {
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f_) != SQLITE_OK) f_ = nullptr;
    if (f_ && !f_->pMethods) f_ = nullptr;
    if (f_ && f_->pMethods->iVersion >= 3 && f_->pMethods->xFetch) {
      // The pager of a keyed file never maps it, so this serves only us.
      sqlite3_int64 limit = int64_t{1} << 40;
      mapped_ = f_->pMethods->xFileControl(f_, SQLITE_FCNTL_MMAP_SIZE, &limit) == SQLITE_OK;
    }
  }
  ~LiveFile() {
    if (!mapped_) return;
    f_->pMethods->xUnfetch(f_, 0, nullptr);
    sqlite3_int64 none = 0;
    f_->pMethods->xFileControl(f_, SQLITE_FCNTL_MMAP_SIZE, &none);
  }
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;

  bool usable() const { return f_ != nullptr; }
  bool size(int64_t* out) const {
    sqlite3_int64 n = 0;
    if (f_->pMethods->xFileSize(f_, &n) != SQLITE_OK) return false;
    *out = n;
    return true;
  }
  bool read(unsigned char* buf, int64_t n, int64_t offset) const {
    return f_->pMethods->xRead(f_, buf, static_cast<int>(n), offset) == SQLITE_OK;
  }
  // The bytes in place, or null (not mapped that far); release() each one.
  const unsigned char* fetch(int64_t offset, int64_t n) const {
    if (!mapped_) return nullptr;
    void* p = nullptr;
    if (f_->pMethods->xFetch(f_, offset, static_cast<int>(n), &p) != SQLITE_OK) return nullptr;
    return static_cast<const unsigned char*>(p);
  }
  void release(int64_t offset, const unsigned char* p) const {
    if (p) f_->pMethods->xUnfetch(f_, offset, const_cast<unsigned char*>(p));
  }

 private:
  sqlite3_file* f_ = nullptr;
  bool mapped_ = false;
};

// A read transaction that has read: while it lasts no writer can commit, so
// the bytes of the file are one committed state.
class ShortReadLock {
 public:
  // The read takes the shared lock; its value is not needed.
  explicit ShortReadLock(Connection& c) : tx_(c) { (void)c.scalar("SELECT count(*) FROM sqlite_master"); }
  void end() { tx_.end(); }

 private:
  ReadTransaction tx_;
};

// Blocks of the raw file are compared by a 256-bit sum: four lanes of
// invertible 64-bit steps, so a change within one lane can never cancel out.
constexpr int64_t kBlock = 16 * 1024;
using BlockSum = std::array<uint64_t, 4>;

void Mix(BlockSum& h, const unsigned char* p, int64_t n) {
  constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    for (int l = 0; l < 4; ++l) h[l] = std::rotl(h[l] ^ w[l], 29) * k;
  }
  for (int l = 0; i < n; ++i, l = (l + 1) % 4) h[l] = std::rotl(h[l] ^ p[i], 29) * k;
}

// A keyed file's pages end in a reserve that the cipher fills with fresh
// random bytes (its IV and MAC) each time it writes the page, so a page whose
// tail is unchanged has not been written since. With pageSize set, a block's
// sum covers those tails only; otherwise, or for a block that is not whole
// pages, every byte.
struct BlockSummer {
  int64_t pageSize = 0;
  static constexpr int64_t kTail = 48;

  BlockSum operator()(const unsigned char* p, int64_t n) const {
    BlockSum h{0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, static_cast<uint64_t>(n)};
    if (pageSize >= 512 && n % pageSize == 0) {
      for (int64_t page = 0; page < n; page += pageSize) {
        // The tails lie a page apart: asking for later ones early overlaps
        // the waits for memory.
        __builtin_prefetch(p + page + 8 * pageSize + pageSize - kTail);
        Mix(h, p + page + pageSize - kTail, kTail);
      }
    } else {
      Mix(h, p, n);
    }
    return h;
  }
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

// What a caller of the chunked copy may ask for between chunks: the bytes
// done so far, and a stop.
struct ChunkHooks {
  const std::function<void(int64_t done, int64_t total)>* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled() const { return cancel && cancel->load(); }
};

// The fallback when other connections' writes keep restarting SQLite's copy,
// and the background copy itself.
// First the raw file is copied in chunks, each read under its own short read
// lock (each chunk is a committed state, though not all the same one), and a
// sum of every block is kept. Then, under one read lock, the file is read
// again and only the blocks whose sum changed are kept; after the lock they
// are written into the copy, which then holds the file exactly as it was under
// that lock. Writers wait at most one chunk's read, or that one pass.
std::string ChunkedFileCopy(Connection& conn, const std::string& tmp, bool keyed, const CopyOptions& o,
                            CopyReport& report, const ChunkHooks& hooks = {}) {
  if (conn.inTransaction()) return kCopyFailed;
  const LiveFile live(conn.handle());
  if (!live.usable()) return kCopyFailed;
  report.chunkedFileCopy = true;
  BlockSummer SumBlock;
  if (keyed) {
    const auto ps = conn.scalar("PRAGMA page_size");
    if (ps && std::holds_alternative<int64_t>(*ps)) SumBlock.pageSize = std::get<int64_t>(*ps);
  }
  const int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return kCopyFailed;
  bool ok = true;
  bool cancelled = false;
  try {
    std::vector<BlockSum> sums;
    std::vector<unsigned char> buf;
    int64_t chunk = 1 << 20;
    int64_t size = 0;
    for (int64_t off = 0; ok;) {
      const auto t0 = SteadyClock::now();
      auto locked = t0;
      int64_t n = 0;
      {
        ShortReadLock lock(conn);
        locked = SteadyClock::now();
        ok = live.size(&size);
        n = std::min(chunk, size - off);
        if (ok && n > 0) {
          buf.resize(static_cast<size_t>(n));
          ok = live.read(buf.data(), n, off);
        }
        lock.end();
      }
      // What writers wait for is the lock held; the step's own wait for a
      // writer's commit before it counts towards the step's size only.
      const milliseconds held = Since(t0);
      report.longestLockHeld = std::max(report.longestLockHeld, Since(locked));
      ++report.steps;
      if (!ok || n <= 0) break;
      ok = WriteAt(out, buf.data(), n, off);
      // Written out as it goes: a pile of dirty pages would make the
      // writers' own flushes wait behind it.
      ::sync_file_range(out, off, n, SYNC_FILE_RANGE_WRITE);
      for (int64_t b = 0; b < n; b += kBlock) sums.push_back(SumBlock(buf.data() + b, std::min(kBlock, n - b)));
      off += n;
      if (hooks.progress && *hooks.progress) (*hooks.progress)(off, size);
      if (hooks.cancelled()) {
        cancelled = true;
        break;
      }
      // Chunks of about stepTarget of lock each, whole blocks.
      const double ms = std::max<double>(1.0, static_cast<double>(held.count()));
      const double scale = std::clamp(static_cast<double>(o.stepTarget.count()) / ms, 0.25, 1.5);
      chunk = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(chunk) * scale) / kBlock * kBlock, kBlock,
                                  int64_t{4} << 20);
      // A writer that is waiting holds its pending lock, which keeps our next
      // read lock out until it has committed: a short pause is enough.
      std::this_thread::sleep_for(std::min(o.pause, milliseconds(1)));
    }
    // Before the closing pass its work is done once without the lock: the
    // page tails it compares are read into memory by a few threads, so that
    // under the lock it only compares. What is read here is thrown away: a
    // page a writer changes meanwhile does no harm.
    if (const unsigned char* m = ok && !cancelled ? live.fetch(0, size) : nullptr) {
      const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
      const size_t blocks = static_cast<size_t>((size + kBlock - 1) / kBlock);
      std::atomic<uint64_t> sink{0};
      std::vector<std::thread> workers;
      for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
          uint64_t x = 0;
          for (size_t i = blocks * t / threads; i < blocks * (t + 1) / threads; ++i) {
            const int64_t off = static_cast<int64_t>(i) * kBlock;
            x ^= SumBlock(m + off, std::min(kBlock, size - off))[0];
          }
          sink ^= x;
        });
      }
      for (std::thread& w : workers) w.join();
      live.release(0, m);
    }
    // The closing pass. Should a great deal have changed since (a big
    // transaction), the changes are written and the pass runs again.
    constexpr int64_t kMaxChanged = int64_t{32} << 20;
    constexpr int kMaxClosingPasses = 8;
    // A pass that runs past its budget (the machine busy, pages to fetch from
    // disk) lets the writers in and starts again; only the last passes may
    // take as long as they need, so that a copy still comes out.
    constexpr int kBoundedPasses = 6;
    const milliseconds budget = std::max(milliseconds(150), o.stepTarget * 4);
    bool consistent = false;
    for (int pass = 0; ok && !cancelled && !consistent && pass < kMaxClosingPasses; ++pass) {
      if (hooks.cancelled()) {
        cancelled = true;
        break;
      }
      std::vector<std::pair<int64_t, std::vector<unsigned char>>> changed;
      int64_t changedBytes = 0;
      bool overflow = false;
      auto t0 = SteadyClock::now();
      auto deadline = pass < kBoundedPasses ? t0 + budget : SteadyClock::time_point::max();
      std::atomic<bool> late{false};
      {
        ShortReadLock lock(conn);
        // The budget runs from when the lock is had.
        const auto waited = SteadyClock::now() - t0;
        t0 += waited;
        if (deadline != SteadyClock::time_point::max()) deadline += waited;
        ok = live.size(&size);
        const unsigned char* whole = ok && size > 0 ? live.fetch(0, size) : nullptr;
        if (whole) {
          // The whole file in place: a few threads share the blocks, since
          // this pass is the one time writers wait for the whole file.
          const size_t blocks = static_cast<size_t>((size + kBlock - 1) / kBlock);
          const size_t known = sums.size();
          const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
          std::vector<std::vector<size_t>> found(threads);
          std::vector<std::thread> workers;
          for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
              for (size_t i = blocks * t / threads; i < blocks * (t + 1) / threads; ++i) {
                if (i % 64 == 0 && (late || SteadyClock::now() > deadline)) {
                  late = true;
                  return;
                }
                const int64_t off = static_cast<int64_t>(i) * kBlock;
                if (i < known && sums[i] == SumBlock(whole + off, std::min(kBlock, size - off))) continue;
                found[t].push_back(i);
              }
            });
          }
          for (std::thread& w : workers) w.join();
          if (sums.size() < blocks) sums.resize(blocks);
          for (const auto& list : found) {
            for (size_t i : list) {
              const int64_t off = static_cast<int64_t>(i) * kBlock;
              const int64_t len = std::min(kBlock, size - off);
              sums[i] = SumBlock(whole + off, len);
              changed.emplace_back(off, std::vector<unsigned char>(whole + off, whole + off + len));
              changedBytes += len;
            }
          }
          live.release(0, whole);
          overflow = late || changedBytes > kMaxChanged;
        }
        buf.resize(static_cast<size_t>(std::min<int64_t>(size, 4 << 20)));
        for (int64_t off = 0; !whole && ok && off < size && !overflow; off += static_cast<int64_t>(buf.size())) {
          const int64_t n = std::min<int64_t>(static_cast<int64_t>(buf.size()), size - off);
          const unsigned char* bytes = live.fetch(off, n);
          if (!bytes) ok = live.read(buf.data(), n, off);
          const unsigned char* data = bytes ? bytes : buf.data();
          for (int64_t b = 0; ok && b < n; b += kBlock) {
            const int64_t len = std::min(kBlock, n - b);
            const size_t index = static_cast<size_t>((off + b) / kBlock);
            const BlockSum s = SumBlock(data + b, len);
            if (index < sums.size() && sums[index] == s) continue;
            if (index >= sums.size()) sums.resize(index + 1);
            sums[index] = s;
            changed.emplace_back(off + b, std::vector<unsigned char>(data + b, data + b + len));
            changedBytes += len;
          }
          live.release(off, bytes);
          overflow = changedBytes > kMaxChanged || SteadyClock::now() > deadline;
        }
        lock.end();
      }
      report.longestLockHeld = std::max(report.longestLockHeld, Since(t0));
      ++report.closingPasses;
      for (const auto& [off, bytes] : changed)
        ok = ok && WriteAt(out, bytes.data(), static_cast<int64_t>(bytes.size()), off);
      if (ok && !overflow) {
        sums.resize(static_cast<size_t>((size + kBlock - 1) / kBlock));
        ok = ::ftruncate(out, size) == 0;
        consistent = ok;
      }
    }
    ok = ok && (consistent || cancelled);
    // What reached the copy is read back against the sums.
    for (int64_t off = 0; ok && !cancelled && off < size; off += kBlock) {
      if (off % (int64_t{64} << 20) == 0 && hooks.cancelled()) {
        cancelled = true;
        break;
      }
      const int64_t len = std::min(kBlock, size - off);
      buf.resize(static_cast<size_t>(len));
      ok = ::pread(out, buf.data(), static_cast<size_t>(len), off) == len &&
           SumBlock(buf.data(), len) == sums[static_cast<size_t>(off / kBlock)];
    }
    if (!ok) qCWarning(lcBackup) << "copy: the chunked copy does not read back as written";
  } catch (const DbError& e) {
    LogDbError("copy:", e);
    ok = false;
  }
  ok = ::close(out) == 0 && ok;
  if (cancelled) return kShopCopyCancelled;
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
          const double scale = std::clamp(static_cast<double>(o.stepTarget.count()) / ms, 0.25, 1.5);
          pages = std::clamp(static_cast<int>(pages * scale), 16, 1 << 13);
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

std::string OpensWithKey(const std::string& path, const std::string& key) {
  try {
    Connection c(path, key, {.readOnly = true});
    // A read that throws is the answer; the count is not needed.
    (void)c.scalar("SELECT count(*) FROM sqlite_master");
    return {};
  } catch (const DbError& e) {
    LogDbError("copy:", e);
  }
  return kCopyFailed;
}

std::string ReadsAsShopFile(const std::string& path, const std::string& key) {
  try {
    Connection c(path, key, {.readOnly = true});
    int n = 0;
    const char* const* tables = BaseTableNames(&n);
    for (int i = 0; i < n; ++i) {
      if (!c.tableExists(tables[i])) {
        qCWarning(lcBackup).noquote() << "copy:" << QString::fromStdString(path) << "has no table" << tables[i];
        return kCopyFailed;
      }
      // The table's first page decrypts and reads (a throw says it does not).
      (void)c.scalar(std::string("SELECT 1 FROM \"") + tables[i] + "\" LIMIT 1");
    }
    return {};
  } catch (const DbError& e) {
    LogDbError("copy: checking the copy:", e);
  }
  return kCopyFailed;
}

std::string CopyFrom(Connection& src, const std::string& target, const std::string& key, const CopyOptions& o,
                     CopyReport* out) {
  CopyReport report;
  const std::string tmp = target + ".tmp";
  // Waits for a lock are the connection's own: tries about every millisecond.
  bool restartLimit = false;
  std::string err = SteppedBackup(src.handle(), tmp, key, o, report, &restartLimit);
  if (restartLimit) {
    qCWarning(lcBackup).noquote() << "copy: restarted" << report.restarts
                         << "times by other writers; copying the file in chunks instead";
    RemoveWithJournals(tmp);
    err = ChunkedFileCopy(src, tmp, !key.empty(), o, report);
    qCInfo(lcBackup).noquote() << "copy: chunked file copy" << (err.empty() ? "done" : "failed") << "after"
                               << report.closingPasses << "closing passes; longest lock"
                               << report.longestLockHeld.count() << "ms";
  }
  // The chunked copy is the live file's bytes as they were under one lock,
  // read back against its sums: opening it with the key is check enough.
  if (err.empty()) err = report.chunkedFileCopy ? OpensWithKey(tmp, key) : QuickCheck(tmp, key);
  std::error_code ec;
  if (err.empty() && !(OwnerOnly(tmp) && SyncedBeforeRename(tmp))) err = kCopyFailed;
  if (err.empty()) {
    fs::rename(tmp, target, ec);
    if (ec) {
      qCWarning(lcBackup).noquote() << "copy: rename:" << QString::fromStdString(ec.message());
      err = kCopyFailed;
    } else {
      SyncFolderAfterRename(target);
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
    // A read that throws is the answer; the count is not needed.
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
                                    const std::string& key, const ReplaceOptions& options) {
  // The candidate first: a folder, an empty or a foreign file is refused
  // before anything is copied.
  if (std::string err = VerifyDatabaseFile(source, key); !err.empty()) return err;
  const std::string tmp = dbPath + ".restore";
  const std::string keep = dbPath + ".before-restore";
  RemoveWithJournals(tmp);
  std::error_code ec;
  fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec);
  // copy_file gives the copy the source's mode.
  if (!ec && !OwnerOnly(tmp)) ec = std::make_error_code(std::errc::operation_not_permitted);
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
  std::unique_ptr<DbFileLock> ownLock;
  if (!options.heldLock) ownLock = std::make_unique<DbFileLock>(dbPath, DbFileLock::Mode::Exclusive);
  if (!(options.heldLock ? options.heldLock->held() : ownLock->held())) {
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
    if (ec) {
      fs::copy_file(dbPath, keep, fs::copy_options::overwrite_existing, ec);
      if (!ec && !(OwnerOnly(keep) && SyncFile(keep))) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
      qCWarning(lcBackup).noquote() << "replace: keeping the old file:" << QString::fromStdString(ec.message());
      RemoveWithJournals(tmp);
      return "无法替换数据库文件";
    }
  }
  // The old file's second name and the new file's data on disk before the
  // rename: a power cut at any point leaves one whole file at hand.
  if (hadOld) SyncFolderAfterRename(keep);
  if (!SyncedBeforeRename(tmp)) {
    RemoveWithJournals(tmp);
    RemoveWithJournals(keep);
    return "无法替换数据库文件";
  }
  fs::rename(tmp, dbPath, ec);
  if (ec) {
    qCWarning(lcBackup).noquote() << "replace: rename:" << QString::fromStdString(ec.message());
    RemoveWithJournals(tmp);
    RemoveWithJournals(keep);
    return "无法替换数据库文件";
  }
  SyncFolderAfterRename(dbPath);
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
    SyncFolderAfterRename(dbPath);
    return "恢复后的数据库文件校验失败，原数据库文件未改动";
  }
  if (!options.keepOldAs.empty() && hadOld) {
    RemoveWithJournals(options.keepOldAs);
    fs::rename(keep, options.keepOldAs, ec);
    if (ec) qCWarning(lcBackup).noquote() << "replace: keeping the old file:" << QString::fromStdString(ec.message());
    else if (OwnerOnly(options.keepOldAs)) SyncFolderAfterRename(options.keepOldAs);
  }
  RemoveWithJournals(keep);
  return {};
}

std::string CopyShopFile(const std::string& dbPath, const std::string& target, const std::string& key,
                         const ShopCopyOptions& options, CopyReport* report) {
  CopyReport r;
  const ChunkHooks hooks{options.progress ? &options.progress : nullptr, options.cancel};
  const std::string tmp = target + ".tmp";
  std::string err;
  if (hooks.cancelled()) {
    err = kShopCopyCancelled;
  } else {
    try {
      // Its own connection, holding the shared lock like a program does, so
      // that a restore cannot swap the file away under the copy.
      // Its waits for a read lock are the connection's own: about every millisecond.
      Connection src(dbPath, key, {.sharedLock = true});
      err = ChunkedFileCopy(src, tmp, !key.empty(), CopyOptions{}, r, hooks);
    } catch (const DbError& e) {
      LogDbError("copy:", e);
      err = kCopyFailed;
    }
    // The chunks were read back against their sums: the key opening the copy
    // and the shop's tables being there is check enough.
    if (err.empty()) err = ReadsAsShopFile(tmp, key);
    if (err.empty() && hooks.cancelled()) err = kShopCopyCancelled;
    if (err.empty() && !SyncFile(tmp)) {
      qCWarning(lcBackup).noquote() << "copy: cannot sync" << QString::fromStdString(tmp) << std::strerror(errno);
      err = kCopyFailed;
    }
    if (err.empty()) {
      std::error_code ec;
      fs::rename(tmp, target, ec);
      if (ec) {
        qCWarning(lcBackup).noquote() << "copy: rename:" << QString::fromStdString(ec.message());
        err = kCopyFailed;
      } else if (!SyncParentFolder(target)) {
        // The copy is in place; only a power cut just now could lose its name.
        qCWarning(lcBackup).noquote() << "copy: cannot sync the folder of" << QString::fromStdString(target)
                                      << std::strerror(errno);
      }
    }
    if (!err.empty()) RemoveWithJournals(tmp);
  }
  if (err.empty() && options.progress) {
    int64_t size = 0;
    std::error_code ec;
    size = static_cast<int64_t>(fs::file_size(target, ec));
    options.progress(size, size);
  }
  if (err == kShopCopyCancelled) {
    qCInfo(lcBackup).noquote() << "copy: cancelled:" << QString::fromStdString(target);
  } else if (!err.empty()) {
    qCWarning(lcBackup).noquote() << "copy: failed:" << QString::fromStdString(target);
  } else {
    qCInfo(lcBackup).noquote() << "copy: done:" << QString::fromStdString(target) << r.steps << "chunks,"
                               << r.closingPasses << "closing passes, longest lock" << r.longestLockHeld.count()
                               << "ms";
  }
  if (report) *report = r;
  return err;
}

}  // namespace shop::db
