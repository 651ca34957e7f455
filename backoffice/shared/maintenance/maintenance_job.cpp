/*
 * Keeps one maintenance job at a time. Begin creates a MaintenanceJob parented to the application
 * object, opens its application-modal progress window and records the job in gCurrent until
 * finish. The pool thread reports through the shared JobProgress, whose stage and advance post
 * queued calls that reach the window only while it still exists. 取消, Esc and closing the window
 * all end in cancelClick, which sets the shared flag the work polls; the window really closes only
 * after finish. finish frees the slot, closes the window, deletes the job later and shows each
 * text in a box, or only logs the texts when the asking window is gone.
 */
#include "backoffice/shared/maintenance/maintenance_job.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/logging.h"
#include "common/ui/guard.h"

namespace shop::bo {

namespace {

// The one job of the program.
QPointer<MaintenanceJob> gCurrent;

// Runs fn on the UI thread while the window exists.
template <typename Fn>
void OnWindow(const QPointer<QObject>& window, Fn fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // The call is posted to the application object with a queued connection, so fn runs on the UI
  // thread even when stage or advance is called from a pool thread.
  QMetaObject::invokeMethod(
      app,
      [window, fn = std::move(fn)] {
        // The window is looked up when the call runs, not when it was posted: once the dialog has
        // been closed and deleted (WA_DeleteOnClose), the pointer is null and the update is
        // dropped.
        if (auto* w = qobject_cast<TmaintenanceProgress*>(window.data())) fn(*w);
      },
      Qt::QueuedConnection);
}

}  // namespace

// ---- JobProgress ----------------------------------------------------------

void JobProgress::stage(const QString& text, bool cancellable) const {
  // Cleared so that the next advance is posted even when it equals the last step's value; until
  // then the window shows a busy bar.
  shownPermille_.store(-1);
  OnWindow(window_, [text, cancellable](TmaintenanceProgress& w) {
    w.setStage(text, cancellable);
    w.setPermille(-1);
  });
}

void JobProgress::advance(int64_t done, int64_t total) const {
  // Per mille of the step: done 256 MiB of total 1024 MiB gives 268435456*1000/1073741824 = 250. A
  // done past total is clamped to 1000, and total 0 gives -1, a busy bar.
  const int permille = total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : -1;
  // A copy reports every chunk; the window needs a change it can show.
  if (shownPermille_.exchange(permille) == permille) return;
  OnWindow(window_, [permille](TmaintenanceProgress& w) { w.setPermille(permille); });
}

// ---- TmaintenanceProgress -------------------------------------------------

TmaintenanceProgress::TmaintenanceProgress(const QString& title, std::shared_ptr<JobProgress> progress,
                                           QWidget* parent)
    : QDialog(parent), progress_(std::move(progress)) {
  setObjectName("maintenanceProgress");
  setWindowTitle(title);
  // The file is copied or replaced under the whole program: no other window
  // may use the database meanwhile.
  setWindowModality(Qt::ApplicationModal);
  // Without a close button the user can only press 取消 or Esc; while the job runs, closeEvent turns
  // any other close into a cancel request.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setMinimumWidth(420);
  stageLbl = new QLabel(this);
  stageLbl->setObjectName("stageLbl");
  stageLbl->setWordWrap(true);
  jobProgress = new QProgressBar(this);
  jobProgress->setObjectName("jobProgress");
  cancelBtn = new QPushButton(QStringLiteral("取消"), this);
  cancelBtn->setObjectName("cancelBtn");
  cancelBtn->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(stageLbl);
  v->addWidget(jobProgress);
  v->addLayout(buttons);
  ui::ConnectGuarded(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
  setPermille(-1);
}

void TmaintenanceProgress::setStage(const QString& text, bool cancellable) {
  // Once a cancel has been asked, a later stage cannot offer 取消 again.
  cancellable_ = cancellable && !progress_->cancelled();
  stageLbl->setText(text);
  cancelBtn->setEnabled(cancellable_);
}

void TmaintenanceProgress::setPermille(int permille) {
  // A range of 0..0 makes QProgressBar show its busy animation.
  if (permille < 0) {
    jobProgress->setRange(0, 0);
    return;
  }
  jobProgress->setRange(0, 1000);
  jobProgress->setValue(permille);
}

QString TmaintenanceProgress::stageText() const { return stageLbl->text(); }

void TmaintenanceProgress::cancelClick() {
  // Ignored while the step cannot be stopped or after a cancel was already asked, so Esc and
  // closing do nothing during a replace.
  if (!cancellable_) return;
  progress_->cancel();
  cancellable_ = false;
  cancelBtn->setEnabled(false);
  stageLbl->setText(QStringLiteral("正在取消……"));
}

void TmaintenanceProgress::finish() {
  // Set before close() so that closeEvent lets the window go; WA_DeleteOnClose then deletes it.
  finished_ = true;
  close();
}

void TmaintenanceProgress::reject() {
  // Esc stops a step that can be stopped; otherwise the job goes on.
  if (finished_)
    QDialog::reject();
  else
    cancelClick();
}

void TmaintenanceProgress::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
    return;
  }
  // A close asked by the window system before finish becomes a cancel request and is refused.
  cancelClick();
  event->ignore();
}

// ---- MaintenanceJob -------------------------------------------------------

MaintenanceJob::MaintenanceJob(QWidget* window, const QString& title)
    : QObject(QCoreApplication::instance()),
      window_(window),
      withWindow_(window != nullptr),
      progress_(std::make_shared<JobProgress>()) {
  // Parented to the asking window so that it opens over it; the dialog_ QPointer turns null once
  // the closed window is deleted.
  dialog_ = new TmaintenanceProgress(title, progress_, window);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // Set here, before Begin returns and before any run starts, so every update from the work finds
  // the window.
  progress_->window_ = dialog_.data();
  // Shown without exec(): Begin returns at once and the caller starts the work.
  dialog_->show();
}

bool MaintenanceJob::BringRunningForward() {
  if (!gCurrent) return false;
  if (gCurrent->dialog_) {
    gCurrent->dialog_->raise();
    gCurrent->dialog_->activateWindow();
  }
  return true;
}

MaintenanceJob* MaintenanceJob::Begin(QWidget* window, const QString& title) {
  if (BringRunningForward()) {
    qCInfo(lcBackoffice).noquote() << "maintenance:" << title << "not started, another job runs";
    return nullptr;
  }
  gCurrent = new MaintenanceJob(window, title);
  return gCurrent;
}

bool MaintenanceJob::Running() { return !gCurrent.isNull(); }

TmaintenanceProgress* MaintenanceJob::CurrentWindow() {
  return gCurrent ? gCurrent->dialog_.data() : nullptr;
}

void MaintenanceJob::stage(const QString& text, bool cancellable) {
  if (dialog_) {
    dialog_->setStage(text, cancellable);
    dialog_->setPermille(-1);
  }
}

void MaintenanceJob::waitForOtherTasks(int ms, std::function<void(bool)> then) {
  auto* timer = new QTimer(this);
  timer->setInterval(20);
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  // Polls every 20 ms; with ms 30000 that is at most about 1500 polls before then(false).
  auto poll = [this, timer, since, ms, then = std::move(then)] {
    const bool idle = TaskPool().activeThreadCount() == 0;
    // Keeps waiting only while tasks run, no cancel has been asked and time is left; any one of
    // the three ends the wait.
    if (!idle && !progress_->cancelled() && since->elapsed() < ms) return;
    timer->stop();
    timer->deleteLater();
    if (!idle) qCWarning(lcBackoffice) << "maintenance: the program's tasks did not end in time";
    // A cancel and a time-out both arrive as idle false; the caller tells them apart through the
    // cancel flag.
    ui::Guarded([&] { then(idle); });
  };
  connect(timer, &QTimer::timeout, this, poll);
  timer->start();
}

void MaintenanceJob::finish(ui::BoxKind kind, const QString& text) {
  finish(kind, text.isEmpty() ? QStringList() : QStringList{text});
}

void MaintenanceJob::finish(ui::BoxKind kind, const QStringList& texts) {
  // A second finish does nothing, so the texts are shown once and the job is deleted once.
  if (finished_) return;
  finished_ = true;
  if (dialog_) dialog_->finish();
  // The slot is freed before the boxes are shown, so Running is false while they are open.
  if (gCurrent == this) gCurrent = nullptr;
  // The object is deleted only when control returns to the event loop, so the rest of this call
  // and the caller's code after finish still run on it.
  deleteLater();
  // The job was asked for from a window that has since been deleted, so nothing is shown.
  if (withWindow_ && !window_) {
    if (!texts.isEmpty())
      qCInfo(lcBackoffice).noquote() << "maintenance: the window that asked is gone; not shown:"
                                     << texts.join(u'|');
    return;
  }
  // One box per text, all of the same kind; kinds other than Error and Warning show an info box.
  for (const QString& text : texts) {
    switch (kind) {
      case ui::BoxKind::Error:
        ShowErrorBox(text);
        break;
      case ui::BoxKind::Warning:
        ShowWarningBox(text);
        break;
      default:
        ShowInfoBox(text);
        break;
    }
  }
}

}  // namespace shop::bo
