#pragma once
// The base of the pages that run their commands as jobs on the pool: the
// statistics pages and the expenses page.
#include <QDate>
#include <functional>

#include "backoffice/shared/page_base.h"
#include "backoffice/shared/stats_jobs.h"
#include "backoffice/shared/stats_rows_model.h"
#include "common/ui/page_model.h"

class QLabel;

namespace shop::db {
class Connection;
}

namespace shop::bo {

class TDM;
class PageHost;

// What every statistics page holds: the data module, the host that shows its
// reports and dialogs, and its commands' jobs off the window's thread with
// the label that says one is working.
class StatsPage : public PageBase {
  Q_OBJECT

 public:
  // A command is working (its job runs or waits).
  bool working() const { return jobs_->working(); }
  StatsJobs& jobs() { return *jobs_; }

 protected:
  StatsPage(TDM& dm, PageHost& main, const char* objectName, QWidget* parent);
  template <typename Col>
  StatsRows<Col>* makeRows(const ui::PageColumns<Col>& columns) {
    return new StatsRows<Col>(columns, this);
  }
  // "正在统计，请稍候…", shown while a job runs; the page lays it out.
  QLabel* busyLabel() const { return busy_; }
  // A page-owned model over the data module's connection.
  template <typename Col>
  ui::PageModel<Col>* makeModel(const ui::PageColumns<Col>& columns) {
    auto* m = new ui::PageModel<Col>(columns, this);
    m->setConnectionSource(connectionSource());
    return m;
  }
  std::function<db::Connection*()> connectionSource();
  QDate today() const;

  TDM& dm_;
  PageHost& main_;

 private:
  QLabel* busy_;
  StatsJobs* jobs_;
};

}  // namespace shop::bo
