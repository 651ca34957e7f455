/*
 * Implements the modal wait window that WaitForWork shows while work runs on the task pool: a
 * label naming what is awaited, an endless progress bar and a seconds-waited counter that ticks
 * each second. The wait ends through finish(), which is called by the work's answer, by the
 * optional bound timer, or by Escape or a close where giving up is allowed. finish() acts only
 * once and records how the wait ended, for end().
 */
#include "cashier/shared/net_wait_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"

namespace shop::till {

// A negative elapsed time shows as 0, and seconds are truncated, so 12999 ms reads as 12 seconds.
QString WaitedText(qint64 elapsedMs) {
  return QStringLiteral("已等待 %1 秒").arg(elapsedMs < 0 ? 0 : elapsedMs / 1000);
}

void RestoreActiveWindow(const QPointer<QWidget>& window) {
  if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
  window->activateWindow();
  // Taken in now, so the keys that follow reach the window's focus.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TNetWaitForm::TNetWaitForm(const NetWaitOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setObjectName("TNetWaitForm");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setMinimumWidth(320);
  textLbl = new QLabel(options_.text, this);
  textLbl->setObjectName("textLbl");
  textLbl->setWordWrap(true);
  waitedLbl = new QLabel(WaitedText(0), this);
  waitedLbl->setObjectName("waitedLbl");
  progress = new QProgressBar(this);
  progress->setRange(0, 0);  // moving without an end
  progress->setTextVisible(false);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(textLbl);
  outer->addWidget(progress);
  auto* hint = new QLabel(options_.escapeGivesUp ? QStringLiteral("按ESC放弃等待") : QString(), this);
  hint->setObjectName("hintLbl");
  auto* row = new QHBoxLayout;
  row->addWidget(waitedLbl);
  row->addStretch(1);
  row->addWidget(hint);
  outer->addLayout(row);

  waited_.start();
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, [this] { showWaited(); });
  tick_->start();
  bound_ = new QTimer(this);
  bound_->setSingleShot(true);
  connect(bound_, &QTimer::timeout, this, [this] { finish(WaitEnd::TimedOut); });
  // A bound of zero or less starts no timer, which leaves only the work's own bound.
  if (options_.bound.count() > 0) bound_->start(options_.bound);
  adjustSize();
  CentreOn(this, parent);
}

TNetWaitForm::~TNetWaitForm() = default;

void TNetWaitForm::showWaited() { waitedLbl->setText(WaitedText(waited_.elapsed())); }

void TNetWaitForm::finish(WaitEnd how) {
  // Later ends are ignored, so a timeout that fires after the answer cannot overwrite end_; only
  // Done maps to Accepted.
  if (finished_) return;
  finished_ = true;
  end_ = how;
  tick_->stop();
  bound_->stop();
  done(how == WaitEnd::Done ? QDialog::Accepted : QDialog::Rejected);
}

void TNetWaitForm::keyPressEvent(QKeyEvent* e) {
  // Only Escape ends the wait, and only where giving up is safe; nothing
  // else typed meanwhile is taken for the till.
  if (e->key() == Qt::Key_Escape && options_.escapeGivesUp) finish(WaitEnd::GaveUp);
  e->accept();
}

void TNetWaitForm::closeEvent(QCloseEvent* e) {
  if (finished_) return;
  // A close counts as giving up only where Escape may give up; otherwise the close is refused and
  // the wait goes on.
  if (options_.escapeGivesUp) {
    finish(WaitEnd::GaveUp);
    return;
  }
  e->ignore();
}

}  // namespace shop::till
