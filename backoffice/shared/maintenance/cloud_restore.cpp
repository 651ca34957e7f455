#include "backoffice/shared/maintenance/cloud_restore.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "backoffice/shared/maintenance/database_tools.h"
#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/logging.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

const QString kDownloadFailed = QStringLiteral("下载云备份失败!");

void ReconnectQuietly(TDM& dm) {
  try {
    dm.reconnect();
  } catch (const std::exception& e) {
    db::LogDbError("cloud restore: reconnecting:", e);
  }
}

// "下载云备份失败：" and why.
QString DownloadFailedText(const std::string& reason) {
  return reason.empty() ? kDownloadFailed
                        : QStringLiteral("下载云备份失败：%1").arg(QString::fromStdString(reason));
}

struct RestoreOutcome {
  std::string error;   // empty when restored; for the log
  std::string reason;  // with error: why, for the user
};

// After the download: the verified copy replaces dat.db under the lock
// taken before anything was asked of the network.
RestoreOutcome DownloadAndReplace(const ShopFiles& f, bool online, const std::string& shopId,
                                  const std::string& fendian, const CloudDownloadOptions& options,
                                  db::DbFileLock& lock, JobProgress& p) {
  const CloudDownload down = DownloadCloudCopy(online, f.appPath, shopId, fendian, f.key, options);
  if (!down.ok()) {
    lock.release();
    return {"download: " + down.error, down.reason};
  }
  p.stage(QStringLiteral("正在替换数据库文件，请勿关闭程序……"), false);
  const std::string replaced = ReplaceAndUpgrade(f, down.file, &lock);
  std::error_code ec;
  for (const std::string& p : {down.file, db::LogPathFor(down.file), db::LogIndexPathFor(down.file)})
    std::filesystem::remove(p, ec);
  if (replaced.empty()) return {};
  return {"replace: " + replaced, "下载的备份未能替换数据库文件"};
}

}  // namespace

void CloudRestore(TDM& dm, QWidget* window, const CloudDownloadOptions& options, CloudRestoreDone done) {
  const auto end = [done](const CloudRestoreResult& r) {
    if (done) done(r);
  };
  const std::string shopId = dm.singleRowText("shop_info", "shopid").toStdString();
  if (shopId.empty()) return end({});
  // It becomes part of an object name.
  if (!ValidShopIdForName(shopId)) {
    const CloudRestoreResult r{CloudRestoreResult::BadShopId,
                               QStringLiteral("店铺编号不正确，无法从云端恢复")};
    ShowWarningBox(r.message);
    return end(r);
  }
  if (MaintenanceJob::BringRunningForward()) return end({CloudRestoreResult::Busy, {}});
  const std::string fendian = dm.singleRowText("shop_info", "fendian").toStdString();
  if (!AskYesNo(QStringLiteral("从云端恢复备份需要关闭前台,断开后台数据,确定要吗?")))
    return end({CloudRestoreResult::Declined, {}});
  MaintenanceJob* job = MaintenanceJob::Begin(window, QStringLiteral("从云备份恢复数据库"));
  if (!job) return end({CloudRestoreResult::Busy, {}});
  const ShopFiles f = FilesOf(dm);
  const bool online = dm.state().IsOnline;
  const auto finish = [job, end](CloudRestoreResult::Kind kind, const QString& text, ui::BoxKind box) {
    job->finish(box, text);
    end({kind, text});
  };
  job->stage(QStringLiteral("正在等待后台任务结束……"), true);
  job->waitForOtherTasks(kTaskWaitMs, [&dm, job, f, online, shopId, fendian, options, finish](bool) {
    if (job->progress()->cancelled()) return finish(CloudRestoreResult::Cancelled, {}, ui::BoxKind::Info);
    // A task still running holds its own connection; the lock below tells.
    dm.disconnect();
    // Taken now, before anything is asked of the network, and held until
    // the file is replaced.
    auto lock = std::make_shared<db::DbFileLock>(f.dbPath, db::DbFileLock::Mode::Exclusive);
    if (!lock->held()) {
      lock.reset();
      ReconnectQuietly(dm);
      return finish(CloudRestoreResult::FileInUse, QStringLiteral("数据库文件被占用!请检查!"),
                    ui::BoxKind::Warning);
    }
    job->stage(QStringLiteral("正在从云端下载备份，请稍候……"), false);
    job->run(
        [f, online, shopId, fendian, options, lock](JobProgress& p) {
          return DownloadAndReplace(f, online, shopId, fendian, options, *lock, p);
        },
        [&dm, finish](TaskResult<RestoreOutcome> r) {
          ReconnectQuietly(dm);
          const RestoreOutcome out = r.ok() ? *r.value : RestoreOutcome{"the task failed", {}};
          if (!out.error.empty()) {
            qCWarning(lcCloud).noquote() << "cloud restore failed:" << QString::fromStdString(out.error);
            return finish(CloudRestoreResult::Failed, DownloadFailedText(out.reason), ui::BoxKind::Warning);
          }
          if (!dm.connected())
            return finish(CloudRestoreResult::Failed, kDownloadFailed, ui::BoxKind::Warning);
          finish(CloudRestoreResult::Restored, QStringLiteral("恢复备份成功!"), ui::BoxKind::Info);
        });
  });
}

}  // namespace shop::bo
