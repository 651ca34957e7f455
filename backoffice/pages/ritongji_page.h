#pragma once
// Day statistics (ritongjisheet): the day's orders of one user or all, and
// the detailed day report.
#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class StatsTableModel;
class TDM;
class TmainForm;

class TritongjiPage : public QWidget {
  Q_OBJECT

 public:
  enum Column { OrderId, Seller, SalesName, CardId, TotalMoney, Maolirun, ColumnCount };

  TritongjiPage(TDM& dm, TmainForm& main, QWidget* parent);
  // On show: the user box refilled, today, the list.
  Q_INVOKABLE void pageActivated();

  void ritongjBtnClick();
  void ritongjiBtnClick();

 private:
  TDM& dm_;
  TmainForm& main_;
  QComboBox* sellerCbx;
  QDateEdit* ritongjidate;
  QPushButton* ritongjBtn;
  QPushButton* ritongjiBtn;
  ui::DataGrid* ritongjiGrid;
  StatsTableModel* model_;
};

QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
