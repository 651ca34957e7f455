/*
 * Takes a shared or exclusive flock on the lock file beside the database, creating that file when
 * missing, and gives it up in release or the destructor.
 */
#include "common/db/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace shop::db {

DbFileLock::DbFileLock(const std::string& dbPath, Mode mode) {
  fd_ = ::open(LockPathFor(dbPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  // With LOCK_NB a conflicting holder makes held_ false at once instead of blocking.
  held_ = ::flock(fd_, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
}

DbFileLock::~DbFileLock() { release(); }

void DbFileLock::release() {
  if (fd_ >= 0) {
    if (held_) ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
  held_ = false;
}

}  // namespace shop::db
