#pragma once
// Stopping a long read from another thread. The window's thread calls
// cancel(); the job's connection, attached for the run by a Scope, then ends
// the statement it is stepping with SQLITE_INTERRUPT (sqlite3_interrupt for
// the one running now, a progress handler for a long one started later), and
// every later step of a statement on it ends the same way before it runs.
// The connection stays sound: only the read ends.
#include <atomic>
#include <mutex>

struct sqlite3;

namespace shop::db {

class Connection;

class QueryCancel {
 public:
  // From any thread.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  // Throws DbError(SQLITE_INTERRUPT) once cancelled: for work between statements.
  void check() const;

  // While it lasts, cancel() stops what runs on conn.
  class Scope {
   public:
    Scope(QueryCancel& cancel, Connection& conn);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    QueryCancel& cancel_;
    Connection& conn_;
    sqlite3* handle_;
  };

 private:
  static int Progress(void* self);
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;
  sqlite3* attached_ = nullptr;  // guarded by lock_: never interrupted once detached
};

// The error a cancelled read ends with.
bool IsCancelledRead(const std::exception& e);

}  // namespace shop::db
