/*
 * Lists the expenses recorded between two dates in a read-only grid, with their total in the
 * footer, and opens the edit dialog to add or change one, or deletes the selected one. Each
 * expense's id travels as the first column's raw value, so currentEid() reads it back from the
 * selected row. Every add, edit or delete ends by rerunning the query, so the grid and the total
 * show what is stored. Activation sets the period to the current month up to today.
 */
#include "backoffice/pages/finance_page.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/dialogs/finance_edt_form.h"
#include "backoffice/main_form.h"
#include "backoffice/pages/page_registry.h"
#include "backoffice/pages/page_widgets.h"
#include "backoffice/pages/stats_table_model.h"
#include "common/backoffice/expenses.h"
#include "common/backoffice/tdm.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

using Cell = StatsTableModel::Cell;

TfinancePage::TfinancePage(TDM& dm, TmainForm& main, QWidget* parent) : QWidget(parent), dm_(dm), main_(main) {
  setObjectName("financesheet");
  // The column order must match the Column enum, since footers and raw reads index by Registime
  // and Pay.
  model_ = new StatsTableModel({{QStringLiteral("支出日期")},
                                {QStringLiteral("用途")},
                                {QStringLiteral("经手人")},
                                {QStringLiteral("金额"), Qt::AlignRight},
                                {QStringLiteral("支出来源")},
                                {QStringLiteral("备注")}},
                               this);
  startDate = MakeDateBox("startDate", this);
  endDate = MakeDateBox("endDate", this);
  auto* query = MakeButton("financeQryBtn", QStringLiteral("查询"), this);
  auto* add = MakeButton("financeAddBtn", QStringLiteral("增加"), this);
  auto* edit = MakeButton("financeEdtBtn", QStringLiteral("编辑"), this);
  auto* del = MakeButton("financeDelBtn", QStringLiteral("删除"), this);
  financeGrid = MakeGrid("financeGrid", model_, this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("从："), this));
  bar->addWidget(startDate);
  bar->addWidget(new QLabel(QStringLiteral("至："), this));
  bar->addWidget(endDate);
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
    const QDate today = Today();
    // On the 17th of a month, for example, the period becomes the 1st through the 17th.
    startDate->setDate(QDate(today.year(), today.month(), 1));
    endDate->setDate(today);
    financeQryBtnClick();
  });
}

void TfinancePage::financeQryBtnClick() {
  // The selection is restored by position, not by expense: if the reload has fewer rows than keep,
  // nothing is selected.
  const int keep = financeGrid->currentRow();
  const ExpenseList list = ExpensesInPeriod(dm_.conn(), startDate->date(), endDate->date());
  std::vector<std::vector<Cell>> rows;
  for (const Expense& e : list.rows) {
    std::vector<Cell> row{StatsTableModel::TextCell(e.registime), StatsTableModel::TextCell(e.name),
                          StatsTableModel::TextCell(e.registerName), StatsTableModel::MoneyCell(e.pay),
                          StatsTableModel::TextCell(e.payfrom), StatsTableModel::TextCell(e.remark)};
    // The eid rides on the first column's raw value.
    row[Registime].raw = QVariant::fromValue<qlonglong>(e.eid);
    rows.push_back(std::move(row));
  }
  model_->setRows(std::move(rows));
  if (keep >= 0 && keep < model_->rowCount()) financeGrid->selectRowAt(keep);
  financeGrid->setFooterText(Registime, QStringLiteral("总计："));
  // The footer total comes from the service's list.total, not from summing the grid.
  financeGrid->setFooterText(Pay, YuanText(list.total));
}

std::optional<int64_t> TfinancePage::currentEid() const {
  const int row = financeGrid->currentRow();
  // No selection (-1) or an index past the rows gives nullopt, so edit and delete do nothing.
  if (row < 0 || row >= model_->rowCount()) return std::nullopt;
  return model_->raw(row, Registime).toLongLong();
}

void TfinancePage::financeAddBtnClick() {
  // A nullopt id opens the dialog for a new expense.
  TFrmFinanceEdt dialog(dm_.conn(), std::nullopt, dm_.state().CurrentUser, &main_);
  main_.runModal(dialog);
  // The query reruns whatever the dialog's outcome.
  financeQryBtnClick();
}

void TfinancePage::financeEdtBtnClick() {
  const std::optional<int64_t> eid = currentEid();
  if (!eid) return;
  TFrmFinanceEdt dialog(dm_.conn(), eid, dm_.state().CurrentUser, &main_);
  main_.runModal(dialog);
  financeQryBtnClick();
}

void TfinancePage::financeDelBtnClick() {
  const std::optional<int64_t> eid = currentEid();
  if (!eid) return;
  // The list reloads whether or not the user confirms, and the delete's result is not checked.
  if (ui::AskYesNo(QStringLiteral("确定删除该条数据吗？"))) (void)DeleteExpense(dm_.conn(), *eid);
  financeQryBtnClick();
}

QWidget* CreateFinancePage(PageContext& ctx, QWidget* parent) { return new TfinancePage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
