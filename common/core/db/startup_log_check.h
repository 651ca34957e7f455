#pragma once
// At each program's start, before SQLite opens dat.db: a write-ahead log a
// crash left beside the file is played only if it is the file's own
// (own_log.h). When no other program holds the file (its exclusive lock is
// free), a log with something to play is checked on copies: the file's own
// log is folded into it at once; any other is set aside beside it under a
// dated name, never deleted, and the owner is told what and why. A backup
// copied over dat.db by hand then opens as that backup, whole.
#include <string>

#include "common/core/clock.h"
#include "common/core/db/own_log.h"

namespace shop::db {

struct StartLogCheck {
  enum class Outcome {
    Nothing,  // no log, or one with nothing to play
    InUse,    // another program has the file: the log is its, live
    Folded,   // the file's own log, folded into it
    SetAside  // not the file's own: renamed beside it
  };
  Outcome outcome = Outcome::Nothing;
  LogRefusal why = LogRefusal::None;
  SetAsideNames setAside;
  // What the owner is told (SetAside only), else empty.
  std::string notice;
};

// Throws a DbError with a text for the user when a log that must be checked
// cannot be (no room for the copies) or cannot be set aside: the file is
// then not opened, and nothing is changed.
// The set-aside names take their date from clock.
StartLogCheck CheckLogAtStart(const std::string& dbPath, const Clock& clock = CurrentClock());

// The box at start: which log was set aside, as what, and why.
std::string SetAsideNotice(const SetAsideNames& names, LogRefusal why);

}  // namespace shop::db
