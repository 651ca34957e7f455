#include "backoffice/maintenance/database_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "common/backoffice/background.h"
#include "common/backoffice/tdm.h"
#include "common/db/backup.h"
#include "common/db/connection.h"
#include "common/db/db_errors.h"
#include "common/file_sync.h"
#include "common/logging.h"
#include "common/text/qt_text.h"

namespace shop::bo {

namespace {

namespace fs = std::filesystem;

// How long a restore waits for the back office's own background work.
constexpr int kTaskWaitMs = 30000;

const QString kRestoreFailed = QStringLiteral("恢复出错，请重新尝试操作！");


QString BackupFolder(TDM& dm) { return dm.state().AppPath + QString::fromUtf8(kBackupFolder) + u'/'; }

QString TodayText(TDM& dm) { return dm.clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Opens the file again whatever happened before; a failure is logged (the
// caller has its own message to show).
void ReconnectQuietly(TDM& dm) {
  try {
    dm.reconnect();
  } catch (const std::exception& e) {
    db::LogDbError("reconnecting after a file operation:", e);
  }
}

// Copies the live file to target and checks the copy is a shop file.
std::string VerifiedCopy(TDM& dm, const QString& target) {
  std::string err = db::CopyDatabase(dm.conn(), target.toStdString());
  if (err.empty()) err = db::VerifyDatabaseFile(target.toStdString(), db::DatabaseKey());
  return err;
}

}  // namespace

ToolOutcome ManualBackup(TDM& dm, const QString& target) {
  const std::string err = VerifiedCopy(dm, target);
  if (!err.empty()) return {false, QStringLiteral("复制备份数据库时发生错误：") + ToQString(err)};
  dm.opendatabase();
  return {true, QStringLiteral("数据库备份成功！")};
}

ToolOutcome RestoreDatabase(TDM& dm, const QString& source) {
  const std::string key = db::DatabaseKey();
  const std::string src = QDir::toNativeSeparators(source).toStdString();
  if (const std::string err = db::VerifyDatabaseFile(src, key); !err.empty())
    return {false, kRestoreFailed + u'\n' + ToQString(err)};
  if (!WaitForTasks(kTaskWaitMs)) return {false, kRestoreFailed + QStringLiteral("\n后台任务尚未结束，请稍后再试")};
  const std::string dbPath = dm.dbPath();
  const std::string kept = (dm.state().AppPath + QString::fromUtf8(kKeptDatabase)).toStdString();
  dm.disconnect();
  const std::string err = db::ReplaceDatabaseVerified(src, dbPath, key, {.keepOldAs = kept});
  if (!err.empty()) {
    ReconnectQuietly(dm);
    if (err == "数据库文件正在使用") return {false, kRestoreFailed + QStringLiteral("\n数据库文件正在使用，请先关闭收银台")};
    return {false, kRestoreFailed + u'\n' + ToQString(err)};
  }
  try {
    dm.reconnect();
  } catch (const std::exception& e) {
    // The copy is a shop file but this program cannot work with it (an
    // upgrade that fails): the file it replaced goes back.
    const QString why = ToQString(db::ErrorMessage(e));
    dm.disconnect();
    const std::string back = db::ReplaceDatabaseVerified(kept, dbPath, key);
    if (!back.empty()) qCWarning(lcBackoffice) << "restore: the replaced file did not go back:" << ToQString(back);
    ReconnectQuietly(dm);
    return {false, kRestoreFailed + u'\n' + why};
  }
  return {true, QStringLiteral("数据库恢复成功！")};
}

const std::array<InitBox, 7>& InitBoxes() {
  static const std::array<InitBox, 7> boxes{{
      {"CheckBox1", "清空所有销售数据", "所有销售数据已清空"},
      {"CheckBox2", "清空商品数据", "所有商品数据已清空"},
      {"CheckBox3", "清空商品类别", "所有商品类别已清空"},
      {"CheckBox4", "清空会员数据", "所有会员数据已清空"},
      {"CheckBox5", "清空商店信息", "商店信息已清空"},
      {"CheckBox6", "清空折扣设置", "折扣设置信息已清空"},
      {"CheckBox7", "清空库存异动", "库存异动信息已清空"},
  }};
  return boxes;
}

InitOutcome InitialiseData(TDM& dm, const std::array<bool, 7>& ticked) {
  // The statements of each box; the rows -2 and -3 are the card fee and the
  // recharge that every card sale books, and nothing makes them again.
  static const char* const kStatements[7] = {
      "DELETE FROM order_detail; DELETE FROM orderlist;",
      "DELETE FROM goods WHERE goods_id NOT IN (-2, -3);",
      "DELETE FROM g_class;",
      "DELETE FROM member;",
      "UPDATE shop_info SET shop_name = '', print_title = '', welcome_str = '';",
      "DELETE FROM discount;",
      "DELETE FROM goodschange;",
  };
  InitOutcome out;
  const QString folder = BackupFolder(dm);
  if (!QDir().mkpath(folder)) {
    out.messages << QStringLiteral("无法建立备份文件夹，数据初始化已停止，没有删除任何数据");
    return out;
  }
  const std::string copyErr = VerifiedCopy(dm, folder + TodayText(dm) + QStringLiteral(".sBak"));
  if (!copyErr.empty()) {
    out.messages << QStringLiteral("安全备份失败（%1），数据初始化已停止，没有删除任何数据").arg(ToQString(copyErr));
    return out;
  }
  try {
    db::Transaction tx(dm.conn());
    for (size_t i = 0; i < ticked.size(); ++i)
      if (ticked[i]) dm.conn().execScript(kStatements[i]);
    tx.commit();
  } catch (const std::exception& e) {
    out.messages << QStringLiteral("数据初始化失败，所有数据保持原样：") + ToQString(db::ErrorMessage(e));
    return out;
  }
  for (size_t i = 0; i < ticked.size(); ++i)
    if (ticked[i]) out.messages << QString::fromUtf8(InitBoxes()[i].done);
  out.messages << QStringLiteral("已按照要求完成数据初始化");
  out.ok = true;
  dm.opendatabase();
  dm.readShopState();
  return out;
}

ToolOutcome OptimiseBackups(TDM& dm) {
  const QString folder = BackupFolder(dm);
  if (!QFileInfo(folder).isDir()) return {true, {}};
  const std::string key = db::DatabaseKey();
  const QString tmp = folder + QStringLiteral("optimise.tmp");
  const auto fail = [&](const QString& why) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal"}) fs::remove(tmp.toStdString() + suffix, ec);
    return ToolOutcome{false, QStringLiteral("优化失败，备份文件没有删除：") + why};
  };
  // The new copy first, compacted offline (no VACUUM INTO at this SQLite).
  std::string err = db::CopyDatabase(dm.conn(), tmp.toStdString());
  if (!err.empty()) return fail(ToQString(err));
  try {
    db::Connection c(tmp.toStdString(), key);
    c.execScript("VACUUM");
  } catch (const std::exception& e) {
    return fail(ToQString(db::ErrorMessage(e)));
  }
  if (err = db::VerifyDatabaseFile(tmp.toStdString(), key); !err.empty()) return fail(ToQString(err));
  const QDir dir(folder);
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (f.absoluteFilePath() == QFileInfo(tmp).absoluteFilePath()) continue;
    if (!QFile::remove(f.absoluteFilePath())) {
      qCWarning(lcBackoffice) << "optimise: cannot delete" << f.absoluteFilePath();
      return {false, QStringLiteral("无法删除备份文件：") + f.fileName()};
    }
  }
  const QString dated = folder + TodayText(dm) + QStringLiteral(".nBAK");
  const QString latest = folder + QStringLiteral("最新备份.nBAK");
  // The compacted copy on disk before it takes its name, the name after.
  if (!SyncFile(tmp.toStdString()) || !QFile::rename(tmp, dated))
    return {false, QStringLiteral("无法写入备份文件夹：") + folder};
  if (!SyncParentFolder(dated.toStdString())) qCWarning(lcBackoffice) << "optimise: folder not synced:" << folder;
  // The till refreshes 最新备份.nBAK only while it exists.
  if (!CopyFileDurably(dated.toStdString(), latest.toStdString()))
    return {false, QStringLiteral("无法写入备份文件夹：") + folder};
  return {true, QStringLiteral("优化完成!")};
}

}  // namespace shop::bo
