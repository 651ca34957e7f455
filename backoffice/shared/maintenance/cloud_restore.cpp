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
#include "common/core/text/qt_text.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

const QString kDownloadFailed = QStringLiteral("下载云备份失败!");
const QString kReconnectCaption = QStringLiteral("重新连接");

// Opens the window's connection again; why it did not, in the user's words
// (empty when it did). The reason and the statement go to the log.
QString Reconnect(TDM& dm, const std::function<void(TDM&)>& reconnect) {
  if (dm.connected()) return {};
  try {
    if (reconnect)
      reconnect(dm);
    else
      dm.reconnect();
    return dm.connected() ? QString() : QStringLiteral("数据库未能打开");
  } catch (const std::exception& e) {
    db::LogDbError("cloud restore: reconnecting:", e);
    return ToQString(db::ErrorMessage(e));
  }
}

QString NotConnectedText(const QString& lead, const QString& why) {
  return lead +
         QStringLiteral(
             "但未能重新连接数据库：%1\n请点“重新连接”再试；仍不成功时，请关闭收银台后重新启动本程序。")
             .arg(why);
}

// The connection stayed closed after the job: says so after what happened
// (lead), and "重新连接" tries again until it opens or the user closes the
// box. True when it is open at the end.
bool OfferReconnect(TDM& dm, const QString& lead, QString why, const std::function<void(TDM&)>& reconnect) {
  for (;;) {
    const int chosen = ui::ChooseButton(ui::BoxKind::Warning, NotConnectedText(lead, why),
                                        {kReconnectCaption, QStringLiteral("关闭")});
    if (chosen != 0) return false;
    why = Reconnect(dm, reconnect);
    if (why.isEmpty()) {
      ShowInfoBox(QStringLiteral("数据库已重新连接"));
      return true;
    }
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

void CloudRestore(TDM& dm, QWidget* window, const CloudRestoreOptions& options, CloudRestoreDone done) {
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
  const auto reconnect = options.reconnect;
  // Every path ends here with the connection tried again: what happened is
  // said in its own words, and a connection that did not open is said too,
  // with the way to try again.
  const auto finish = [&dm, job, end, reconnect](CloudRestoreResult::Kind kind, const QString& text,
                                                 ui::BoxKind box) {
    const QString why = Reconnect(dm, reconnect);
    if (why.isEmpty()) {
      job->finish(box, text);
      return end({kind, text, true});
    }
    const bool shown = job->mayShow();
    job->finish();
    if (kind == CloudRestoreResult::Restored) kind = CloudRestoreResult::RestoredNotConnected;
    // What happened to the file leads; it was done whether or not the
    // connection opens.
    const QString lead =
        kind == CloudRestoreResult::RestoredNotConnected
            ? QStringLiteral("已从云备份恢复数据库文件，")
            : (text.isEmpty() ? QString() : text + u'\n') + QStringLiteral("数据库文件没有改动，");
    if (!shown) {
      qCWarning(lcCloud).noquote() << "cloud restore: the window that asked is gone; not connected:" << why;
      return end({kind, NotConnectedText(lead, why), false});
    }
    const QString first = NotConnectedText(lead, why);
    const bool connected = OfferReconnect(dm, lead, why, reconnect);
    end({kind, first, connected});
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
      return finish(CloudRestoreResult::FileInUse, QStringLiteral("数据库文件被占用!请检查!"),
                    ui::BoxKind::Warning);
    }
    job->stage(QStringLiteral("正在从云端下载备份，请稍候……"), false);
    job->run(
        [f, online, shopId, fendian, download = options.download, lock](JobProgress& p) {
          return DownloadAndReplace(f, online, shopId, fendian, download, *lock, p);
        },
        [finish](TaskResult<RestoreOutcome> r) {
          const RestoreOutcome out = r.ok() ? *r.value : RestoreOutcome{"the task failed", {}};
          if (!out.error.empty()) {
            qCWarning(lcCloud).noquote() << "cloud restore failed:" << QString::fromStdString(out.error);
            return finish(CloudRestoreResult::Failed, DownloadFailedText(out.reason), ui::BoxKind::Warning);
          }
          finish(CloudRestoreResult::Restored, QStringLiteral("恢复备份成功!"), ui::BoxKind::Info);
        });
  });
}

}  // namespace shop::bo
