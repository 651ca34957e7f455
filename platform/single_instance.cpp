#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace shop {
namespace {

bool IsDirectory(const char* path) {
  struct stat st {};
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SingleInstanceLock::DefaultPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsDirectory(runtime))
    return std::string(runtime) + "/OnlyOneTlw.lock";
  std::error_code ec;
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  if (ec || tmp.empty()) tmp = "/tmp";
  return tmp + "/OnlyOneTlw-" + std::to_string(getuid()) + ".lock";
}

SingleInstanceLock::SingleInstanceLock(const std::string& folder)
    : path_(folder.empty() ? DefaultPath() : folder + "/OnlyOneTlw.lock") {
  // No symlinks followed: in a shared temp folder the name could be planted.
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
