/*
 * Starts the four tools as jobs. Each takes the single job slot (returning false when another job
 * runs), sets the first stage and runs its tool from database_tools on the pool. The tool works on
 * a ShopFiles copy read on the UI thread, so the pool never touches dm. The UI-thread callback
 * ends the job with one finish and then calls done, and a task that threw becomes kJobFailed. The
 * restore chains three steps (check, wait for the pool, then disconnect and replace) and
 * reconnects whatever the replace returned.
 */
#include "backoffice/shared/maintenance/maintenance_jobs.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/qt_text.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

// What a task that ended in an exception leaves for the user; its text is
// in the log already.
const QString kJobFailed = QStringLiteral("操作未能完成，请重新尝试");

template <typename T>
T ValueOr(TaskResult<T>&& r, T failed) {
  // A task that threw has no value, so failed takes its place.
  return r.ok() ? std::move(*r.value) : std::move(failed);
}

// Opens the file again whatever happened before; a failure is logged and
// its message handed back.
QString Reconnect(TDM& dm) {
  try {
    dm.reconnect();
    return {};
  } catch (const std::exception& e) {
    db::LogDbError("reconnecting after a file operation:", e);
    return ToQString(db::ErrorMessage(e));
  }
}

void End(MaintenanceJob* job, const ToolOutcome& r, const ToolDone& done) {
  // A cancel is shown as information, not as an error; an empty message shows no box.
  job->finish(r.ok || r.cancelled ? ui::BoxKind::Info : ui::BoxKind::Error, r.message);
  // done runs after finish has freed the slot, so a done that starts another tool is not refused.
  if (done) done(r);
}

}  // namespace

bool StartManualBackup(TDM& dm, QWidget* window, const QString& target, ToolDone done) {
  MaintenanceJob* job = MaintenanceJob::Begin(window, QStringLiteral("数据库备份"));
  if (!job) return false;
  job->stage(QStringLiteral("正在备份数据库……"), true);
  job->run([f = FilesOf(dm), target](JobProgress& p) { return BackupShopFile(f, target, p); },
           [job, done](TaskResult<ToolOutcome> r) {
             End(job, ValueOr(std::move(r), ToolOutcome{false, kJobFailed}), done);
           });
  return true;
}

bool StartRestore(TDM& dm, QWidget* window, const QString& source, ToolDone done) {
  MaintenanceJob* job = MaintenanceJob::Begin(window, QStringLiteral("从备份中恢复数据库"));
  if (!job) return false;
  const ShopFiles f = FilesOf(dm);
  // The path is handed to the tools with native separators, as a UTF-8 std::string.
  const std::string src = QDir::toNativeSeparators(source).toStdString();
  // For example, failed(QStringLiteral("后台任务尚未结束，请稍后再试")) gives "恢复出错，请重新尝试操作！", a line break,
  // then that reason.
  const auto failed = [](const QString& why) { return ToolOutcome{false, kRestoreFailed + u'\n' + why}; };
  const ToolOutcome cancelled{false, QStringLiteral("数据恢复已取消，数据库没有改动"), true};
  job->stage(QStringLiteral("正在检查备份文件……"), true);
  job->run(
      [f, src](JobProgress&) { return CheckRestoreCandidate(f, src); },
      [&dm, job, f, src, failed, cancelled, done](TaskResult<std::string> checked) {
        if (!checked.ok()) return End(job, ToolOutcome{false, kJobFailed}, done);
        if (!checked.value->empty()) return End(job, failed(ToQString(*checked.value)), done);
        // A cancel asked during the check ends the job here; the file has not been touched.
        if (job->progress()->cancelled()) return End(job, cancelled, done);
        job->stage(QStringLiteral("正在等待后台任务结束……"), true);
        job->waitForOtherTasks(kTaskWaitMs, [&dm, job, f, src, failed, cancelled, done](bool idle) {
          if (!idle) {
            // waitForOtherTasks reports both a cancel and a time-out as not idle; the cancel flag
            // tells them apart.
            if (job->progress()->cancelled()) return End(job, cancelled, done);
            return End(job, failed(QStringLiteral("后台任务尚未结束，请稍后再试")), done);
          }
          // From here on the step cannot be stopped: 取消, Esc and closing the window do nothing.
          job->stage(QStringLiteral("正在替换数据库文件，请勿关闭程序……"), false);
          // This program's connection is closed on the UI thread before the replace runs, which is
          // why no lock is handed to ReplaceAndUpgrade.
          dm.disconnect();
          // Shared so that the text the worker writes is still there when the UI-thread callback
          // reads it.
          auto notice = std::make_shared<std::string>();
          job->run(
              [f, src, notice](JobProgress&) { return ReplaceAndUpgrade(f, src, nullptr, notice.get()); },
              [&dm, job, failed, done, notice](TaskResult<std::string> replaced) {
                // Reconnected before any outcome is judged, so every path, a thrown task included,
                // ends connected.
                const QString reopen = Reconnect(dm);
                if (!replaced.ok()) return End(job, ToolOutcome{false, kJobFailed}, done);
                const std::string& err = *replaced.value;
                // This is ReplaceAndUpgrade's answer for a file another program holds, turned into
                // advice to close the till.
                if (err == "数据库文件正在使用")
                  return End(job, failed(QStringLiteral("数据库文件正在使用，请先关闭收银台")), done);
                if (!err.empty()) return End(job, failed(ToQString(err)), done);
                // A failed reconnect is reported only when the replace itself went well.
                if (!reopen.isEmpty()) return End(job, failed(reopen), done);
                End(job,
                    ToolOutcome{true,
                                notice->empty() ? kRestoreDone : kRestoreDone + u'\n' + ToQString(*notice)},
                    done);
              });
        });
      });
  return true;
}

bool StartInitialisation(TDM& dm, QWidget* window, const std::array<bool, 7>& ticked, InitDone done) {
  MaintenanceJob* job = MaintenanceJob::Begin(window, QStringLiteral("数据初始化"));
  if (!job) return false;
  job->stage(QStringLiteral("正在备份数据库……"), true);
  job->run([f = FilesOf(dm), ticked](JobProgress& p) { return SafetyCopyAndClear(f, ticked, p); },
           [&dm, job, done](TaskResult<InitOutcome> r) {
             InitOutcome out = ValueOr(std::move(r), InitOutcome{false, {kJobFailed}});
             if (out.ok) {
               // The shared tables are read again only after a successful run; a failure there is
               // logged, and the outcome still shows as done.
               try {
                 dm.opendatabase();
                 dm.readShopState();
               } catch (const std::exception& e) {
                 db::LogDbError("initialisation: reopening the shared tables:", e);
               }
             }
             job->finish(out.ok || out.cancelled ? ui::BoxKind::Info : ui::BoxKind::Error,
                         out.ok ? out.messages : QStringList{out.messages.join(u'\n')});
             if (done) done(out);
           });
  return true;
}

bool StartOptimise(TDM& dm, QWidget* window, ToolDone done) {
  // Checked before the question, so a second click asks nothing.
  if (MaintenanceJob::BringRunningForward()) return false;
  const ShopFiles f = FilesOf(dm);
  const QString folder = f.backupFolder();
  // Without a backup folder the function returns false, with no job and no message.
  if (!QFileInfo(folder).isDir()) return false;
  if (!AskYesNo(OptimiseQuestion(OldBackupCount(folder)))) return false;
  MaintenanceJob* job = MaintenanceJob::Begin(window, QStringLiteral("一键优化"));
  // Begin still refuses if a job started while the question was open.
  if (!job) return false;
  job->stage(QStringLiteral("正在备份数据库……"), true);
  job->run([f](JobProgress& p) { return OptimiseBackupFolder(f, p); },
           [job, done](TaskResult<ToolOutcome> r) {
             End(job, ValueOr(std::move(r), ToolOutcome{false, kJobFailed}), done);
           });
  return true;
}

}  // namespace shop::bo
