#pragma once
// One till per program folder: an exclusive lock on "OnlyOneTlw.lock" in the
// folder itself, held for the life of the object (and dropped by the system
// when the process ends, however it ends). The folder is the shop's account's
// own, so this is one lock per account and program folder, whatever the
// environment names as the runtime or temp folder: a till started without
// XDG_RUNTIME_DIR (from a service, a cron job or su) meets the same lock.
#include <string>

namespace shop {

class SingleInstanceLock {
 public:
  // folder: the program folder (with or without a trailing "/").
  explicit SingleInstanceLock(const std::string& folder);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // This object holds the lock.
  bool acquired() const { return acquired_; }
  // Another holder has the lock: the program is already running. When the lock
  // file cannot be made at all, neither is true and the program may go on.
  bool otherInstanceRunning() const { return heldElsewhere_; }
  const std::string& path() const { return path_; }

  static std::string PathIn(const std::string& folder);

 private:
  std::string path_;
  int fd_ = -1;
  bool acquired_ = false;
  bool heldElsewhere_ = false;
};

}  // namespace shop
