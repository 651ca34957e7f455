#pragma once
// What a reader that keeps figures between reads needs to know of the writes
// since: which days of sales, and whether the goods or the member cards
// changed. The file keeps the marks itself (table change_mark, filled by
// triggers), so every writer leaves them, this program's, the other
// program's, a tool's or an older version's alike, inside its own
// transaction.
//
// A mark names what changed: the first ten characters of an order's
// order_date (or of a recharge's recharge_date), "" for a NULL date, and
// kGoodsMark, kMembersMark or kEverythingMark. A day's key followed by
// kChangedInPlace says that an order or recharge row of it was changed or
// deleted, or added below the table's last rowid; the plain key, that rows
// were added after the last (or lines, under any order of the day): a
// reader may then read on from the last rowid it saw. Each key holds one row; writing
// it again gives it the next seq. A write whose key is already the newest
// mark leaves the row alone (a sale's lines all name its day; an import's
// rows all name the goods): a reader therefore never keeps what the newest
// mark names, and so still learns of every later write to it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shop::db {

class Connection;

inline constexpr const char* kChangeMarkTable = "change_mark";
inline constexpr const char* kGoodsMark = "#goods";  // a goods row came, went or changed what figures show
inline constexpr const char* kMembersMark = "#members";  // a member row came or went
inline constexpr const char* kEverythingMark = "*";      // a clean-up, restore or upgrade: nothing kept holds
inline constexpr const char* kChangedInPlace = "~";

// The table, its triggers (idempotent). The installer and the upgrade call it.
void CreateChangeMarks(Connection& conn);
// The table and every trigger are there.
bool ChangeMarksPresent(Connection& conn);
// Marks everything as changed (a restore, an upgrade that changed the file).
void MarkEverythingChanged(Connection& conn);
// Runs clear() without the triggers (a bulk delete would fire one per row),
// then marks everything as changed. Inside the caller's transaction.
void WithoutChangeMarks(Connection& conn, const std::function<void()>& clear);

struct ChangeMarks {
  bool present = false;  // a file without the table (before its upgrade) keeps nothing
  int64_t newestSeq = 0;
  std::string newestKey;
  // Marks with seq above the one asked for, oldest first.
  std::vector<std::string> keys;
};
// The marks written after seq `after` (-1: none is asked for, only the newest).
ChangeMarks ReadChangeMarks(Connection& conn, int64_t after);

}  // namespace shop::db
