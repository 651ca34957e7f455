#pragma once
// Month statistics (yuetongjiSheet): per day and per class over a period,
// the detailed month report and the month's top 100.
#include <QWidget>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class StatsTableModel;
class TDM;
class TmainForm;

class TyuetongjiPage : public QWidget {
  Q_OBJECT

 public:
  enum DayColumn { Riqi, DayMoney, DayProfit, DayTicheng, DayColumnCount };
  enum ClassColumn { ClassName, ClassAmount, ClassMoney, ClassColumnCount };

  TyuetongjiPage(TDM& dm, TmainForm& main, QWidget* parent);
  Q_INVOKABLE void pageActivated();

  void yuetongjiBtnClick();
  void bsSkinButton6Click();  // 详细月报表
  void bsSkinButton7Click();  // 月销售排行报表

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  TDM& dm_;
  TmainForm& main_;
  QDateEdit* yue_from;
  QDateEdit* yue_to;
  QComboBox* ysellerCbx;
  QGroupBox* dayGroup_;
  QGroupBox* classGroup_;
  ui::DataGrid* yuetongjigrid;
  ui::DataGrid* leibiegrid;
  StatsTableModel* dayModel_;
  StatsTableModel* classModel_;
};

QWidget* CreateYuetongjiPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
