#pragma once
// The statistics pages (day, month, year, stock, commission) and the
// expenses page of the main window. Each lists its service's named queries
// in page-owned models (common/ui/page_model.h) and leaves every figure to
// the service; the sources are one file per page.
#include <QWidget>
#include <optional>

#include "backoffice/shared/page_base.h"
#include "backoffice/statistics/statistics_columns.h"
#include "backoffice/shared/stats_jobs.h"
#include "backoffice/shared/stats_rows_model.h"
#include "common/services/finance/expenses.h"
#include "common/services/statistics/statistics.h"
#include "common/ui/page_model.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

// What every statistics page holds: the data module, the main window that
// shows its reports and dialogs, and its commands' jobs off the window's
// thread with the label that says one is working.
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

// ritongjisheet: the day's orders of one user or all; the detailed day report.
class TritongjiPage : public StatsPage {
  Q_OBJECT

 public:
  TritongjiPage(TDM& dm, PageHost& main, QWidget* parent);
  // On show: the user box refilled, today, the list.
  void pageActivated() override;
  void ritongjBtnClick();   // 开始统计
  void ritongjiBtnClick();  // 生成详细日报表

 private:
  void showList(const stats::DayList& list);

  QComboBox* sellerCbx;
  QDateEdit* ritongjidate;
  ui::DataGrid* ritongjiGrid;
  StatsRows<stats::DayCol>* model_;
};

// yuetongjiSheet: per day and per class over a period; the detailed month
// report and the period's top 100.
class TyuetongjiPage : public StatsPage {
  Q_OBJECT

 public:
  TyuetongjiPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;
  void yuetongjiBtnClick();   // 开始统计
  void bsSkinButton6Click();  // 详细月报表
  void bsSkinButton7Click();  // 月销售排行报表

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QDateEdit* yue_from;
  QDateEdit* yue_to;
  QComboBox* ysellerCbx;
  void showFigures(const stats::MonthPage& page);

  QGroupBox* dayGroup_;
  ui::DataGrid* yuetongjigrid;
  ui::DataGrid* leibiegrid;
  StatsRows<stats::MonthDayCol>* dayModel_;
  StatsRows<stats::ClassCol>* classModel_;
};

// niantongjiSheet: the year's figures and the per-month report.
class TniantongjiPage : public StatsPage {
  Q_OBJECT

 public:
  TniantongjiPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;
  void niantongjiBtnClick();  // 统计汇总
  void bsSkinButton9Click();  // 详细报表

 private:
  // The chosen year; empty (and the box shown) when the text is no number.
  std::optional<int> chosenYear();
  void showSummary(const stats::YearSummary& y);

  QComboBox* yearCbx;
  QLabel* ytotal;
  QLabel* ygainTotal;
  QLabel* saletimesLbl;
  QLabel* lirunlvLbl;
  QLabel* memLabel;
  QLabel* chongzhiLbl;
  QLabel* zengsongLbl;
};

// kucunSheet: stock per class and the low-stock report.
class TkucunPage : public StatsPage {
  Q_OBJECT

 public:
  TkucunPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;
  void bsSkinButton4Click();  // 统计库存
  void bsSkinButton8Click();  // 低库存报表

 private:
  void showStock(const stats::StockList& stock);

  ui::DataGrid* kucunGrid;
  StatsRows<stats::StockCol>* model_;
};

// tichengsheet: commissions per goods over a period.
class TtichengPage : public StatsPage {
  Q_OBJECT

 public:
  TtichengPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;
  void tcQueryClick();  // 查询

 private:
  void showList(const stats::CommissionList& list);

  QDateEdit* tcFromDate;
  QDateEdit* tcEndDate;
  ui::DataGrid* tcGrid;
  StatsRows<stats::CommissionCol>* model_;
};

// financesheet: the period's expenses with their total; add, edit and delete
// through the expenses service.
class TfinancePage : public StatsPage {
  Q_OBJECT

 public:
  TfinancePage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;
  void financeQryBtnClick();
  void financeAddBtnClick();
  void financeEdtBtnClick();
  void financeDelBtnClick();

 private:
  std::optional<int64_t> currentEid() const;
  void editExpense(std::optional<int64_t> eid);

  QDateEdit* startDate;
  QDateEdit* endDate;
  ui::DataGrid* financeGrid;
  ui::PageModel<ExpenseCol>* model_;
};

QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateYuetongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateNiantongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent);
QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent);
QWidget* CreateFinancePage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
