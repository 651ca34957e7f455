#pragma once
// The programs hold a shared lock on "dat.db.lock" while connected; whatever
// replaces dat.db takes it exclusively, without waiting.
#include <chrono>
#include <string>

namespace shop::db {

class DbFileLock {
 public:
  enum class Mode { Shared, Exclusive };
  // dbPath is the database file; the lock file sits beside it. Tries once.
  DbFileLock(const std::string& dbPath, Mode mode);
  // Tries again every few milliseconds until `wait` has passed.
  DbFileLock(const std::string& dbPath, Mode mode, std::chrono::milliseconds wait);
  ~DbFileLock();
  DbFileLock(const DbFileLock&) = delete;
  DbFileLock& operator=(const DbFileLock&) = delete;

  bool held() const { return fd_ >= 0 && held_; }
  // The lock file itself could not be opened (as opposed to a lock held elsewhere).
  bool noLockFile() const { return fd_ < 0; }
  void release();
  static std::string LockPathFor(const std::string& dbPath) { return dbPath + ".lock"; }

 private:
  bool tryLock(Mode mode);
  int fd_ = -1;
  bool held_ = false;
};

// How long opening dat.db waits for a replace under way before it gives up
// (10 s). Tests shorten it.
std::chrono::milliseconds SharedLockWait();
void SetSharedLockWait(std::chrono::milliseconds wait);

}  // namespace shop::db
