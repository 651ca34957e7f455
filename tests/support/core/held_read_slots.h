#pragma once
// Another process holds every read slot of a file in the write-ahead log (the
// lock bytes SQLite's format gives the wal-index: 120 + 3 … 120 + 7), so a
// reader of the file waits until it lets go, as it would while a program
// held the file. A writer never holds a reader in the log; this is how a
// test still makes a read wait. The locks are another process's: locks of
// this process would not stand in its own connections' way.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace shop::test {

class HeldReadSlots {
 public:
  // logIndexPath: the file's "-shm" (a connection has it open already).
  explicit HeldReadSlots(const std::string& logIndexPath) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      const int fd = ::open(logIndexPath.c_str(), O_RDWR | O_CLOEXEC);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 120 + 3;
      fl.l_len = 5;
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLKW, &fl) == 0 ? 1 : 0;
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(done[0], &c, 1);  // until the test lets go (or ends)
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char ok = 0;
    held_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~HeldReadSlots() { letGo(); }
  HeldReadSlots(const HeldReadSlots&) = delete;
  HeldReadSlots& operator=(const HeldReadSlots&) = delete;

  bool held() const { return held_; }
  void letGo() {
    if (done_ >= 0) ::close(done_);
    done_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool held_ = false;
};

}  // namespace shop::test
