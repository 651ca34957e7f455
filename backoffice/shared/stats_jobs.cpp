#include "backoffice/shared/stats_jobs.h"

#include <QLabel>
#include <QWidget>

#include "common/core/db/db_errors.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

QString StatsJobFailureText(const std::exception& e) { return QString::fromStdString(db::ErrorMessage(e)); }

StatsJobs::StatsJobs(std::shared_ptr<db::KeptConnection> conn, QWidget* page, QLabel* busy)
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

void StatsJobs::begin() {
  if (waiting_.empty()) {
    if (busy_) busy_->hide();
    if (page_) {
      page_->unsetCursor();
      page_->setProperty("statsBusy", false);
    }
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

}  // namespace shop::bo
