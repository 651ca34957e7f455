/*
 * Declares the commission page, its grid column order, and the query that reloads the grid from
 * the two date boxes.
 */
#pragma once
// Commission statistics (tichengsheet): per goods over a period.
#include <QWidget>

class QDateEdit;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class StatsTableModel;
class TDM;

class TtichengPage : public QWidget {
  Q_OBJECT

 public:
  // Grid column indices in display order; ColumnCount equals the five columns before it.
  enum Column { Name, Barcode, Tamount, Salemoney, Tcmoney, ColumnCount };

  TtichengPage(TDM& dm, QWidget* parent);
  Q_INVOKABLE void pageActivated();
  void tcQueryClick();

 private:
  TDM& dm_;
  QDateEdit* tcFromDate;
  QDateEdit* tcEndDate;
  ui::DataGrid* tcGrid;
  StatsTableModel* model_;
};

QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
