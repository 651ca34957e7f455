/*
 * Replaces the live database by the shop's cloud copy. CloudRestore reads the shop and branch
 * numbers, asks the user, waits for background work, closes the connection and takes an exclusive
 * lock on the file. The download and verified replace then run on the task pool inside
 * RunBehindBusyDialog, whose nested event loop keeps the window painting. Once the lock is
 * released it reconnects, and if the restored file will not open, the kept old file is put back.
 * Each outcome is shown in a message box and returned as a CloudRestoreResult.
 */
#include "backoffice/maintenance/cloud_restore.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <filesystem>
#include <memory>

#include "backoffice/maintenance/database_tools.h"
#include "common/backoffice/background.h"
#include "common/backoffice/tdm.h"
#include "common/db/backup.h"
#include "common/db/connection.h"
#include "common/db/db_errors.h"
#include "common/db/file_lock.h"
#include "common/logging.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

// Up to 30 seconds of waiting for background tasks; CloudRestore goes on whether or not they
// finished.
constexpr int kTaskWaitMs = 30000;
const QString kDownloadFailed = QStringLiteral("下载云备份失败!");

// Runs work on the task pool while a busy dialog shows; the UI thread keeps
// painting meanwhile. Returns the work's text (empty: it went through).
std::string RunBehindBusyDialog(QWidget* window, std::function<std::string()> work) {
  // Minimum and maximum both 0 make the dialog a busy indicator with no percentage, and without a
  // cancel button the download cannot be stopped from here.
  QProgressDialog busy(QStringLiteral("正在从云端下载备份，请稍候……"), QString(), 0, 0, window);
  busy.setObjectName("cloudRestoreBusy");
  busy.setWindowTitle(QStringLiteral("从云备份恢复数据库"));
  busy.setCancelButton(nullptr);
  busy.setWindowModality(Qt::ApplicationModal);
  busy.setMinimumDuration(0);
  busy.show();
  QEventLoop loop;
  // Non-empty by default, so the result counts as a failure unless the task's callback replaces
  // it.
  std::string out = "未能完成";
  bool done = false;
  // The callback writes into this frame's locals by reference; that holds because the frame waits
  // in loop.exec until done is set.
  RunTask(&busy, std::move(work), [&](TaskResult<std::string> r) {
    if (r.ok()) out = *r.value;
    else out = r.error.toStdString();
    done = true;
    loop.quit();
  });
  // If the result already arrived during RunTask, quit() ran before exec, and exec would then wait
  // forever.
  if (!done) loop.exec();
  return out;
}

// A failure is only logged; each caller shows its own message.
void ReconnectQuietly(TDM& dm) {
  try {
    dm.reconnect();
  } catch (const std::exception& e) {
    db::LogDbError("cloud restore: reconnecting:", e);
  }
}

}  // namespace

CloudRestoreResult CloudRestore(TDM& dm, QWidget* window, const CloudDownloadOptions& options) {
  CloudRestoreResult r;
  // With no shop number nothing is asked or shown, and the result kind stays Nothing.
  const std::string shopId = dm.singleRowText("shop_info", "shopid").toStdString();
  if (shopId.empty()) return r;
  // It becomes part of an object name.
  if (!ValidShopIdForName(shopId)) {
    r = {CloudRestoreResult::BadShopId, QStringLiteral("店铺编号不正确，无法从云端恢复")};
    ShowWarningBox(r.message);
    return r;
  }
  const std::string fendian = dm.singleRowText("shop_info", "fendian").toStdString();
  if (!AskYesNo(QStringLiteral("从云端恢复备份需要关闭前台,断开后台数据,确定要吗?"))) {
    r.kind = CloudRestoreResult::Declined;
    return r;
  }
  const std::string appPath = dm.state().AppPath.toStdString();
  const std::string dbPath = dm.dbPath();
  const std::string kept = appPath + kKeptDatabase;
  // Everything the task needs is read from dm now, while the connection is still open.
  const bool online = dm.state().IsOnline;
  (void)WaitForTasks(kTaskWaitMs);
  // The connection is closed before the exclusive lock on the same file is taken.
  dm.disconnect();
  // Taken now, before anything is asked of the network, and held to the end.
  auto lock = std::make_unique<db::DbFileLock>(dbPath, db::DbFileLock::Mode::Exclusive);
  // On a lock failure the connection is reopened and the network is never contacted.
  if (!lock->held()) {
    lock.reset();
    ReconnectQuietly(dm);
    r = {CloudRestoreResult::FileInUse, QStringLiteral("数据库文件被占用!请检查!")};
    ShowWarningBox(r.message);
    return r;
  }
  const std::string key = db::DatabaseKey();
  // The task ends before this frame lets the lock go.
  const db::DbFileLock* held = lock.get();
  // [=] gives the task its own copies of the strings and options, since it runs on another thread.
  const std::string err = RunBehindBusyDialog(window, [=]() -> std::string {
    const CloudDownload down = DownloadCloudCopy(online, appPath, shopId, fendian, key, options);
    if (!down.ok()) return "download: " + down.error;
    // The downloaded temporary file replaces dbPath, with the old file kept as dat.dbbak; the
    // temporary file is then removed whatever happened, and a removal error is ignored.
    std::string replaced = db::ReplaceDatabaseVerified(down.file, dbPath, key, {.keepOldAs = kept, .heldLock = held});
    std::error_code ec;
    std::filesystem::remove(down.file, ec);
    // The prefix names the failed step in the log below.
    return replaced.empty() ? std::string() : "replace: " + replaced;
  });
  // The lock goes before reconnecting, which opens the same file.
  lock.reset();
  if (!err.empty()) {
    qCWarning(lcCloud).noquote() << "cloud restore failed:" << QString::fromStdString(err);
    ReconnectQuietly(dm);
    // The user sees one message for both download and replace failures; the detail is only in the
    // log.
    r = {CloudRestoreResult::Failed, kDownloadFailed};
    ShowWarningBox(r.message);
    return r;
  }
  try {
    dm.reconnect();
  } catch (const std::exception& e) {
    // The cloud copy is a shop file this program cannot work with: the one
    // it replaced goes back.
    db::LogDbError("cloud restore: the restored file does not open:", e);
    dm.disconnect();
    // Putting back the old file may fail too; that is only logged, and the code reconnects either
    // way.
    const std::string back = db::ReplaceDatabaseVerified(kept, dbPath, key);
    if (!back.empty()) qCWarning(lcCloud).noquote() << "cloud restore: the old file did not go back:" << QString::fromStdString(back);
    ReconnectQuietly(dm);
    r = {CloudRestoreResult::Failed, kDownloadFailed};
    ShowWarningBox(r.message);
    return r;
  }
  r = {CloudRestoreResult::Restored, QStringLiteral("恢复备份成功!")};
  ShowInfoBox(r.message);
  return r;
}

}  // namespace shop::bo
