#pragma once
// The statistics pages (day, month, year, stock, commission) of the main
// window. Each lists its service's named queries in page-owned models
// (common/ui/page_model.h) and leaves every figure to the service; the
// sources are one file per page.
#include <QWidget>
#include <optional>

#include "backoffice/shared/stats_page.h"
#include "backoffice/statistics/statistics_columns.h"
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

QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateYuetongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateNiantongjiPage(PageContext& ctx, QWidget* parent);
QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent);
QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
