#pragma once
// Thin wrapper over SQLCipher: keyed connections, prepared statements with
// bound values only, typed reads, RAII transactions.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace shop::db {

// Codes of our own beside SQLite's result codes (which stay below 0x10000).
inline constexpr int kErrBeingReplaced = 0x10001;  // dat.db is being replaced (restore)

// what() is the engine's text (or ours, for code 0) and never holds SQL; the
// statement is kept apart for the log. Users see DbErrorMessage, not what().
class DbError : public std::runtime_error {
 public:
  DbError(int code, const std::string& what, std::string sql = {})
      : std::runtime_error(what), code_(code), sql_(std::move(sql)) {}
  int code() const { return code_; }
  const std::string& sql() const { return sql_; }

 private:
  int code_;
  std::string sql_;
};

struct Null {};
using Blob = std::vector<unsigned char>;
// A bound parameter or a read value.
using Value = std::variant<Null, int64_t, double, std::string, Blob>;

// The column text the programs compare and show: NULL gives "", integers
// their digits, reals 15 significant digits without a trailing ".0".
std::string ValueText(const Value& v);
std::string RealText(double d);

class Connection;

class Statement {
 public:
  Statement(Connection& conn, std::string_view sql);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;

  // Parameters count from 1, as in SQLite.
  Statement& bind(int index, const Value& v);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, bool v) = delete;  // flags are written as -1/0 explicitly
  Statement& bind(int index, int64_t v);
  Statement& bind(int index, int v) { return bind(index, static_cast<int64_t>(v)); }
  Statement& bind(int index, long long v) { return bind(index, static_cast<int64_t>(v)); }
  Statement& bind(int index, double v);
  Statement& bindNull(int index);
  template <typename... Args>
  Statement& bindAll(const Args&... args) {
    int i = 1;
    (bind(i++, args), ...);
    return *this;
  }

  // Moves to the next row; false when there is none.
  bool step();
  // Runs to the end; returns the rows changed.
  int exec();
  void reset();

  int columnCount() const;
  std::string columnName(int col) const;
  int columnIndex(std::string_view name) const;  // -1 when absent (case-insensitive)
  bool isNull(int col) const;
  int64_t getInt(int col) const;
  double getDouble(int col) const;
  std::string getString(int col) const;  // raw text of the column
  std::string text(int col) const;       // ValueText of the column
  Blob getBlob(int col) const;
  Value value(int col) const;
  // For readers that copy many rows: the stored kind of the column in this
  // row, and its text or blob bytes without a copy (valid until the next
  // step or reset).
  enum class Kind : unsigned char { Null, Int, Real, Text, Blob };
  Kind kind(int col) const;
  std::string_view bytes(int col) const;

 private:
  Connection* conn_;
  sqlite3_stmt* stmt_ = nullptr;
};

class DbFileLock;

struct OpenOptions {
  bool create = false;    // only the installer creates files
  bool readOnly = false;  // writes refused; the close still removes the log as the last one's does
  int busyTimeoutMs = 5000;
  // Hold the shared lock of the file (dat.db.lock) for the connection's
  // lifetime, waiting up to SharedLockWait() for a replace under way; when it
  // cannot be had nothing is opened (DbError kErrBeingReplaced).
  bool sharedLock = false;
  // The live shop file: run it in the write-ahead log, where a reader never
  // holds a writer up. The mode stays with the file; other files (copies,
  // candidates) keep the mode they have.
  bool writeAheadLog = false;
};

// The write-ahead log's size after a checkpoint has emptied it: a log that
// grew while long reads kept checkpoints back is cut back to this.
inline constexpr int64_t kLogSizeLimit = int64_t{8} << 20;

class Connection {
 public:
  // Opens path with the key. Throws DbError when the file is missing (and
  // create is off), or when the key does not open it.
  Connection(const std::string& path, const std::string& key, OpenOptions opts = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters.
  void execScript(std::string_view sql);
  // Runs one statement with bound values; returns the rows changed.
  template <typename... Args>
  int exec(std::string_view sql, const Args&... args) {
    Statement st(*this, sql);
    st.bindAll(args...);
    return st.exec();
  }
  Statement prepare(std::string_view sql) { return Statement(*this, sql); }
  // First column of the first row, or nullopt when there is no row.
  template <typename... Args>
  std::optional<Value> scalar(std::string_view sql, const Args&... args) {
    Statement st(*this, sql);
    st.bindAll(args...);
    if (!st.step()) return std::nullopt;
    return st.value(0);
  }
  template <typename... Args>
  std::string scalarText(std::string_view sql, const Args&... args) {
    auto v = scalar(sql, args...);
    return v ? ValueText(*v) : std::string();
  }

  int changes() const;
  int64_t lastInsertRowid() const;
  bool inTransaction() const;
  bool tableExists(std::string_view table);
  // Column names of a table, as PRAGMA table_info gives them.
  std::vector<std::string> columns(std::string_view table);

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }
  // While a flag is set and up, each step of a statement ends with
  // SQLITE_INTERRUPT before it runs and a wait for a lock gives up: a
  // cancelled read stops between statements as well as inside one (QueryCancel).
  void setStopFlag(const std::atomic<bool>* flag);
  bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  // Throws the connection's last error; sql is kept for the log only.
  [[noreturn]] void fail(int rc, std::string_view sql) const;

 private:
  void open(const std::string& key, const OpenOptions& opts);
  void checkBeforeTheLog();
  void useWriteAheadLog();

  std::unique_ptr<DbFileLock> lock_;  // released after the handle is closed
  sqlite3* db_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  std::string path_;
};

// BEGIN IMMEDIATE on creation; rolls back unless commit() was called.
class Transaction {
 public:
  explicit Transaction(Connection& conn);
  ~Transaction();
  void commit();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  Connection& conn_;
  bool done_ = false;
};

// The key of the shop database (a build setting).
std::string DatabaseKey();

// A program's connection to its dat.db: the build key, the shared lock and
// the write-ahead log.
std::unique_ptr<Connection> OpenShopDatabase(const std::string& path);

// The files SQLite keeps beside a database in the write-ahead log.
inline std::string LogPathFor(const std::string& dbPath) { return dbPath + "-wal"; }
inline std::string LogIndexPathFor(const std::string& dbPath) { return dbPath + "-shm"; }

}  // namespace shop::db
