#pragma once
// Where a copy of the live shop file may go. A copy renamed over the live
// file (or over a file some program still has open) leaves every connection
// to it writing into a file that is no longer there: the back office and the
// till fail on every write until both restart.
#include <string>

namespace shop::db {

inline constexpr const char* kLiveBackupTarget = "不能备份到正在使用的数据库文件，请另选位置";

// Empty when target may receive a copy of dbPath; else kLiveBackupTarget:
// target is dbPath or one of its journals (by path, through a link, or the
// same file by inode), or a file this program has open.
[[nodiscard]] std::string RefusedBackupTarget(const std::string& dbPath, const std::string& target);

}  // namespace shop::db
