/*
 * Runs the day statistics page: a cashier box, a date box, two buttons and a grid of one day's
 * orders. Activation fills the cashier list, sets today's date and runs the list query. The query
 * button and the report button each read the date and the cashier from the widgets, then pass
 * jobs().run a worker that takes a db::Connection and a callback that takes its result. The list
 * callback fills the grid and its footers. The report callback opens kDayReport with the day's
 * orders, their lines and the shop settings.
 */
#include <QComboBox>
#include <QDateEdit>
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

using stats::DayCol;

TritongjiPage::TritongjiPage(TDM& dm, PageHost& main, QWidget* parent)
    : StatsPage(dm, main, "ritongjisheet", parent) {
  // The same DayColumns() feed the model and the grid, so every row that showList builds must give
  // its values in DayCol order.
  model_ = makeRows(stats::DayColumns());
  sellerCbx = MakeSellerBox("sellerCbx", this);
  ritongjidate = MakeDateBox("ritongjidate", this);
  auto* query = MakeButton("ritongjBtn", QStringLiteral("开始统计"), this);
  auto* report = MakeButton("ritongjiBtn", QStringLiteral("生成详细日报表"), this);
  ritongjiGrid = MakeGrid("ritongjiGrid", model_, stats::DayColumns(), this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
  bar->addWidget(sellerCbx);
  bar->addWidget(new QLabel(QStringLiteral("日期："), this));
  bar->addWidget(ritongjidate);
  bar->addWidget(query);
  bar->addWidget(report);
  bar->addWidget(busyLabel());
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(ritongjiGrid, 1);

  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { ritongjBtnClick(); });
  ui::ConnectGuarded(report, &QPushButton::clicked, this, [this] { ritongjiBtnClick(); });
}

void TritongjiPage::pageActivated() {
  ui::Guarded([&] {
    // The cashier list is filled before the query below reads its current text.
    FillSellers(sellerCbx, dm_.conn());
    ritongjidate->setDate(today());
    // Runs the query at once, so the page opens on today's orders.
    ritongjBtnClick();
  });
}

void TritongjiPage::ritongjBtnClick() {
  // Date and cashier are copied here, so the worker lambda only holds values and never reads the
  // widgets.
  const QDate day = ritongjidate->date();
  const QString seller = sellerCbx->currentText();
  jobs().run(
      QStringLiteral("list"), [day, seller](db::Connection& c) { return stats::DayOrders(c, day, seller); },
      [this](const stats::DayList& list) { showList(list); });
}

void TritongjiPage::showList(const stats::DayList& list) {
  // Money values go to the model as doubles; the footers below use the list's Money totals.
  std::vector<StatsRowsModel::Row> rows;
  rows.reserve(list.rows.size());
  for (const stats::DayOrderRow& r : list.rows)
    rows.push_back(
        {r.orderId, r.seller, r.salesName, r.cardId, r.totalMoney.toDouble(), r.profit.toDouble()});
  // Each call replaces the previous rows completely.
  model_->setRows(std::move(rows));
  // Both footers are the sums of the rows listed, so they always agree.
  ritongjiGrid->setFooterText(static_cast<int>(DayCol::TotalMoney), YuanText(list.totalMoney));
  ritongjiGrid->setFooterText(static_cast<int>(DayCol::Maolirun), YuanText(list.totalProfit));
}

void TritongjiPage::ritongjiBtnClick() {
  const QDate day = ritongjidate->date();
  const QString seller = sellerCbx->currentText();
  jobs().run(
      QStringLiteral("report"),
      [day, seller](db::Connection& c) {
        // The day's report data and the settings row are read inside this one read transaction.
        db::ReadTransaction read(c);
        report::ReportData data = DayReportBinding(stats::DayReportData(c, day, seller), day);
        // Every report built here also carries the "setting" dataset.
        data.add(SettingDataset(c));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kDayReport, data); });
}

// Factory for the page host; the page takes its data module and host from the context.
QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent) {
  return new TritongjiPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
