#pragma once
// One till per user logon: an exclusive lock on "OnlyOneTlw.lock" in the
// user's runtime folder, held for the life of the object (and dropped by the
// system when the process ends, however it ends).
#include <string>

namespace shop {

class SingleInstanceLock {
 public:
  // folder empty: $XDG_RUNTIME_DIR, else the temp folder with the uid in the
  // file name ("OnlyOneTlw-1000.lock"), so each user has a lock of their own.
  explicit SingleInstanceLock(const std::string& folder = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // This object holds the lock.
  bool acquired() const { return acquired_; }
  // Another holder has the lock: the program is already running. When the lock
  // file cannot be made at all, neither is true and the program may go on.
  bool otherInstanceRunning() const { return heldElsewhere_; }
  const std::string& path() const { return path_; }

  static std::string DefaultPath();

 private:
  std::string path_;
  int fd_ = -1;
  bool acquired_ = false;
  bool heldElsewhere_ = false;
};

}  // namespace shop
