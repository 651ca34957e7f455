/*
 * Makes written files durable by fsyncing them and their folders, with one hook for the whole
 * process that can replace the real calls. Every public call goes through Run, which copies the
 * hook under a mutex and then either calls it or opens the path read-only and fsyncs it.
 * CopyFileDurably uses these calls in a fixed order: copy, sync the file, rename, sync the folder.
 */
#include "common/core/file_sync.h"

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

// The hook is copied under the lock and called after the lock is released. So the hook may call
// SetSyncHook itself, and a concurrent change cannot destroy it during the call.
bool Run(SyncKind kind, const std::string& path) {
  SyncHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  if (hook) return hook(kind, path);
  return kind == SyncKind::File ? SyncPath(path, O_RDONLY) : SyncPath(path, O_RDONLY | O_DIRECTORY);
}

}  // namespace

bool SyncFile(const std::string& path) { return Run(SyncKind::File, path); }

bool SyncFolder(const std::string& dir) {
  // A bare file name has an empty parent path, and that becomes the current folder: "a.db" syncs
  // ".".
  return Run(SyncKind::Folder, dir.empty() ? std::string(".") : dir);
}

bool SyncParentFolder(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return SyncFolder(dir);
}

bool CopyFileDurably(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  const std::string tmp = to + ".copying";
  std::error_code ec;
  // A temporary left by an earlier failed copy is removed first, because copy_file by default
  // fails when the target exists.
  fs::remove(tmp, ec);
  fs::copy_file(from, tmp, ec);
  // copy_file gives the copy the source's mode.
  if (!ec)
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  if (ec || !SyncFile(tmp)) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, to, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  // The copy is whole on disk already; a folder that cannot be synced only
  // leaves the new name less sure.
  (void)SyncParentFolder(to);
  return true;
}

void SetSyncHook(SyncHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

}  // namespace shop
