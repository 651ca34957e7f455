#pragma once
// What a user is told about a database error: short Chinese texts of our own.
// SQLite's text and the statement go to the log only.
#include <exception>
#include <string>

namespace shop::db {

class DbError;

enum class DbProblem {
  Busy,           // another program holds the file for a moment
  Damaged,        // malformed pages, or a file that is no database at all
  BeingReplaced,  // a restore is replacing dat.db
  CannotOpen,     // missing file, no access
  DiskFull,       // the disk has no room for the change
  ReadOnly,       // the file or its folder cannot be written by this account
  Other
};

DbProblem ClassifyDbError(const DbError& e);

// The message for a failed database operation ("数据库正忙，请稍后再试" ...).
// Errors of our own (a UserError, common/core/user_error.h) keep their text. Logs
// the raw text and the statement.
std::string DbErrorMessage(const DbError& e);
// The same for whatever was caught: a DbError is mapped as above; a UserError
// keeps its text; anything else shows a general message and logs its text.
std::string ErrorMessage(const std::exception& e);
// The words of a failed save: DbErrorMessage's when the error is one the user
// can do something about (the disk is full, the file is busy, read-only,
// damaged or being replaced), so every save says "磁盘已满，未能保存" alike;
// else the save's own words. Logs as DbErrorMessage does.
std::string SaveErrorMessage(const std::exception& e, const std::string& otherwise);

// What is wrong with a file offered as a shop database.
enum class ShopFileState {
  Sound,
  Missing,
  NotAFile,
  Empty,
  Unencrypted,
  NotShopFile,
  WrongKeyOrForeign,
  Damaged
};
struct ShopFileCheck {
  ShopFileState state = ShopFileState::Sound;
  std::string detail;  // the engine's text, for the log
  // Once it opened with the key: the file's page size, and whether it is in
  // the write-ahead log (with a log beside it: after the log was read).
  int pageSize = 0;
  bool inWriteAheadLog = false;
  bool sound() const { return state == ShopFileState::Sound; }
};
// Opens path read-only with the key and checks it: not empty, quick_check ok,
// and the base tables (those the upgrade cannot make from nothing) present.
// A log beside it is read and, as the look's connection closes, folded into
// it: a file that must not change is looked at on a copy (own_log.h).
ShopFileCheck CheckShopFile(const std::string& path, const std::string& key);
// The reason in plain words: "文件已损坏", "不是本系统的数据库文件" ...
std::string ShopFileProblemText(ShopFileState state);

// The box shown when a program cannot open its dat.db: which file, why, the
// newest copy in the 数据库备份 folder beside it and where to restore it.
// The file is not touched.
std::string OpenFailureMessage(const std::string& dbPath, const std::exception& e);

// Before a program opens its shop file at start: the program folder and
// dat.db must be writable by this account (the journal, the lock, held sales
// and receipts live there). Throws a DbError (SQLITE_READONLY) whose text
// says which of the two cannot be written; nothing is created or changed. A
// missing dat.db is left to the open.
void CheckShopFolderWritable(const std::string& dbPath);

// Writes a database problem to the log (the one place raw texts go).
void LogDbError(const char* where, const std::exception& e);

}  // namespace shop::db
