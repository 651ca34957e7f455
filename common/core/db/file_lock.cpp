/*
 * Locks a file named after the database with flock, either shared or exclusive and never blocking.
 * The timed constructor repeats that non-blocking try until it holds the lock or the wait runs
 * out. release and the destructor unlock and close the descriptor. The shared-lock wait is one
 * process-wide atomic value.
 */
#include "common/core/db/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace shop::db {
namespace {
std::atomic<long long> gSharedLockWaitMs{10000};
}  // namespace

std::chrono::milliseconds SharedLockWait() { return std::chrono::milliseconds(gSharedLockWaitMs.load()); }
void SetSharedLockWait(std::chrono::milliseconds wait) { gSharedLockWaitMs = wait.count(); }

DbFileLock::DbFileLock(const std::string& dbPath, Mode mode) {
  // O_CREAT makes the lock file on first use. A failed open leaves fd_ at -1, which noLockFile
  // reports and every later step skips.
  fd_ = ::open(LockPathFor(dbPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0) held_ = tryLock(mode);
}

DbFileLock::DbFileLock(const std::string& dbPath, Mode mode, std::chrono::milliseconds wait)
    : DbFileLock(dbPath, mode) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  // flock has no timed wait: poll, a replace takes seconds at most.
  while (fd_ >= 0 && !held_ && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held_ = tryLock(mode);
  }
}

DbFileLock::~DbFileLock() { release(); }

bool DbFileLock::tryLock(Mode mode) {
  return ::flock(fd_, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
}

void DbFileLock::release() {
  if (fd_ >= 0) {
    if (held_) ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  // Resetting both fields means a second release, such as the destructor after an explicit one,
  // does nothing.
  fd_ = -1;
  held_ = false;
}

}  // namespace shop::db
