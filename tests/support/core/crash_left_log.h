#pragma once
// What a program's crash leaves beside a shop file: a child process writes
// committed rows and is killed (SIGKILL) with its connection open, so its
// log (and the log's index) stay beside the file, as after a till crash.
// Each commit adds one goodschange row whose remark is `mark`.
#include <string>

namespace shop::test {

struct CrashOptions {
  int commits = 5;
  // False: no checkpoint runs, everything stays in the log (a small log).
  // True: rows of some 10 KB and SQLite's own checkpoints, so the file holds
  // part of the session and the log the rest of it (a folded log).
  bool folded = false;
  std::string mark = "崩溃前";
};

void CrashAfterCommits(const std::string& dbPath, const CrashOptions& options = {});

// Rows with that remark in the file at path (read on a connection of its own).
int RowsMarked(const std::string& path, const std::string& mark = "崩溃前");

// PRAGMA integrity_check of the file at path ("ok" when whole).
std::string IntegrityCheck(const std::string& path);

// The content hash of a file ("none" when it cannot be read).
std::string FileSha(const std::string& path);

// Waits (a few milliseconds at most) until the file system's clock has moved
// past path's last change, so that a file written next is seen to be later.
void AfterTheFileClockMoves(const std::string& path);

}  // namespace shop::test
