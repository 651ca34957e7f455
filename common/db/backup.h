#pragma once
// Consistent copies of the live database and verified replacement of it.
#include <string>

namespace shop::db {

class Connection;

// Copies the database behind conn to target (same key) through SQLite's backup
// API, so a write of the other program never tears the copy. The copy is
// written beside target first and renamed over it only when it opens and
// passes quick_check; an earlier file at target stays intact on failure.
// Returns an empty text on success, else the reason.
[[nodiscard]] std::string CopyDatabase(Connection& conn, const std::string& target);
// The same from a file path (opens its own connection with the key).
[[nodiscard]] std::string CopyDatabaseFile(const std::string& source, const std::string& target, const std::string& key);

// Opens candidate with the key and runs quick_check. Empty text when it is sound.
[[nodiscard]] std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key);

// Replaces dbPath by source: copies source beside dbPath, verifies the copy,
// takes the exclusive lock of dbPath without waiting, then renames. Returns an
// empty text on success; "数据库文件正在使用" when the lock is held elsewhere.
[[nodiscard]] std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                    const std::string& key);

}  // namespace shop::db
