#pragma once
// The owner's tools on the database file, without a window: the manual
// backup, the restore from a copy, the data initialisation and the clean-up
// of the backup folder. Each returns what to tell the user; the window only
// asks its questions and shows the answer.
#include <QString>
#include <QStringList>
#include <array>

namespace shop::bo {

class TDM;

// The backup folder of the program folder.
inline constexpr const char* kBackupFolder = "数据库备份";
// Where a restore keeps the file it replaced.
inline constexpr const char* kKeptDatabase = "dat.dbbak";

struct ToolOutcome {
  bool ok = false;
  QString message;
};

// A consistent copy of the live file at target (the connection stays open):
// "数据库备份成功！", or "复制备份数据库时发生错误" with the reason.
ToolOutcome ManualBackup(TDM& dm, const QString& target);

// Replaces dat.db by the chosen copy. The copy is checked first (nothing
// changes when it is no sound shop file); then the back office's own tasks
// are waited for, the connection closed, the file replaced (the old one kept
// as dat.dbbak) and the connection opened again with the upgrade. The till
// holding the file: "数据库文件正在使用，请先关闭收银台", nothing changed. A
// restored file that cannot be opened or upgraded is put back. Every path
// ends connected.
ToolOutcome RestoreDatabase(TDM& dm, const QString& source);

// The data initialisation's boxes, in order (CheckBox1 … CheckBox7).
struct InitBox {
  const char* objectName;
  const char* caption;
  const char* done;  // the message after it ran
};
const std::array<InitBox, 7>& InitBoxes();

struct InitOutcome {
  bool ok = false;
  QStringList messages;  // one per ticked box, then the closing one; or the error
};
// First a verified safety copy 数据库备份/yyyy-MM-dd.sBak (a failed copy stops
// here, nothing deleted); then every ticked box's statements in one
// transaction: a failure rolls all of them back. Clearing goods keeps the
// built-in rows -2 and -3 (card fee and recharge).
InitOutcome InitialiseData(TDM& dm, const std::array<bool, 7>& ticked);

// "一键优化": a compacted, verified copy of the live file is made in the
// backup folder first; only then the folder's other files are deleted, the
// copy becomes yyyy-MM-dd.nBAK, and a fresh 最新备份.nBAK is left beside it.
// Any failure deletes nothing. Nothing happens without the folder.
ToolOutcome OptimiseBackups(TDM& dm);

}  // namespace shop::bo
