/*
 * Shows each person's commission for a date range as grid rows, with totals in the grid footer.
 * Activating the page resets the range to the first of the current month through today and queries
 * at once. The query goes through runFigures, which passes a DayReader to stats::Commissions and
 * hands the resulting list to showList.
 */
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/statistics/statistics_columns.h"
#include "backoffice/statistics/stats_pages.h"
#include "common/core/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using stats::CommissionCol;

TtichengPage::TtichengPage(TDM& dm, PageHost& main, QWidget* parent)
    : StatsPage(dm, main, "tichengsheet", parent) {
  model_ = makeRows(stats::CommissionColumns());
  tcFromDate = MakeDateBox("tcFromDate", this);
  tcEndDate = MakeDateBox("tcEndDate", this);
  auto* query = MakeButton("tcQuery", QStringLiteral("查询"), this);
  tcGrid = MakeGrid("tcGrid", model_, stats::CommissionColumns(), this);
  QHBoxLayout* bar = MakePeriodBar(tcFromDate, tcEndDate, this);
  bar->addWidget(query);
  bar->addWidget(busyLabel());
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(tcGrid, 1);
  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { tcQueryClick(); });
}

void TtichengPage::pageActivated() {
  ui::Guarded([&] {
    const QDate t = today();
    // On the 17th of a month, for example, the range becomes the 1st through the 17th of that
    // month.
    tcFromDate->setDate(QDate(t.year(), t.month(), 1));
    tcEndDate->setDate(t);
    tcQueryClick();
  });
}

void TtichengPage::tcQueryClick() {
  // The dates are read here and copied into the lambda, so editing the boxes later does not change
  // a query that is already running.
  const QDate from = tcFromDate->date(), to = tcEndDate->date();
  runFigures(
      QStringLiteral("list"),
      [from, to](stats::DayReader& days) { return stats::Commissions(days, from, to); },
      [this](const stats::CommissionList& list) { showList(list); });
}

void TtichengPage::showList(const stats::CommissionList& list) {
  std::vector<StatsRowsModel::Row> rows;
  rows.reserve(list.rows.size());
  for (const stats::CommissionRow& r : list.rows)
    rows.push_back({r.name, r.barcode, r.tamount, r.salemoney.toDouble(), r.tcmoney.toDouble()});
  model_->setRows(std::move(rows));
  // Footers are placed by the CommissionCol index. The amount total is plain number text, while
  // the sales and commission totals are shown as yuan text.
  tcGrid->setFooterText(static_cast<int>(CommissionCol::Tamount),
                        QString::fromStdString(NumberText(list.totalAmount)));
  tcGrid->setFooterText(static_cast<int>(CommissionCol::Salemoney), YuanText(list.totalSales));
  tcGrid->setFooterText(static_cast<int>(CommissionCol::Tcmoney), YuanText(list.totalCommission));
}

QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent) {
  return new TtichengPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
