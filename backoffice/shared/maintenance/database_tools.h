#pragma once
// The owner's tools on the database file, as the work of a maintenance job
// on the task pool: the manual backup, the restore from a copy, the data
// initialisation and the clean-up of the backup folder. None touches the
// data module: each works on paths and connections of its own and says what
// to tell the user; maintenance_jobs.h runs them and does the data module's
// part (closing and opening its connection) on the UI thread.
#include <QString>
#include <QStringList>
#include <array>
#include <string>

namespace shop::db {
class DbFileLock;
}

namespace shop::bo {

class JobProgress;
class TDM;

// The backup folder of the program folder.
inline constexpr const char* kBackupFolder = "数据库备份";
// Where a restore keeps the file it replaced.
inline constexpr const char* kKeptDatabase = "dat.dbbak";

struct [[nodiscard]] ToolOutcome {
  bool ok = false;
  QString message;
  bool cancelled = false;  // stopped on the user's word, nothing changed
};

// What a job needs of the shop, read on the UI thread before it starts.
struct ShopFiles {
  std::string appPath;  // the program folder, with the trailing separator
  std::string dbPath;   // its dat.db
  std::string key;
  QString today;  // "yyyy-MM-dd" of the program's clock
  QString backupFolder() const;
};
ShopFiles FilesOf(TDM& dm);

// A verified copy of the live file at target, under the lock every replace
// of target takes: the live file itself (by path, link or inode), one of its
// journals or a file this program has open is refused
// ("不能备份到正在使用的数据库文件，请另选位置"), as is a target another program
// holds as its database; nothing is written then. Empty on success, else
// what to tell the user ("已取消" after a cancel).
[[nodiscard]] std::string CopyShopFileTo(const ShopFiles& f, const std::string& target, JobProgress& p);

// 手工备份数据库: "数据库备份成功！", or "复制备份数据库时发生错误：" + why, or
// the refusal of a target in use.
ToolOutcome BackupShopFile(const ShopFiles& f, const QString& target, JobProgress& p);

// The chosen copy is checked before anything changes: empty when it is a
// sound shop file, else why not. It is only read (on copies in the program
// folder), so it may lie on a read-only medium.
[[nodiscard]] std::string CheckRestoreCandidate(const ShopFiles& f, const std::string& source);
// With this program's connection closed: dat.db replaced by source (the old
// file kept as dat.dbbak; "数据库文件正在使用" when another program holds it),
// then brought up to date on a connection of its own; a file the upgrade
// cannot work with is taken out again and the old one put back. heldLock:
// the exclusive lock the caller took (it is let go before the upgrade).
// Empty on success, else the reason. *notice (when given): on success, what
// was left out or set aside (a log beside the copy or the old file), in words
// for the user, or empty.
[[nodiscard]] std::string ReplaceAndUpgrade(const ShopFiles& f, const std::string& source,
                                            db::DbFileLock* heldLock = nullptr,
                                            std::string* notice = nullptr);
// The restore's texts.
inline const QString kRestoreDone = QStringLiteral("数据库恢复成功！");
inline const QString kRestoreFailed = QStringLiteral("恢复出错，请重新尝试操作！");

// The data initialisation's boxes, in order (CheckBox1 … CheckBox7).
struct InitBox {
  const char* objectName;
  const char* caption;
  const char* done;  // the message after it ran
};
const std::array<InitBox, 7>& InitBoxes();

struct [[nodiscard]] InitOutcome {
  bool ok = false;
  QStringList messages;  // one per ticked box, then the closing one; or the error
  bool cancelled = false;
};
// First a verified safety copy 数据库备份/yyyy-MM-dd.sBak (a failed or
// cancelled copy stops here, nothing deleted); then every ticked box's
// statements in one transaction on a connection of its own: a failure or a
// cancel rolls all of them back. Clearing goods keeps the built-in rows -2
// and -3 (card fee and recharge).
InitOutcome SafetyCopyAndClear(const ShopFiles& f, const std::array<bool, 7>& ticked, JobProgress& p);

// The files directly in the backup folder, which "一键优化" deletes.
int OldBackupCount(const QString& folder);
// "一键优化"'s question: how many old backups go, and that a new compacted
// copy is kept.
QString OptimiseQuestion(int oldBackups);
// "一键优化": a compacted, verified copy of the live file is made in the
// backup folder first (cancellable up to here, nothing deleted); only then
// the folder's other files are deleted, the copy becomes yyyy-MM-dd.nBAK and
// a fresh 最新备份.nBAK is left beside it. Any failure before the deletes
// deletes nothing. Without the folder nothing happens (ok, no message).
ToolOutcome OptimiseBackupFolder(const ShopFiles& f, JobProgress& p);

}  // namespace shop::bo
