// The cloud copy of the database, pushed to the object store each time the
// till window is shown while the service is on. Credentials, copy, check and
// upload run in one background task on a connection of their own, so the
// window never waits for the network and the till's connection stays open.
#include <QShowEvent>

#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/net/cloud_copy.h"

namespace shop::till {

void TmainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!e->spontaneous()) FormShow();
  startDueStartupCopy();
}

void TmainForm::FormShow() {
  const TillState& st = dm_.state();
  if (!settings_.services.cloudBackup || !st.IsOnline || cloudUploading_) return;
  cloudUploading_ = true;
  CloudUploadInput in;
  in.appPath = st.AppPath.toStdString();
  in.dbPath = dm_.dbPath();
  in.key = db::DatabaseKey();
  in.http = opts_.http;
  RunTask(
      this, [in] { return RunCloudUpload(in); },
      [this](TaskResult<CloudUploadResult> r) {
        cloudUploading_ = false;
        // Every failure is silent for the cashier; the log has the reason.
        if (r.ok() && *r.value == CloudUploadResult::Uploaded) {
          setStatus1(QStringLiteral("云备份成功!"));
        } else if (r.ok()) {
          qCInfo(lcCloud) << "cloud upload not made:" << static_cast<int>(*r.value);
        }
      });
}

}  // namespace shop::till
