#pragma once
// The database maintenance jobs (backup, restore, data initialisation,
// optimisation, cloud restore) run on the task pool, one at a time in the
// program, behind a progress window that says what is being done. While a
// step can still be stopped without loss the window offers 取消; once files
// are being replaced or deleted it only says what it is doing.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/core/background.h"
#include "common/ui/prompter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace shop::bo {

// What a job's thread tells its window, and the window's cancel; shared by
// both. Updates reach the window by queued calls and are dropped once it is
// gone.
class JobProgress {
 public:
  JobProgress() = default;
  // The step the job enters. cancellable false: it can no longer be stopped.
  void stage(const QString& text, bool cancellable) const;
  // How far the step is (a copy's bytes); total 0 shows a busy bar.
  void advance(int64_t done, int64_t total) const;
  // Asked by the job where stopping loses nothing.
  bool cancelled() const { return cancel_.load(); }
  const std::atomic<bool>* cancelFlag() const { return &cancel_; }
  void cancel() { cancel_.store(true); }

 private:
  friend class MaintenanceJob;
  QPointer<QObject> window_;  // set before the job's work starts
  std::atomic<bool> cancel_{false};
  mutable std::atomic<int> shownPermille_{-1};
};

// The progress window: the job's title, the step, a bar and 取消 while the
// step can be stopped. Closing it asks for a cancel; it cannot be closed
// otherwise while the job runs.
class TmaintenanceProgress : public QDialog {
  Q_OBJECT

 public:
  TmaintenanceProgress(const QString& title, std::shared_ptr<JobProgress> progress, QWidget* parent);

  Q_INVOKABLE void setStage(const QString& text, bool cancellable);
  Q_INVOKABLE void setPermille(int permille);  // -1: busy
  QString stageText() const;
  bool cancellable() const { return cancellable_; }
  void cancelClick();
  // The job is over: the window may close.
  void finish();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<JobProgress> progress_;
  QLabel* stageLbl;
  QProgressBar* jobProgress;
  QPushButton* cancelBtn;
  bool cancellable_ = false;
  bool finished_ = false;
};

class MaintenanceJob : public QObject {
  Q_OBJECT

 public:
  // A new job for window (its progress window opens over it); none when a
  // job runs already, whose window then comes to the front.
  static MaintenanceJob* Begin(QWidget* window, const QString& title);
  static bool Running();
  // True when a job runs; its progress window then comes to the front (a
  // second click of a tool asks nothing and starts nothing).
  static bool BringRunningForward();
  // The running job's progress window (tests look at it).
  static TmaintenanceProgress* CurrentWindow();

  std::shared_ptr<JobProgress> progress() const { return progress_; }
  // The window that asked, while it exists.
  QWidget* window() const { return window_; }
  // Whether what the job would show reaches the user: the window that asked
  // still exists (or none asked, and the prompter answers alone).
  bool mayShow() const { return !withWindow_ || window_; }
  void stage(const QString& text, bool cancellable);

  // work(JobProgress&) on the pool; then(TaskResult) back on the UI thread,
  // also once the window that asked is gone: a job finishes what it began
  // (a reconnect, say); only what it would show is dropped.
  template <typename Work, typename Then>
  void run(Work work, Then then) {
    RunTask(
        this, [work = std::move(work), p = progress_]() mutable { return work(*p); }, std::move(then));
  }
  // Waits, without holding the UI thread, until no task of the pool runs,
  // at most ms; then(true) when none is left, then(false) on the time-out or
  // a cancel.
  void waitForOtherTasks(int ms, std::function<void(bool idle)> then);

  // Ends the job: the progress window closes, the next job may start, and
  // text (when not empty) is shown in the window that asked; when that
  // window is gone it is only logged.
  void finish(ui::BoxKind kind = ui::BoxKind::Info, const QString& text = {});
  // The same with several texts, one box each, in order.
  void finish(ui::BoxKind kind, const QStringList& texts);

 private:
  MaintenanceJob(QWidget* window, const QString& title);

  QPointer<QWidget> window_;
  bool withWindow_;  // asked from a window (else its answers go to the prompter alone)
  QPointer<TmaintenanceProgress> dialog_;
  std::shared_ptr<JobProgress> progress_;
  bool finished_ = false;
};

// How long a job that replaces dat.db waits for the program's own tasks.
inline constexpr int kTaskWaitMs = 30000;

}  // namespace shop::bo
