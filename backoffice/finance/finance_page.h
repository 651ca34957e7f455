#pragma once
// 财务支出 (financesheet), the expenses page of the main window.
#include <QWidget>
#include <optional>

#include "backoffice/shared/stats_page.h"
#include "common/services/finance/expenses.h"
#include "common/ui/page_model.h"

class QDateEdit;

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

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

QWidget* CreateFinancePage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
