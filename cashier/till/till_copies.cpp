#include "cashier/till/till_copies.h"

#include <QLabel>
#include <QTimer>

#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/till_parts.h"
#include "common/core/background.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/net/cloud_copy.h"
#include "common/ui/guard.h"

namespace shop::till {

TillCopies::TillCopies(TillParts& parts, QLabel* copyStatus)
    : parts_(parts),
      copyStatus_(copyStatus),
      shopCopy_(parts.dm.dbPath(), db::DatabaseKey(), parts.opts.shopCopy) {}

TillCopies::~TillCopies() = default;

void TillCopies::windowShown(bool spontaneous) {
  if (!spontaneous) FormShow();
  if (!startupCopyDue_) return;
  startupCopyDue_ = false;
  // After the window's first showing has been handled: the window comes
  // first, the copy's reading and checking after it.
  // The guard has shown what it caught; the copy is tried again at the next start.
  QTimer::singleShot(0, this, [this] { (void)ui::Guarded([this] { BackupDatabaseDaily(); }); });
}

void TillCopies::BackupDatabaseDaily() {
  if (const auto target = DailyBackupTarget(parts_.dm.state().AppPath, CurrentClock().nowLocal().date()))
    startShopCopy(*target);
}

void TillCopies::RefreshLatestBackup() {
  if (const auto target = LatestBackupTarget(parts_.dm.state().AppPath)) startShopCopy(*target);
}

void TillCopies::startShopCopy(const QString& target) {
  TmainForm& w = parts_.window;
  const bool started = shopCopy_.start(
      this, target, [this](int percent) { copyStatus_->setText(CopyRunningText(percent)); },
      [this, &w](TillShopCopy::Outcome outcome) {
        copyStatus_->hide();
        // Stopped only when the till closes: nobody is left to read it.
        if (outcome == TillShopCopy::Outcome::Cancelled) return;
        w.setStatus1(StatusWithCopyText(
            w.status1Text(), outcome == TillShopCopy::Outcome::Done ? kBackupDoneText : kBackupFailedText));
      });
  if (!started) {
    // The copy under way takes in the sales so far; the next start copies the day again.
    qCInfo(lcBackup) << "copy to" << target << "not started: another copy is running";
    return;
  }
  copyStatus_->setText(CopyRunningText(-1));
  copyStatus_->show();
}

// The cloud copy: credentials, copy, check and upload run in one background
// task on a connection of their own, so the window never waits for the
// network and the till's connection stays open.
void TillCopies::FormShow() {
  const TillState& st = parts_.dm.state();
  if (!parts_.settings.services.cloudBackup || !st.IsOnline || cloudUploading_) return;
  cloudUploading_ = true;
  CloudUploadInput in;
  in.appPath = st.AppPath.toStdString();
  in.dbPath = parts_.dm.dbPath();
  in.key = db::DatabaseKey();
  in.http = parts_.opts.http;
  TmainForm& w = parts_.window;
  RunTask(
      this, [in] { return RunCloudUpload(in); },
      [this, &w](TaskResult<CloudUploadResult> r) {
        cloudUploading_ = false;
        // Every failure is silent for the cashier; the log has the reason.
        if (r.ok() && *r.value == CloudUploadResult::Uploaded) {
          w.setStatus1(QStringLiteral("云备份成功!"));
        } else if (r.ok()) {
          qCInfo(lcCloud) << "cloud upload not made:" << static_cast<int>(*r.value);
        }
      });
}

}  // namespace shop::till
