/*
 * Forces a file or folder to disk with fsync, or hands the request to a hook set by SetSyncHook.
 * The hook is process-wide and guarded by one mutex.
 */
#include "common/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

namespace shop {
namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

SyncHook& Hook() {
  static SyncHook hook;
  return hook;
}

bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool Run(SyncKind kind, const std::string& path) {
  SyncHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // The hook is copied under the mutex and called outside it. A hook may then call SetSyncHook
    // without deadlock, and a replacement made meanwhile does not disturb a call already running.
    hook = Hook();
  }
  if (hook) return hook(kind, path);
  return kind == SyncKind::File ? SyncPath(path, O_RDONLY) : SyncPath(path, O_RDONLY | O_DIRECTORY);
}

}  // namespace

bool SyncFile(const std::string& path) { return Run(SyncKind::File, path); }

bool SyncFolder(const std::string& dir) { return Run(SyncKind::Folder, dir.empty() ? std::string(".") : dir); }

bool SyncParentFolder(const std::string& path) {
  // A bare file name has an empty parent, which SyncFolder turns into ".".
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return SyncFolder(dir);
}

void SetSyncHook(SyncHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

}  // namespace shop
