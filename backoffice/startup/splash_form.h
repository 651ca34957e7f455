#pragma once
// The start-up splash: shown while a background task checks the network and,
// online without a shop id, fetches one. It closes itself when the task is
// done and cannot be closed before.
#include <QDialog>
#include <QString>

class QTimer;

namespace shop::bo {

class TDM;

// What the start-up task found.
struct [[nodiscard]] SplashResult {
  bool online = false;
  QString shopId;  // a newly stored id, else empty
};

// The task itself (runs off the UI thread; touches no window and only its own
// connection): the reachability check, then the id when there is none.
SplashResult SplashStartupTask(const std::string& dbPath, bool needShopId);

class TFrmSplash : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSplash(TDM& dm, QWidget* parent = nullptr);

  bool taskRunning() const { return started_ && !finished_; }
  bool taskFinished() const { return finished_; }

  void reject() override;  // Esc and the close box wait for the task
  // Shows the splash modally until the task is done. Unlike QDialog::exec it
  // also returns when the task finished while the window was being shown
  // (a quick failed check), before any event loop was running.
  int exec() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void FormShow();
  void taskDone(const SplashResult& r);

  TDM& dm_;
  QTimer* dots_;
  int dotPhase_ = 0;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace shop::bo
