/*
 * Shows the expenses of a chosen period in a grid with a money total in its footer, and lets the
 * user add, edit or delete one. Each button is wired through ui::ConnectGuarded to one handler.
 * Add and edit both open the modal TFrmFinanceEdt through editExpense; delete goes to
 * DeleteExpense. Every handler that may change data ends with financeQryBtnClick, which rebuilds
 * the model's source from the two date boxes and reloads it. currentEid turns the grid's current
 * row into an expense id for edit and delete.
 */
#include "backoffice/finance/finance_page.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/finance/expense_columns.h"
#include "backoffice/finance/expense_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TfinancePage::TfinancePage(TDM& dm, PageHost& main, QWidget* parent)
    : StatsPage(dm, main, "financesheet", parent) {
  // The same ExpenseColumns list is handed to MakeGrid below, so the model and the grid agree on
  // their columns.
  model_ = makeModel(ExpenseColumns());
  startDate = MakeDateBox("startDate", this);
  endDate = MakeDateBox("endDate", this);
  auto* query = MakeButton("financeQryBtn", QStringLiteral("查询"), this);
  auto* add = MakeButton("financeAddBtn", QStringLiteral("增加"), this);
  auto* edit = MakeButton("financeEdtBtn", QStringLiteral("编辑"), this);
  auto* del = MakeButton("financeDelBtn", QStringLiteral("删除"), this);
  financeGrid = MakeGrid("financeGrid", model_, ExpenseColumns(), this);
  QHBoxLayout* bar = MakePeriodBar(startDate, endDate, this);
  for (QPushButton* b : {query, add, edit, del}) bar->addWidget(b);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(financeGrid, 1);
  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { financeQryBtnClick(); });
  ui::ConnectGuarded(add, &QPushButton::clicked, this, [this] { financeAddBtnClick(); });
  ui::ConnectGuarded(edit, &QPushButton::clicked, this, [this] { financeEdtBtnClick(); });
  ui::ConnectGuarded(del, &QPushButton::clicked, this, [this] { financeDelBtnClick(); });
}

void TfinancePage::pageActivated() {
  ui::Guarded([&] {
    const QDate t = today();
    // The period runs from the first of the current month to today, e.g. on the 17th it covers the
    // 1st through the 17th.
    startDate->setDate(QDate(t.year(), t.month(), 1));
    endDate->setDate(t);
    financeQryBtnClick();
  });
}

void TfinancePage::financeQryBtnClick() {
  // The selection is kept by position, not by eid, and is restored only if the reloaded model
  // still has that many rows; after a delete it lands on whichever row moved into that place.
  const int keep = financeGrid->currentRow();
  model_->setSource(ExpensesQuery(startDate->date(), endDate->date()));
  model_->refresh();
  if (keep >= 0 && keep < model_->rowCount()) financeGrid->selectRowAt(keep);
  // The Pay total in the footer is set after every reload so it matches the new rows.
  SetYuanFooter(*financeGrid, ExpenseCol::Pay);
}

std::optional<int64_t> TfinancePage::currentEid() const {
  const int row = financeGrid->currentRow();
  // No selection (-1) or a row past the end gives nullopt, so edit and delete then do nothing.
  if (row < 0 || row >= model_->rowCount()) return std::nullopt;
  return model_->fieldValue(row, QStringLiteral("eid")).toLongLong();
}

void TfinancePage::editExpense(std::optional<int64_t> eid) {
  TFrmFinanceEdt dialog(dm_.conn(), eid, dm_.state().CurrentUser, today(), main_.dialogParent());
  // The list is read again once runModal returns, whether or not the dialog saved anything.
  main_.runModal(dialog);
  financeQryBtnClick();
}

void TfinancePage::financeAddBtnClick() { editExpense(std::nullopt); }

void TfinancePage::financeEdtBtnClick() {
  if (const std::optional<int64_t> eid = currentEid()) editExpense(eid);
}

void TfinancePage::financeDelBtnClick() {
  const std::optional<int64_t> eid = currentEid();
  if (!eid) return;
  // Answering no skips DeleteExpense because of the short circuit; a false result from it is
  // reported as the record being gone, and the list is reloaded either way.
  if (ui::AskYesNo(QStringLiteral("确定删除该条数据吗？")) && !DeleteExpense(dm_.conn(), *eid))
    ui::ShowWarningBox(QStringLiteral("该条支出记录已不存在"));
  financeQryBtnClick();
}

QWidget* CreateFinancePage(PageContext& ctx, QWidget* parent) {
  return new TfinancePage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
