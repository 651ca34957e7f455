#include "common/core/db/backup_target.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace shop::db {
namespace fs = std::filesystem;

namespace {

struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileId&) const = default;
};

// The file a path names, links followed; none when nothing is there.
std::optional<FileId> IdOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

fs::path Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

// Every regular file behind one of this process's descriptors.
bool OpenInThisProcess(const FileId& id) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    char* rest = nullptr;
    const long fd = std::strtol(name.c_str(), &rest, 10);
    if (name.empty() || *rest != '\0') continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (FileId{st.st_dev, st.st_ino} == id) return true;
  }
  return false;
}

}  // namespace

std::string RefusedBackupTarget(const std::string& dbPath, const std::string& target) {
  const fs::path want = Canonical(target);
  const std::optional<FileId> targetId = IdOf(target);
  // The live file and the files SQLite and the programs keep beside it.
  for (const char* suffix : {"", "-journal", "-wal", "-shm", ".lock"}) {
    const fs::path live = dbPath + suffix;
    if (Canonical(live) == want) return kLiveBackupTarget;
    if (targetId && IdOf(live) == targetId) return kLiveBackupTarget;
  }
  if (targetId && OpenInThisProcess(*targetId)) return kLiveBackupTarget;
  return {};
}

}  // namespace shop::db
