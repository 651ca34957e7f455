#include "backoffice/shared/stats_page.h"

#include <QLabel>

#include "backoffice/shared/tdm.h"

namespace shop::bo {

StatsPage::StatsPage(TDM& dm, PageHost& main, const char* objectName, QWidget* parent)
    : PageBase(parent), dm_(dm), main_(main) {
  setObjectName(QLatin1String(objectName));
  busy_ = new QLabel(QStringLiteral("正在统计，请稍候…"), this);
  busy_->setObjectName("statsBusyLbl");
  busy_->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  busy_->hide();
  jobs_ = new StatsJobs(dm.jobConnection(), this, busy_);
}

std::function<db::Connection*()> StatsPage::connectionSource() { return dm_.connectionSource(); }

QDate StatsPage::today() const { return dm_.clock().nowLocal().date(); }

}  // namespace shop::bo
