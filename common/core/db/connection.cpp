#include "common/core/db/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include "common/core/db/busy_retry.h"
#include "common/core/db/derived_keys.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/log_fold.h"
#include "common/core/db/upgrade.h"
#include "common/core/logging.h"
#include "common/core/owner_only.h"
#include "common/core/settings.h"

namespace shop::db {

std::string RealText(double d) {
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  if (d == 0) return "0";  // also -0
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

std::string ValueText(const Value& v) {
  struct V {
    std::string operator()(Null) const { return {}; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return RealText(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Blob& b) const { return std::string(b.begin(), b.end()); }
  };
  return std::visit(V{}, v);
}

std::string DatabaseKey() { return Setting(BuildSetting::DbKey); }

// ---- waiting for the file ----

using SteadyClock = std::chrono::steady_clock;

namespace {

// Every connection of the file (of this or another program) can see whether
// another one waits for it: a waiting connection holds a read lock on one
// byte of the lock file beside dat.db. These are open-file-description locks,
// apart from the flock of the shared lock and from SQLite's own locks of
// dat.db, and they go with the descriptor, never with another close.
class WriterWaitSignal {
 public:
  explicit WriterWaitSignal(const std::string& dbPath) {
    // Only where the lock file is there already: a connection to a copy or a
    // candidate file leaves no file beside it.
    fd_ = ::open(DbFileLock::LockPathFor(dbPath).c_str(), O_RDWR | O_CLOEXEC);
  }
  ~WriterWaitSignal() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriterWaitSignal(const WriterWaitSignal&) = delete;
  WriterWaitSignal& operator=(const WriterWaitSignal&) = delete;

  bool usable() const { return fd_ >= 0; }
  bool raised() const { return raised_; }
  void raise() {
    if (fd_ < 0 || raised_) return;
    raised_ = Lock(F_RDLCK, F_OFD_SETLK);
  }
  void lower() {
    if (!raised_ || held_ > 0) return;
    Lock(F_UNLCK, F_OFD_SETLK);
    raised_ = false;
  }
  // Keeps the signal up between the tries of a retried write.
  void hold() { ++held_; }
  void release() {
    if (held_ > 0) --held_;
    lower();
  }
  // Another connection (not this one) is waiting.
  bool othersWaiting() const {
    if (fd_ < 0) return false;
    struct flock fl = Range(F_WRLCK);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
  }

 private:
  static constexpr off_t kWaitingByte = 0;
  static struct flock Range(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWaitingByte;
    fl.l_len = 1;
    fl.l_pid = 0;  // required of open-file-description locks
    return fl;
  }
  bool Lock(short type, int cmd) const {
    struct flock fl = Range(type);
    return ::fcntl(fd_, cmd, &fl) == 0;
  }

  int fd_ = -1;
  bool raised_ = false;
  int held_ = 0;
};

// The busy handler's state of one connection.
struct BusyWait {
  BusyWait(const std::string& dbPath, int limitMs) : signal(dbPath), limit(limitMs) {}
  WriterWaitSignal signal;
  std::chrono::milliseconds limit;        // the busy time-out
  std::chrono::milliseconds tryLimit{0};  // a retried write's shorter wait per try; 0 none
  bool beginning = false;                 // a write transaction is beginning: its wait is a writer's
  bool refusing = false;                  // a call that must not wait at all (the log's fold)
  SteadyClock::time_point deadline{};
  std::minstd_rand jitter{std::random_device{}()};
  std::atomic<const std::atomic<bool>*> stop{nullptr};  // a cancelled read waits no more
};

// Each open connection's state, by handle; looked up once per transaction.
std::mutex& BusyWaitsMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<sqlite3*, std::unique_ptr<BusyWait>>& BusyWaits() {
  static std::unordered_map<sqlite3*, std::unique_ptr<BusyWait>> waits;
  return waits;
}
BusyWait* BusyWaitOf(sqlite3* db) {
  std::lock_guard<std::mutex> lock(BusyWaitsMutex());
  const auto it = BusyWaits().find(db);
  return it == BusyWaits().end() ? nullptr : it->second.get();
}
// Taken out before the handle is closed and kept until after: once closed,
// its address may be another thread's new connection, whose state a later
// look-up by it would take away.
std::unique_ptr<BusyWait> TakeBusyWait(sqlite3* db) {
  std::lock_guard<std::mutex> lock(BusyWaitsMutex());
  const auto it = BusyWaits().find(db);
  if (it == BusyWaits().end()) return nullptr;
  std::unique_ptr<BusyWait> taken = std::move(it->second);
  BusyWaits().erase(it);
  return taken;
}

// SQLite's own handler sleeps longer and longer (up to 100 ms) between
// tries, and a writer that commits often takes the lock again in each gap:
// the other one can wait out its whole time-out. Short naps of uneven length
// take a lock let go within about a millisecond.
int OnBusy(void* state, int count) {
  auto* b = static_cast<BusyWait*>(state);
  if (b->refusing) return 0;
  const auto now = SteadyClock::now();
  if (count == 0) {
    const auto limit = b->tryLimit.count() > 0 ? std::min(b->tryLimit, b->limit) : b->limit;
    b->deadline = now + limit;
    if (b->beginning) b->signal.raise();
  }
  if (now >= b->deadline) return 0;
  if (const std::atomic<bool>* stop = b->stop.load(); stop && stop->load()) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(500 + b->jitter() % 1000));
  return 1;
}

// The one place the busy time-out is set: every connection waits this way.
void InstallBusyHandler(sqlite3* db, const std::string& path, int limitMs) {
  auto wait = std::make_unique<BusyWait>(path, limitMs);
  sqlite3_busy_handler(db, &OnBusy, wait.get());
  std::lock_guard<std::mutex> lock(BusyWaitsMutex());
  BusyWaits()[db] = std::move(wait);
}

// Before a write transaction begins: while another connection waits for the
// file, stand back a moment so it gets its turn. It takes the lock within a
// millisecond or two of our last commit; should it wait for something else,
// we go ahead after a while.
void GiveWaitingWritersTheirTurn(BusyWait& b) {
  if (!b.signal.usable()) return;
  constexpr auto kAtMost = std::chrono::milliseconds(50);
  const auto until = SteadyClock::now() + kAtMost;
  while (b.signal.othersWaiting() && SteadyClock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

namespace detail {

void HoldWriterWait(Connection& conn, bool hold) {
  BusyWait* b = BusyWaitOf(conn.handle());
  if (!b) return;
  if (hold) {
    b->signal.raise();
    b->signal.hold();
  } else {
    b->signal.release();
  }
}

void SetTryLimit(Connection& conn, std::chrono::milliseconds limit) {
  if (BusyWait* b = BusyWaitOf(conn.handle())) b->tryLimit = limit;
}

void RefuseWaits(Connection& conn, bool refuse) {
  if (BusyWait* b = BusyWaitOf(conn.handle())) b->refusing = refuse;
}

}  // namespace detail

// ---- Statement ----

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
  int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) conn.fail(rc, sql);
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

Statement& Statement::bind(int index, const Value& v) {
  struct B {
    Statement& s;
    int i;
    void operator()(Null) const { s.bindNull(i); }
    void operator()(int64_t x) const { s.bind(i, x); }
    void operator()(double x) const { s.bind(i, x); }
    void operator()(const std::string& x) const { s.bind(i, std::string_view(x)); }
    void operator()(const Blob& b) const {
      int rc = sqlite3_bind_blob(s.stmt_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) s.conn_->fail(rc, "bind");
    }
  };
  std::visit(B{*this, index}, v);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, int64_t v) {
  int rc = sqlite3_bind_int64(stmt_, index, v);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, double v) {
  int rc = sqlite3_bind_double(stmt_, index, v);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

bool Statement::step() {
  if (conn_->stopRequested()) {
    sqlite3_reset(stmt_);
    throw DbError(SQLITE_INTERRUPT, "interrupted", sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "step");
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  conn_->fail(rc, sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "step");
}

int Statement::exec() {
  while (step()) {
  }
  return sqlite3_changes(conn_->handle());
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  return n ? n : "";
}
int Statement::columnIndex(std::string_view name) const {
  for (int i = 0; i < columnCount(); ++i) {
    std::string n = columnName(i);
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return i;
  }
  return -1;
}
bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int64_t Statement::getInt(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::getDouble(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Statement::getString(int col) const {
  const unsigned char* t = sqlite3_column_text(stmt_, col);
  if (!t) return {};
  return std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col));
}
std::string Statement::text(int col) const { return ValueText(value(col)); }
Blob Statement::getBlob(int col) const {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? Blob(p, p + n) : Blob();
}
Statement::Kind Statement::kind(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      return Kind::Int;
    case SQLITE_FLOAT:
      return Kind::Real;
    case SQLITE_TEXT:
      return Kind::Text;
    case SQLITE_BLOB:
      return Kind::Blob;
    default:
      return Kind::Null;
  }
}
std::string_view Statement::bytes(int col) const {
  // The type was read first: asking for the blob keeps a text as it is stored.
  const void* p = sqlite3_column_blob(stmt_, col);
  const int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}
Value Statement::value(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      return getInt(col);
    case SQLITE_FLOAT:
      return getDouble(col);
    case SQLITE_TEXT:
      return getString(col);
    case SQLITE_BLOB:
      return getBlob(col);
    default:
      return Null{};
  }
}

// ---- Connection ----

Connection::Connection(const std::string& path, const std::string& key, OpenOptions opts) : path_(path) {
  if (!opts.create && !key.empty()) {
    if (auto derived = DerivedKeyFor(path, key)) {
      try {
        open(*derived, opts);
        return;
      } catch (const DbError&) {
        // The file was replaced since the key was derived: derive it again.
        qCDebug(lcDb) << "derived key no longer opens" << QString::fromStdString(path);
      }
    }
  }
  open(key, opts);
}

void Connection::open(const std::string& key, const OpenOptions& opts) {
  const std::string& path = path_;
  struct stat st {};
  if (!opts.create && ::stat(path.c_str(), &st) != 0) {
    throw DbError(SQLITE_CANTOPEN, "数据库文件不存在: " + path);
  }
  if (opts.sharedLock) {
    lock_ = std::make_unique<DbFileLock>(path, DbFileLock::Mode::Shared, SharedLockWait());
    if (lock_->noLockFile()) throw DbError(SQLITE_CANTOPEN, "cannot open the lock file of " + path);
    if (!lock_->held())
      throw DbError(kErrBeingReplaced, "shared lock refused: a replace is under way: " + path);
  }
  // A reader too opens the file for writing where the system lets it, and
  // refuses writes itself (query_only): a handle opened read-only cannot take
  // the file's write lock at close, so as the last one it would leave the
  // write-ahead log and its index behind, which it makes as it reads.
  int flags = SQLITE_OPEN_READWRITE;
  if (opts.create) flags |= SQLITE_OPEN_CREATE;
  flags |= SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "open";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(rc, msg);
  }
  if (!key.empty()) {
    rc = sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError(rc, "sqlite3_key");
    }
  }
  InstallBusyHandler(db_, path, opts.busyTimeoutMs);
  // A wrong key shows only when the first page is read.
  char* err = nullptr;
  const char* firstRead = opts.readOnly ? "PRAGMA query_only=1; SELECT count(*) FROM sqlite_master"
                                        : "SELECT count(*) FROM sqlite_master";
  rc = sqlite3_exec(db_, firstRead, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : "file is not a database";
    sqlite3_free(err);
    const auto wait = TakeBusyWait(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(rc, msg);
  }
  if (opts.writeAheadLog && !opts.readOnly) {
    try {
      if (!opts.create) checkBeforeTheLog();
    } catch (...) {
      const auto wait = TakeBusyWait(db_);
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
    useWriteAheadLog();
  }
}

// Putting a file in the log writes its first page. A file the programs go
// on to refuse keeps its bytes: an empty one, one without the shop's tables
// or a damaged one is refused here, before the switch. Once a file is in the
// log (every start after its first) this costs a pragma. The installer
// makes its new file in the log from nothing.
void Connection::checkBeforeTheLog() {
  if (scalarText("PRAGMA journal_mode") == "wal") return;
  RefuseWithoutBaseTables(*this);
  const std::string check = scalarText("PRAGMA quick_check");
  if (check != "ok") throw DbError(SQLITE_CORRUPT, "quick_check before the log: " + check.substr(0, 300));
}

// Set once per file, the mode stays with it; a file another connection reads
// in the rollback journal just now changes once the busy wait lets it. Should
// it not change, the shop still works, only readers hold writers up again.
void Connection::useWriteAheadLog() {
  std::string mode;
  try {
    mode = scalarText("PRAGMA journal_mode=WAL");
    // Checkpoints empty the log as the connections commit; this cuts the
    // file back once they have.
    execScript("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit));
  } catch (const DbError& e) {
    mode = e.what();
  }
  if (mode != "wal")
    qCWarning(lcDb).noquote() << "the write-ahead log cannot be used for" << QString::fromStdString(path_)
                              << ":" << QString::fromStdString(mode);
}

Connection::~Connection() {
  if (!db_) return;
  const auto wait = TakeBusyWait(db_);
  sqlite3_close_v2(db_);
}

void Connection::fail(int rc, std::string_view sql) const {
  std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  throw DbError(rc, msg, std::string(sql));
}

void Connection::execScript(std::string_view sql) {
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw DbError(rc, msg, s);
  }
}

void Connection::setStopFlag(const std::atomic<bool>* flag) {
  stop_ = flag;
  if (BusyWait* b = BusyWaitOf(db_)) b->stop.store(flag);
}

int Connection::changes() const { return sqlite3_changes(db_); }
int64_t Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
bool Connection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Connection::tableExists(std::string_view table) {
  Statement st(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND tbl_name=? COLLATE NOCASE");
  st.bind(1, table);
  return st.step();
}

std::vector<std::string> Connection::columns(std::string_view table) {
  // PRAGMA takes no parameters; the name is quoted as an identifier.
  std::string q = "PRAGMA table_info(\"";
  for (char c : table) {
    if (c == '"') q += '"';
    q += c;
  }
  q += "\")";
  Statement st(*this, q);
  std::vector<std::string> out;
  int nameCol = st.columnIndex("name");
  while (st.step()) out.push_back(st.getString(nameCol));
  return out;
}

std::unique_ptr<Connection> OpenShopDatabase(const std::string& path) {
  auto conn = std::make_unique<Connection>(path, DatabaseKey(),
                                           OpenOptions{.sharedLock = true, .writeAheadLog = true});
  // Each program folds the log in once its writes have gone quiet.
  ReportCommits(*conn);
  // A file an older install left readable by all is made the owner's only;
  // the log and its index hold the shop's rows as much as the file does.
  for (const std::string& p : {path, LogPathFor(path), LogIndexPathFor(path), DbFileLock::LockPathFor(path)})
    if (!MakeOwnerOnly(p))
      qCWarning(lcDb).noquote() << "cannot make" << QString::fromStdString(p) << "the owner's only";
  return conn;
}

// ---- Transaction ----

Transaction::Transaction(Connection& conn) : conn_(conn) {
  BusyWait* b = BusyWaitOf(conn_.handle());
  if (!b) {
    conn_.execScript("BEGIN IMMEDIATE");
    return;
  }
  GiveWaitingWritersTheirTurn(*b);
  // A wait for the write lock now is a writer's, which the others see.
  b->beginning = true;
  try {
    conn_.execScript("BEGIN IMMEDIATE");
  } catch (...) {
    b->beginning = false;
    b->signal.lower();
    throw;
  }
  b->beginning = false;
  b->signal.lower();
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      conn_.execScript("ROLLBACK");
    } catch (...) {
      // SQLite ends the transaction itself when a rollback cannot run.
      qCWarning(lcDb) << "rollback failed:" << CurrentExceptionText();
    }
  }
}

void Transaction::commit() {
  conn_.execScript("COMMIT");
  done_ = true;
}

}  // namespace shop::db
