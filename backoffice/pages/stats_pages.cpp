/*
 * Shared base of the statistics pages: it names the widget and gives subclasses the data module's
 * connection source and today's date by its clock.
 */
#include "backoffice/pages/stats_pages.h"

#include "common/backoffice/tdm.h"

namespace shop::bo {

StatsPage::StatsPage(TDM& dm, TmainForm& main, const char* objectName, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(main) {
  setObjectName(QLatin1String(objectName));
}

std::function<db::Connection*()> StatsPage::connectionSource() { return dm_.connectionSource(); }

QDate StatsPage::today() const { return dm_.clock().nowLocal().date(); }

}  // namespace shop::bo
