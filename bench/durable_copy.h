#pragma once
// The floor of every copy of the shop file: a plain copy made durable as the
// copies are (copy the bytes, sync the file, sync the folder).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace shop::bench {

inline void SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot sync " + path);
  }
  ::close(fd);
}

inline void DurablePlainCopy(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  SyncPath(to, O_RDONLY);
  SyncPath(fs::path(to).parent_path().string(), O_RDONLY | O_DIRECTORY);
}

}  // namespace shop::bench
