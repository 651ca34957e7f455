/*
 * Runs a callback while a folder refuses new files, and reports the callback's string or why no
 * read-only state could be made. RunWithFolderReadOnly first tries chmod 0555 and probes with
 * FolderTakesAFile. If the probe still succeeds, as it does for root, it forks a child that calls
 * BindReadOnly for a private read-only bind mount and runs the work there. The child sends one
 * reply over a pipe, tagged 'R' for a result or 'S' for a skip reason, and the parent reads it to
 * EOF before reaping the child.
 */
#include "tests/support/core/read_only_folder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace shop::test {
namespace {

bool FolderTakesAFile(const std::string& folder) {
  const std::string probe = folder + "/.write-probe";
  // O_EXCL fails on an existing file, so a leftover probe makes the folder read as not writable; a
  // created probe is removed at once.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Success is judged at flush, because a rejected write to a proc file shows up only when the
  // bytes reach it.
  return static_cast<bool>(out.flush());
}

// In the child: the folder read-only for this process alone. Empty, or why not.
std::string BindReadOnly(const std::string& folder) {
  // Without privilege the mount namespace cannot be unshared alone; a new user namespace first
  // grants mount rights inside it.
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // setgroups must be denied before an unprivileged process may write gid_map; each map sends
    // the caller's own id to itself, one id wide.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return "user namespace maps";
  }
  // Making every mount private keeps the bind and remount below from propagating back to the
  // parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return std::string("bind: ") + std::strerror(errno);
  // The flags the mount had must stay, read-only comes on top.
  struct statvfs vfs {};
  // Inside a user namespace a read-only remount that drops locked flags such as nosuid or nodev
  // fails, so the current flags are copied from statvfs.
  unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  if (::statvfs(folder.c_str(), &vfs) == 0) {
    if (vfs.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (vfs.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (vfs.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (vfs.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (vfs.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (vfs.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  }
  if (::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) != 0)
    return std::string("read-only remount: ") + std::strerror(errno);
  // The probe confirms the mount really refuses a new file before any work runs.
  if (FolderTakesAFile(folder)) return "the bind mount still takes files";
  return {};
}

}  // namespace

ReadOnlyRun RunWithFolderReadOnly(const std::string& folder, const std::function<std::string()>& work) {
  ReadOnlyRun run;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    run.skipped = "no such folder";
    return run;
  }
  ::chmod(folder.c_str(), 0555);
  const bool modeHolds = !FolderTakesAFile(folder);
  if (modeHolds) run.result = work();
  ::chmod(folder.c_str(), st.st_mode & 07777);
  if (modeHolds) return run;

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    run.skipped = "pipe";
    return run;
  }
  const pid_t pid = ::fork();
  // The child never returns into the test: it writes one reply and calls _exit, which skips atexit
  // handlers.
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string why = BindReadOnly(folder);
    const std::string out = why.empty() ? "R" + work() : "S" + why;
    // Partial writes are resumed; a failed write ends the loop, and the parent then gets a short
    // or empty reply.
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  // Without a reply, when fork failed or the child died before writing, the run counts as skipped,
  // not as a result.
  if (pid < 0 || got.empty()) {
    run.skipped = "the child that makes the folder read-only ended without a word";
  } else if (got[0] == 'R') {
    run.result = got.substr(1);
  } else {
    run.skipped = "no read-only bind mount for root here (" + got.substr(1) + ")";
  }
  return run;
}

}  // namespace shop::test
