/*
 * Forks a child that puts the shop file in WAL mode, commits goodschange rows marked with `mark`
 * and then kills itself with SIGKILL, so its log stays beside the file. The parent throws unless
 * the child died of exactly that signal. RowsMarked, IntegrityCheck and FileSha then inspect the
 * result, each on a read-only connection or read of its own. AfterTheFileClockMoves waits, using a
 * probe file, until change times pass the file's.
 */
#include "tests/support/core/crash_left_log.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "common/core/db/connection.h"

namespace shop::test {

void CrashAfterCommits(const std::string& dbPath, const CrashOptions& o) {
  // A separate process lets the writer die with its connection open; no destructor or close runs
  // in it.
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    try {
      db::Connection w(dbPath, db::DatabaseKey());
      if (w.scalarText("PRAGMA journal_mode=WAL") != "wal") ::_exit(2);
      // With autocheckpoint off, every commit stays in the log.
      if (!o.folded) w.execScript("PRAGMA wal_autocheckpoint=0");
      for (int i = 0; i < o.commits; ++i) {
        // Each exec is its own commit; folded rows carry 5000 random bytes as 10000 hex
        // characters, so SQLite's checkpoints move some of them into the file.
        if (o.folded)
          w.exec("INSERT INTO goodschange (remark, name) VALUES (?, hex(randomblob(5000)))", o.mark);
        else
          w.exec("INSERT INTO goodschange (remark) VALUES (?)", o.mark);
      }
      ::kill(::getpid(), SIGKILL);
    } catch (const std::exception& e) {
      // Errors end in exit code 1 (2 when WAL is refused), which the parent reports as no crash.
      std::fprintf(stderr, "crashing writer: %s\n", e.what());
    }
    ::_exit(1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    throw std::runtime_error("the crashing writer did not crash");
}

int RowsMarked(const std::string& path, const std::string& mark) {
  db::Connection c(path, db::DatabaseKey(), {.readOnly = true});
  return static_cast<int>(std::stoi(c.scalarText("SELECT count(*) FROM goodschange WHERE remark = ?", mark)));
}

std::string IntegrityCheck(const std::string& path) {
  db::Connection c(path, db::DatabaseKey(), {.readOnly = true});
  return c.scalarText("PRAGMA integrity_check");
}

std::string FileSha(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "none";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

void AfterTheFileClockMoves(const std::string& path) {
  struct stat of {};
  if (::stat(path.c_str(), &of) != 0) return;
  const std::string probe = path + ".clock";
  for (int i = 0; i < 2000; ++i) {
    QFile f(QString::fromStdString(probe));
    (void)f.open(QIODevice::WriteOnly);
    f.close();
    struct stat now {};
    // Change times compare by seconds first, then nanoseconds.
    const bool later = ::stat(probe.c_str(), &now) == 0 &&
                       (now.st_ctim.tv_sec > of.st_ctim.tv_sec || (now.st_ctim.tv_sec == of.st_ctim.tv_sec &&
                                                                   now.st_ctim.tv_nsec > of.st_ctim.tv_nsec));
    ::unlink(probe.c_str());
    if (later) return;
    // At most 2000 tries, one millisecond apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace shop::test
