/*
 * Shows stock totals per goods class from a fixed query and opens the low-stock report. Activation
 * and the count button both refresh the model and then redo the footers: the sums of the cost,
 * sale and gain columns, plus a margin rate computed from the summed gain and sale. The report
 * gathers its data inside one read transaction, which closes before the preview is shown.
 */
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/main_form.h"
#include "backoffice/pages/page_registry.h"
#include "backoffice/pages/page_widgets.h"
#include "backoffice/pages/stats_pages.h"
#include "backoffice/reports/statistics_reports.h"
#include "common/backoffice/tdm.h"
#include "common/db/read_transaction.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using stats::StockCol;

TkucunPage::TkucunPage(TDM& dm, TmainForm& main, QWidget* parent) : StatsPage(dm, main, "kucunSheet", parent) {
  model_ = makeModel(stats::StockColumns());
  auto* count = MakeButton("bsSkinButton4", QStringLiteral("统计库存"), this);
  auto* low = MakeButton("bsSkinButton8", QStringLiteral("低库存报表"), this);
  kucunGrid = MakeGrid("kucunGrid", model_, stats::StockColumns(), this);
  // The source never changes, so each refresh only reruns it.
  model_->setSource(stats::StockByClassQuery());
  auto* bar = new QHBoxLayout;
  bar->addWidget(count);
  bar->addWidget(low);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(kucunGrid, 1);
  ui::ConnectGuarded(count, &QPushButton::clicked, this, [this] { bsSkinButton4Click(); });
  ui::ConnectGuarded(low, &QPushButton::clicked, this, [this] { bsSkinButton8Click(); });
}

void TkucunPage::pageActivated() {
  ui::Guarded([&] { bsSkinButton4Click(); });
}

void TkucunPage::bsSkinButton4Click() {
  model_->refresh();
  SetYuanFooter(*kucunGrid, StockCol::Cost);
  SetYuanFooter(*kucunGrid, StockCol::Sale);
  SetYuanFooter(*kucunGrid, StockCol::Gain);
  const Money sale = ColumnMoneySum(*model_, static_cast<int>(StockCol::Sale));
  const Money gain = ColumnMoneySum(*model_, static_cast<int>(StockCol::Gain));
  // The rate uses the column sums, so it weights each class by its sales.
  kucunGrid->setFooterText(static_cast<int>(StockCol::Maolilv), stats::RateText(stats::MarginRate(gain, sale)));
}

void TkucunPage::bsSkinButton8Click() {
  report::ReportData data;
  {
    db::ReadTransaction read(dm_.conn());
    // The low-stock list and the settings dataset are both read under the same transaction.
    data = AlarmReportBinding(stats::LowStockList(dm_.conn()));
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kAlarmReport, data);
}

QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent) { return new TkucunPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
