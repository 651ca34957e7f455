/*
 * Shows the stock of each goods class in a grid with footer totals, and builds the low-stock
 * report. Each button hands jobs().run a job name, a lambda that does the query on a
 * db::Connection, and a second lambda that gets that result and displays it, so no query code
 * touches the widgets. Showing the page reruns the stock count.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/statistics/statistics_columns.h"
#include "backoffice/statistics/statistics_reports.h"
#include "backoffice/statistics/stats_pages.h"
#include "common/core/db/read_transaction.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using stats::StockCol;

TkucunPage::TkucunPage(TDM& dm, PageHost& main, QWidget* parent) : StatsPage(dm, main, "kucunSheet", parent) {
  // The rows model is made first because MakeGrid below is built over it, and both take
  // StockColumns, so a StockCol value is also the grid's column index.
  model_ = makeRows(stats::StockColumns());
  auto* count = MakeButton("bsSkinButton4", QStringLiteral("统计库存"), this);
  auto* low = MakeButton("bsSkinButton8", QStringLiteral("低库存报表"), this);
  kucunGrid = MakeGrid("kucunGrid", model_, stats::StockColumns(), this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(count);
  bar->addWidget(low);
  bar->addWidget(busyLabel());
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(kucunGrid, 1);
  ui::ConnectGuarded(count, &QPushButton::clicked, this, [this] { bsSkinButton4Click(); });
  ui::ConnectGuarded(low, &QPushButton::clicked, this, [this] { bsSkinButton8Click(); });
}

void TkucunPage::pageActivated() {
  // Opening the page recounts the stock, inside Guarded in the same way as the button handlers.
  ui::Guarded([&] { bsSkinButton4Click(); });
}

void TkucunPage::bsSkinButton4Click() {
  jobs().run(
      QStringLiteral("stock"), [](db::Connection& c) { return stats::StockByClass(c); },
      [this](const stats::StockList& stock) { showStock(stock); });
}

void TkucunPage::showStock(const stats::StockList& stock) {
  std::vector<StatsRowsModel::Row> rows;
  rows.reserve(stock.rows.size());
  for (const stats::StockClassRow& r : stock.rows)
    rows.push_back({r.className, r.amount, r.cost.toDouble(), r.sale.toDouble(), r.gain.toDouble(), r.rate});
  model_->setRows(std::move(rows));
  // The footers show the service's own totals rather than sums of the rows, and the cast of the
  // StockCol value gives the grid column.
  kucunGrid->setFooterText(static_cast<int>(StockCol::Amount), CountText(stock.totalAmount));
  kucunGrid->setFooterText(static_cast<int>(StockCol::Cost), YuanText(stock.totalCost));
  kucunGrid->setFooterText(static_cast<int>(StockCol::Sale), YuanText(stock.totalSale));
  kucunGrid->setFooterText(static_cast<int>(StockCol::Gain), YuanText(stock.totalGain));
  kucunGrid->setFooterText(static_cast<int>(StockCol::Maolilv), stats::RateText(stock.totalRate));
}

void TkucunPage::bsSkinButton8Click() {
  jobs().run(
      QStringLiteral("report"),
      [](db::Connection& c) {
        // One read transaction covers both the low-stock query and the setting row, so the
        // report's datasets come from a single transaction.
        db::ReadTransaction read(c);
        report::ReportData data = AlarmReportBinding(stats::LowStockList(c));
        // The setting row is added beside the alarm datasets because the report templates ask for
        // a dataset named "setting".
        data.add(SettingDataset(c));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kAlarmReport, data); });
}

// The factory that builds the page from the context's TDM and PageHost.
QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent) {
  return new TkucunPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
