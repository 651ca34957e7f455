#pragma once
// The frames of a write-ahead log file as SQLite would play them onto its
// database: read from the log's own bytes, with no key and no connection, so
// a log can be looked at before SQLite ever opens the file beside it. The
// header and each frame header are plain; only the pages are encrypted.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shop::db {

struct LogFrame {
  uint32_t page = 0;       // the database page the frame writes (from 1)
  int64_t dataOffset = 0;  // where the page's bytes start in the log file
};

struct LogFrames {
  enum class Kind {
    NoLog,         // no file, or an empty one (a fold has emptied it)
    Unusable,      // too short, or a header SQLite does not take: it is ignored, as an empty log
    OtherVersion,  // a log of another format version: SQLite refuses to open the file beside it
    Frames,        // a log SQLite reads; `committed` may still be empty
  };
  Kind kind = Kind::NoLog;
  uint32_t pageSize = 0;
  // Every frame up to and including the last commit whose salt and running
  // checksum hold, in log order: exactly what SQLite replays. Frames after
  // the last commit (a transaction a crash cut short) are left out.
  std::vector<LogFrame> committed;
  bool replays() const { return !committed.empty(); }
};

LogFrames ReadLogFrames(const std::string& logPath);

// Calls found with each committed frame and its page bytes (pageSize of
// them), in log order, until it returns true; true when it did. False too
// when the log cannot be read.
bool AnyCommittedPage(const std::string& logPath, const LogFrames& log,
                      const std::function<bool(const LogFrame&, const unsigned char* page)>& found);

}  // namespace shop::db
