#pragma once
// The till's copies of dat.db as its window starts them: the start-up copy
// once the window has first been shown (when the schedule says so), the
// refresh of the latest copy after some sales, and the cloud copy each time
// the window is shown while the service is on. Each runs on the task pool;
// the status line and the copy label say how it goes. A part of the till
// window beside its panels.
#include <QObject>
#include <QString>
#include <memory>

#include "cashier/till/till_backup.h"

class QLabel;

namespace shop::till {

struct TillParts;

class TillCopies : public QObject {
 public:
  // copyStatus: the status bar's label shown while a copy runs.
  TillCopies(TillParts& parts, QLabel* copyStatus);
  // A copy under way stops and takes its part-written file with it.
  ~TillCopies() override;

  // Creation: whether the start-up copy is due today.
  void setStartupCopyDue(bool due) { startupCopyDue_ = due; }
  // Each showing of the window (spontaneous: the desktop's, as after a
  // minimise): the cloud copy, and the start-up copy once.
  void windowShown(bool spontaneous);

  void BackupDatabaseDaily();
  void RefreshLatestBackup();
  // The cloud upload when the service is on and the till online.
  void FormShow();
  // The program ends: a copy under way stops between its chunks.
  void cancel() { shopCopy_.cancel(); }

  bool shopCopyRunning() const { return shopCopy_.running(); }
  bool cloudUploadRunning() const { return cloudUploading_; }

 private:
  void startShopCopy(const QString& target);

  TillParts& parts_;
  QLabel* copyStatus_;
  TillShopCopy shopCopy_;
  bool startupCopyDue_ = false;  // set at creation, started at the first showing
  bool cloudUploading_ = false;  // one cloud upload at a time
};

}  // namespace shop::till
