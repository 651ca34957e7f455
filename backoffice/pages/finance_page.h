#pragma once
// Expenses (financesheet): the period's expenses with their total; add, edit
// and delete through the expenses service.
#include <QWidget>
#include <optional>

class QDateEdit;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class StatsTableModel;
class TDM;
class TmainForm;

class TfinancePage : public QWidget {
  Q_OBJECT

 public:
  enum Column { Registime, Name, Register, Pay, Payfrom, Remark, ColumnCount };

  TfinancePage(TDM& dm, TmainForm& main, QWidget* parent);
  Q_INVOKABLE void pageActivated();

  void financeQryBtnClick();
  void financeAddBtnClick();
  void financeEdtBtnClick();
  void financeDelBtnClick();

 private:
  std::optional<int64_t> currentEid() const;

  TDM& dm_;
  TmainForm& main_;
  QDateEdit* startDate;
  QDateEdit* endDate;
  ui::DataGrid* financeGrid;
  StatsTableModel* model_;
};

QWidget* CreateFinancePage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
