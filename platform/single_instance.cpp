#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace shop {

std::string SingleInstanceLock::PathIn(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "OnlyOneTlw.lock";
}

SingleInstanceLock::SingleInstanceLock(const std::string& folder) : path_(PathIn(folder)) {
  // No symlinks followed: a lock that is somewhere else locks nothing here.
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    acquired_ = true;
    return;
  }
  heldElsewhere_ = (errno == EWOULDBLOCK);
  close(fd_);
  fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
  // The file stays: removing it would let a third start lock a new file while
  // a second one still waits on the old.
  if (fd_ >= 0) close(fd_);
}

}  // namespace shop
