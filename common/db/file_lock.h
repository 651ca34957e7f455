#pragma once
// The programs hold a shared lock on "dat.db.lock" while connected; whatever
// replaces dat.db takes it exclusively, without waiting.
#include <string>

namespace shop::db {

class DbFileLock {
 public:
  enum class Mode { Shared, Exclusive };
  // dbPath is the database file; the lock file sits beside it.
  DbFileLock(const std::string& dbPath, Mode mode);
  ~DbFileLock();
  DbFileLock(const DbFileLock&) = delete;
  DbFileLock& operator=(const DbFileLock&) = delete;

  bool held() const { return fd_ >= 0 && held_; }
  void release();
  static std::string LockPathFor(const std::string& dbPath) { return dbPath + ".lock"; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace shop::db
