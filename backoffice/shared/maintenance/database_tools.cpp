#include "backoffice/shared/maintenance/database_tools.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <memory>
#include <system_error>

#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/backup.h"
#include "common/core/db/backup_target.h"
#include "common/core/db/change_marks.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/upgrade.h"
#include "common/core/file_sync.h"
#include "common/core/logging.h"
#include "common/core/text/qt_text.h"

namespace shop::bo {

namespace {

namespace fs = std::filesystem;

const QString kCancelled = QStringLiteral("已取消");

// While it lasts, a statement on conn stops (SQLITE_INTERRUPT) once the job
// is cancelled.
class StopOnCancel {
 public:
  StopOnCancel(db::Connection& conn, const JobProgress& p) : conn_(conn) {
    sqlite3_progress_handler(conn_.handle(), 4000, &Check, const_cast<JobProgress*>(&p));
  }
  ~StopOnCancel() { sqlite3_progress_handler(conn_.handle(), 0, nullptr, nullptr); }
  StopOnCancel(const StopOnCancel&) = delete;
  StopOnCancel& operator=(const StopOnCancel&) = delete;

 private:
  static int Check(void* p) { return static_cast<JobProgress*>(p)->cancelled() ? 1 : 0; }
  db::Connection& conn_;
};

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  for (const std::string& p : {path, path + "-journal", db::LogPathFor(path), db::LogIndexPathFor(path)})
    fs::remove(p, ec);
}

}  // namespace

QString ShopFiles::backupFolder() const {
  return ToQString(appPath) + QString::fromUtf8(kBackupFolder) + u'/';
}

ShopFiles FilesOf(TDM& dm) {
  return {dm.state().AppPath.toStdString(), dm.dbPath(), db::DatabaseKey(),
          dm.clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"))};
}

std::string CopyShopFileTo(const ShopFiles& f, const std::string& target, JobProgress& p) {
  if (std::string refused = db::RefusedBackupTarget(f.dbPath, target); !refused.empty()) return refused;
  // A target that is another program's database is held by that program:
  // the copy is renamed over it only under the lock every replace takes.
  const std::string lockFile = db::DbFileLock::LockPathFor(target);
  std::string err;
  {
    const db::DbFileLock lock(target, db::DbFileLock::Mode::Exclusive);
    if (!lock.held() && !lock.noLockFile()) {
      // Another program's: its lock file stays.
      return db::kLiveBackupTarget;
    }
    db::ShopCopyOptions o;
    o.progress = [&p](int64_t done, int64_t total) { p.advance(done, total); };
    o.cancel = p.cancelFlag();
    err = db::CopyShopFile(f.dbPath, target, f.key, o);
    // The copy is in place or has failed: the lock file goes, whether this
    // backup made it or an earlier one killed midway left it. It goes while
    // still held, so no program holds it as it goes.
    std::error_code ec;
    if (lock.held() && fs::is_regular_file(fs::symlink_status(lockFile, ec)) && !fs::remove(lockFile, ec) &&
        ec)
      qCWarning(lcBackoffice).noquote() << "backup: lock file not removed:" << ToQString(ec.message());
  }
  if (!err.empty() && p.cancelled()) return kCancelled.toStdString();
  return err;
}

ToolOutcome BackupShopFile(const ShopFiles& f, const QString& target, JobProgress& p) {
  p.stage(QStringLiteral("正在备份数据库……"), true);
  const std::string err = CopyShopFileTo(f, QDir::toNativeSeparators(target).toStdString(), p);
  if (err.empty()) return {true, QStringLiteral("数据库备份成功！")};
  if (p.cancelled()) return {false, QStringLiteral("数据库备份已取消"), true};
  if (err == db::kLiveBackupTarget) return {false, ToQString(err)};
  return {false, QStringLiteral("复制备份数据库时发生错误：") + ToQString(err)};
}

std::string CheckRestoreCandidate(const ShopFiles& f, const std::string& source) {
  // The copies it looks at go to the program folder: the candidate may lie
  // on a medium that takes no file.
  return db::VerifyDatabaseFile(source, f.key, f.appPath);
}

std::string ReplaceAndUpgrade(const ShopFiles& f, const std::string& source, db::DbFileLock* heldLock,
                              std::string* notice) {
  const std::string kept = f.appPath + kKeptDatabase;
  std::string err = db::ReplaceDatabaseVerified(source, f.dbPath, f.key,
                                                {.keepOldAs = kept, .heldLock = heldLock, .notice = notice});
  if (heldLock) heldLock->release();
  if (!err.empty()) return err;
  try {
    // The upgrade a restored older file needs runs here, not when the
    // window's connection opens again.
    const auto conn = db::OpenShopDatabase(f.dbPath);
    // Figures kept from the file it replaced hold nothing for this one (an
    // upgrade marks that itself).
    if (!db::PrepareShopDatabase(*conn)) {
      db::Transaction t(*conn);
      db::MarkEverythingChanged(*conn);
      t.commit();
    }
    return {};
  } catch (const std::exception& e) {
    // A shop file this program cannot work with: the one it replaced goes back.
    err = db::ErrorMessage(e);
    db::LogDbError("restore: the restored file cannot be brought up to date:", e);
  }
  const std::string back = db::ReplaceDatabaseVerified(kept, f.dbPath, f.key);
  if (!back.empty())
    qCWarning(lcBackoffice) << "restore: the replaced file did not go back:" << ToQString(back);
  return err;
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

InitOutcome SafetyCopyAndClear(const ShopFiles& f, const std::array<bool, 7>& ticked, JobProgress& p) {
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
  const QString folder = f.backupFolder();
  const QString cancelled = QStringLiteral("数据初始化已取消，没有删除任何数据");
  if (!QDir().mkpath(folder)) {
    out.messages << QStringLiteral("无法建立备份文件夹，数据初始化已停止，没有删除任何数据");
    return out;
  }
  p.stage(QStringLiteral("正在备份数据库……"), true);
  const std::string copyErr =
      CopyShopFileTo(f, (folder + f.today + QStringLiteral(".sBak")).toStdString(), p);
  if (p.cancelled()) {
    out.messages << cancelled;
    out.cancelled = true;
    return out;
  }
  if (!copyErr.empty()) {
    out.messages
        << QStringLiteral("安全备份失败（%1），数据初始化已停止，没有删除任何数据").arg(ToQString(copyErr));
    return out;
  }
  p.stage(QStringLiteral("正在清空数据……"), true);
  try {
    const auto conn = db::OpenShopDatabase(f.dbPath);
    db::Transaction tx(*conn);
    {
      const StopOnCancel stop(*conn, p);
      // Row by row the marks would cost more than the deletes; everything is marked once instead.
      db::WithoutChangeMarks(*conn, [&] {
        for (size_t i = 0; i < ticked.size(); ++i)
          if (ticked[i]) conn->execScript(kStatements[i]);
      });
    }
    // Past this point the deletes stand.
    if (p.cancelled()) {
      out.messages << cancelled;
      out.cancelled = true;
      return out;
    }
    p.stage(QStringLiteral("正在保存……"), false);
    tx.commit();
  } catch (const std::exception& e) {
    if (p.cancelled()) {
      out.messages << cancelled;
      out.cancelled = true;
      return out;
    }
    out.messages << QStringLiteral("数据初始化失败，所有数据保持原样：") + ToQString(db::ErrorMessage(e));
    return out;
  }
  for (size_t i = 0; i < ticked.size(); ++i)
    if (ticked[i]) out.messages << QString::fromUtf8(InitBoxes()[i].done);
  out.messages << QStringLiteral("已按照要求完成数据初始化");
  out.ok = true;
  return out;
}

int OldBackupCount(const QString& folder) {
  return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

QString OptimiseQuestion(int oldBackups) {
  return QStringLiteral(
             "一键优化将删除“数据库备份”文件夹中的%1个旧备份文件，并保留一份新的压缩备份。确定要优化吗？")
      .arg(oldBackups);
}

ToolOutcome OptimiseBackupFolder(const ShopFiles& f, JobProgress& p) {
  const QString folder = f.backupFolder();
  if (!QFileInfo(folder).isDir()) return {true, {}};
  const QString tmp = folder + QStringLiteral("optimise.tmp");
  const auto fail = [&](const QString& why) {
    RemoveQuietly(tmp.toStdString());
    if (p.cancelled()) return ToolOutcome{false, QStringLiteral("优化已取消，备份文件没有删除"), true};
    return ToolOutcome{false, QStringLiteral("优化失败，备份文件没有删除：") + why};
  };
  // The new copy first, compacted offline (no VACUUM INTO at this SQLite).
  p.stage(QStringLiteral("正在备份数据库……"), true);
  if (std::string err = CopyShopFileTo(f, tmp.toStdString(), p); !err.empty()) return fail(ToQString(err));
  p.stage(QStringLiteral("正在压缩备份……"), true);
  try {
    db::Connection c(tmp.toStdString(), f.key);
    const StopOnCancel stop(c, p);
    c.execScript("VACUUM");
  } catch (const std::exception& e) {
    if (!p.cancelled()) db::LogDbError("optimise: VACUUM of the new copy:", e);
    return fail(ToQString(db::ErrorMessage(e)));
  }
  p.stage(QStringLiteral("正在检查备份……"), true);
  if (std::string err = db::VerifyDatabaseFile(tmp.toStdString(), f.key, folder.toStdString()); !err.empty())
    return fail(ToQString(err));
  if (p.cancelled()) return fail({});
  p.stage(QStringLiteral("正在删除旧备份……"), false);
  const QDir dir(folder);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (file.absoluteFilePath() == QFileInfo(tmp).absoluteFilePath()) continue;
    if (!QFile::remove(file.absoluteFilePath())) {
      qCWarning(lcBackoffice) << "optimise: cannot delete" << file.absoluteFilePath();
      return {false, QStringLiteral("无法删除备份文件：") + file.fileName()};
    }
  }
  p.stage(QStringLiteral("正在保存新备份……"), false);
  const QString dated = folder + f.today + QStringLiteral(".nBAK");
  const QString latest = folder + QStringLiteral("最新备份.nBAK");
  // The compacted copy on disk before it takes its name, the name after.
  if (!SyncFile(tmp.toStdString()) || !QFile::rename(tmp, dated))
    return {false, QStringLiteral("无法写入备份文件夹：") + folder};
  if (!SyncParentFolder(dated.toStdString()))
    qCWarning(lcBackoffice) << "optimise: folder not synced:" << folder;
  // The till refreshes 最新备份.nBAK only while it exists.
  if (!CopyFileDurably(dated.toStdString(), latest.toStdString()))
    return {false, QStringLiteral("无法写入备份文件夹：") + folder};
  return {true, QStringLiteral("优化完成!")};
}

}  // namespace shop::bo
