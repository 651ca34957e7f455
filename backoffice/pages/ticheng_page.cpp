/*
 * Shows commission totals for a date period in a grid. The constructor lays out two date boxes, a
 * query button and the grid over a model built from the commission columns. pageActivated resets
 * the period to the first of this month through today and queries at once. Each query swaps the
 * model's source for one bound to the two dates, reloads it, then writes money footers under the
 * sale and commission columns.
 */
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/pages/page_registry.h"
#include "backoffice/pages/page_widgets.h"
#include "backoffice/pages/stats_pages.h"
#include "common/backoffice/tdm.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using stats::CommissionCol;

TtichengPage::TtichengPage(TDM& dm, TmainForm& main, QWidget* parent)
    : StatsPage(dm, main, "tichengsheet", parent) {
  model_ = makeModel(stats::CommissionColumns());
  tcFromDate = MakeDateBox("tcFromDate", this);
  tcEndDate = MakeDateBox("tcEndDate", this);
  auto* query = MakeButton("tcQuery", QStringLiteral("查询"), this);
  tcGrid = MakeGrid("tcGrid", model_, stats::CommissionColumns(), this);
  QHBoxLayout* bar = MakePeriodBar(tcFromDate, tcEndDate, this);
  bar->addWidget(query);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(tcGrid, 1);
  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { tcQueryClick(); });
}

void TtichengPage::pageActivated() {
  ui::Guarded([&] {
    const QDate t = today();
    // Day 1 of today's month, so a fresh visit covers the month so far.
    tcFromDate->setDate(QDate(t.year(), t.month(), 1));
    tcEndDate->setDate(t);
    tcQueryClick();
  });
}

void TtichengPage::tcQueryClick() {
  model_->setSource(stats::CommissionsQuery(tcFromDate->date(), tcEndDate->date()));
  model_->refresh();
  SetYuanFooter(*tcGrid, CommissionCol::Salemoney);
  SetYuanFooter(*tcGrid, CommissionCol::Tcmoney);
}

QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent) { return new TtichengPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
