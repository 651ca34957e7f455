#include "backoffice/shared/stats_jobs.h"

#include <QLabel>
#include <QWidget>

#include "common/core/db/db_errors.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

QString StatsJobFailureText(const std::exception& e) { return QString::fromStdString(db::ErrorMessage(e)); }

StatsJobs::StatsJobs(std::shared_ptr<db::KeptConnection> conn, QWidget* page, QWidget* busy)
    : QObject(page), conn_(std::move(conn)), page_(page), busy_(busy) {}

void StatsJobs::enqueue(const QString& command, std::function<void()> start) {
  // A second click on a command that is still waiting takes its place.
  for (Job& j : waiting_) {
    if (j.command == command) {
      j.start = std::move(start);
      return;
    }
  }
  waiting_.push_back({command, std::move(start)});
  if (!running_) begin();
}

void StatsJobs::showIdle() {
  if (busy_) busy_->hide();
  if (page_) {
    page_->unsetCursor();
    page_->setProperty("statsBusy", false);
  }
}

void StatsJobs::begin() {
  if (waiting_.empty()) {
    showIdle();
    Q_EMIT idle();
    return;
  }
  Job job = std::move(waiting_.front());
  waiting_.pop_front();
  running_ = true;
  if (busy_) busy_->show();
  if (page_) {
    page_->setCursor(Qt::BusyCursor);
    page_->setProperty("statsBusy", true);
  }
  job.start();
}

void StatsJobs::finished() {
  running_ = false;
  begin();
}

void StatsJobs::failed(const QString& message) { ShowErrorBox(message); }

void StatsJobs::cancel() {
  waiting_.clear();
  if (current_) current_->cancel();
  // The page is as it was at once; the job's end (within a statement's
  // step) then starts whatever was clicked since.
  showIdle();
}

void StatsJobs::deliver(std::function<void()> show) {
  if (deliver_)
    deliver_(std::move(show));
  else
    show();
}

}  // namespace shop::bo
