#pragma once
// The till's copies of dat.db in the folder "数据库备份": the dated copy at
// start-up and the refresh of "最新备份.nBAK" after some sales. Copies go
// through SQLite's backup API on the till's own connection, so a write of
// the back office never tears one, and a failed copy leaves the earlier file.
#include <QDate>
#include <QString>
#include <optional>

namespace shop::db {
class Connection;
}

namespace shop::till {

inline const QString kBackupFolder = QStringLiteral("数据库备份");
inline const QString kLatestBackupName = QStringLiteral("最新备份.nBAK");
inline const QString kBackupDoneText = QStringLiteral("数据库备份成功");
inline const QString kBackupFailedText = QStringLiteral("备份出错，请检查数据库！");

// setting.backup_every: 0 at every start, 1 on Mondays, 2 on the first day of
// the month; any other value never.
bool BackupDueAtStart(int backupEvery, const QDate& today);

// The folder with a trailing separator.
QString BackupFolderPath(const QString& appPath);

// A manual copy of the day ("yyyy-MM-dd.sBAK", letter case of the extension
// ignored: the data initialisation writes ".sBak") makes the start-up copy
// unnecessary.
bool ManualBackupExists(const QString& appPath, const QDate& today);

// The start-up copy "yyyy-MM-dd.nBAK" of today, overwriting one of the same
// day. Nothing (no status) when a manual copy of the day exists; otherwise
// the status line's text: kBackupDoneText or kBackupFailedText (also when the
// folder is missing: it is the installer's, never made here).
[[nodiscard]] std::optional<QString> BackupDatabaseDaily(db::Connection& conn, const QString& appPath, const QDate& today);

// Copies dat.db over "最新备份.nBAK" only when that file exists (the back
// office's clean-up removes it, which stops the refreshes). True when a copy
// was written; a copy that failed is logged with its reason.
bool RefreshLatestBackup(db::Connection& conn, const QString& appPath);

}  // namespace shop::till
