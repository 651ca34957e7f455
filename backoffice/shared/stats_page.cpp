/*
 * Gives every job-running page its wait row with 取消 and its queue of jobs. Finished results are
 * routed either straight to the page or into a held list when the host is showing another page.
 * The held results are replayed after the page is shown again.
 */
#include "backoffice/shared/stats_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/tdm.h"
#include "common/ui/guard.h"

namespace shop::bo {

StatsPage::StatsPage(TDM& dm, PageHost& main, const char* objectName, QWidget* parent)
    : PageBase(parent), dm_(dm), main_(main) {
  setObjectName(QLatin1String(objectName));
  busy_ = new QWidget(this);
  busy_->setObjectName("statsBusyBox");
  auto* label = new QLabel(QStringLiteral("正在统计，请稍候…"), busy_);
  label->setObjectName("statsBusyLbl");
  label->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  auto* cancel = new QPushButton(QStringLiteral("取消"), busy_);
  cancel->setObjectName("statsCancelBtn");
  auto* row = new QHBoxLayout(busy_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(label);
  row->addWidget(cancel);
  busy_->hide();
  // The jobs object is a child of this page. It shows and hides busy_ as jobs start and end.
  jobs_ = new StatsJobs(dm.jobConnection(), this, busy_);
  jobs_->setDelivery([this](std::function<void()> show) {
    // Where a result goes is decided when it arrives, not when its job was started.
    if (away())
      held_.push_back(std::move(show));
    else
      show();
  });
  // Cancel empties the queue and hides the wait row at once.
  ui::ConnectGuarded(cancel, &QPushButton::clicked, this, [this] { jobs_->cancel(); });
}

std::function<db::Connection*()> StatsPage::connectionSource() { return dm_.connectionSource(); }

QDate StatsPage::today() const { return dm_.clock().nowLocal().date(); }

std::shared_ptr<stats::KeptFigures> StatsPage::keptFigures() const { return dm_.keptFigures(); }

bool StatsPage::away() const {
  const QString current = main_.currentPageName();
  // An empty current page name does not count as away, so results are shown at once.
  return !current.isEmpty() && current != objectName();
}

void StatsPage::showEvent(QShowEvent* e) {
  PageBase::showEvent(e);
  // After the host's own work of bringing the page up.
  if (!held_.empty()) QTimer::singleShot(0, this, [this] { showHeld(); });
}

void StatsPage::showHeld() {
  // The user may have moved on before the timer fired. In that case the held results stay for the
  // next show.
  if (away()) return;
  // The list is moved out first, so a result that arrives while the held ones are shown goes into
  // a fresh held_ instead of the list being walked.
  std::vector<std::function<void()>> held = std::move(held_);
  held_.clear();
  for (auto& show : held) show();
}

}  // namespace shop::bo
