#pragma once
// The base of the pages that run their commands as jobs on the pool: the
// statistics pages and the expenses page.
#include <QDate>
#include <functional>
#include <memory>
#include <vector>

#include "backoffice/shared/page_base.h"
#include "backoffice/shared/stats_jobs.h"
#include "backoffice/shared/stats_rows_model.h"
#include "common/core/db/read_transaction.h"
#include "common/services/statistics/kept_figures.h"
#include "common/ui/page_model.h"

class QLabel;
class QShowEvent;

namespace shop::db {
class Connection;
}

namespace shop::bo {

class TDM;
class PageHost;

// What every statistics page holds: the data module, the host that shows its
// reports and dialogs, and its commands' jobs off the window's thread with
// the wait that says one is working and its 取消. A result (a report's
// preview, a failure's box) that comes while the user is on another page is
// held and shown when this page is shown again, never over the other page.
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
  // "正在统计，请稍候…" and its 取消, shown while a job runs; the page lays it out.
  QWidget* busyLabel() const { return busy_; }
  // Runs work(stats::DayReader&) as the command's job, inside one read
  // transaction over the kept figures of closed days (today read fresh).
  template <typename Work, typename Done>
  void runFigures(const QString& command, Work work, Done done) {
    jobs().run(
        command,
        [work = std::move(work), kept = keptFigures(), day = today()](db::Connection& c) mutable {
          db::ReadTransaction read(c);
          stats::DayReader days(c, kept.get(), day);
          return work(days);
        },
        std::move(done));
  }
  void showEvent(QShowEvent* e) override;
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
  std::shared_ptr<stats::KeptFigures> keptFigures() const;
  // The user is on another page of the host.
  bool away() const;
  void showHeld();

  QWidget* busy_;
  StatsJobs* jobs_;
  std::vector<std::function<void()>> held_;
};

}  // namespace shop::bo
