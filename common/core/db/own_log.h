#pragma once
// Is the write-ahead log beside a shop file that file's own? SQLite plays
// whatever log it finds beside a database onto it, whichever file the log
// came from: a crashed session's log beside a backup copied over dat.db by
// hand brings that session back over the backup (a small log) or damages
// the file (a larger one). So a log is checked before SQLite may see it,
// and only on private copies: the file and its log are only ever read.
//
// Nothing in either format ties a log to its file, so the check puts
// together what can be known, each sound on its own:
// - the log's bytes (no key): the frames SQLite would play (salt and running
//   checksum up to the last commit), its format version and page size
//   against the file's, and the cipher salt that every copy of page 1 starts
//   with against the file's first 16 bytes;
// - the file alone: in the rollback journal it has no log of its own. A file
//   is put in the log before its first frame is written and leaves it only
//   once its log is folded in and gone; every backup and copy the programs
//   make is a file in the rollback journal;
// - time: a log is older than its file when the file changed after the log's
//   last write (ctime, which no copy carries over; equal times, which coarse
//   file clocks give, do not count), unless that change was a fold of this
//   very log. A fold copies the log's pages into the file byte
//   for byte, and every page is written with a fresh random IV, so a page of
//   the file equal to one of the log's came from it;
// - the file alone and the pair (the log played onto the file), each on a
//   copy: open with the key, quick_check and the shop's base tables.
// The change counter of page 1 is not used: in the log SQLite raises it only
// when page 1 itself goes into the log, which a few sales need not do, and
// reading it would mean decrypting pages outside SQLCipher.
#include <optional>
#include <string>

#include "common/core/db/db_errors.h"

class QDateTime;

namespace shop::db {

enum class LogRefusal {
  None,
  OtherFile,  // another file's log (or another format): its bytes say so
  Older,      // the file was put there after the log's last write
  Damages,    // played onto the file, it gives a damaged file
};

struct LogFacts {
  bool replays = false;           // the log holds committed frames SQLite would play
  bool otherFileBytes = false;    // another format version, page size or cipher salt than the file's
  bool fileIsOneFile = false;     // the file alone is in the rollback journal
  bool fileChangedAfter = false;  // changed after the log's last write, and not by a fold of it
  ShopFileState alone = ShopFileState::Sound;  // the file without the log
  ShopFileState pair = ShopFileState::Sound;   // the file with the log played onto it
};

struct LogJudgement {
  enum class Verdict { NothingToPlay, Own, NotOwn };
  Verdict verdict = Verdict::NothingToPlay;
  LogRefusal why = LogRefusal::None;
  bool operator==(const LogJudgement&) const = default;
};

// The rule, in this order:
// - nothing to play: nothing to decide (SQLite plays nothing);
// - another file's bytes, or a pair that does not check: not its own;
// - an empty file: not its own (the file was emptied after the log);
// - a file that does not check alone while the pair does: its own (a crash
//   during a fold leaves a file whole only with its log);
// - a file in the rollback journal, or changed after the log: not its own;
// - else its own.
LogJudgement JudgeLog(const LogFacts& facts);

struct LogCheck {
  LogFacts facts;
  LogJudgement judgement;
  ShopFileCheck alone;  // the copy of the file alone, as checked
  std::string failed;   // not checked: why, for the user; the judgement says nothing then
};

// Looks at the file at mainPath and the log beside it on copies only; `copy`
// is a path in a scratch folder (scratch_folder.h). Afterwards `copy` holds
// the file alone, or, when the log is its own, the file with the log played
// and folded in (in the mode the file had). The -shm beside the file is never
// read: SQLite builds its index anew from the log.
LogCheck CheckLogBeside(const std::string& mainPath, const std::string& key, const std::string& copy);

// Sets the log and its index beside mainPath aside under dated names
// ("dat.db-wal.2024-05-01-093015", "dat.db-shm.…"), never deleting them.
// The names given (file names only; index empty when there was none), or
// nullopt when the log could not be renamed (logged).
struct SetAsideNames {
  std::string log, index;
};
[[nodiscard]] std::optional<SetAsideNames> SetLogAside(const std::string& mainPath, const QDateTime& now);

// Why a log is not its file's own, in the system's words, of the live shop
// file or of a backup offered to a restore.
std::string NotOwnReason(LogRefusal why, bool ofBackup);

}  // namespace shop::db
