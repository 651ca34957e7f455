/*
 * Day statistics: a cashier box and a date choose which orders to list, and a second button builds
 * the detailed day report for the same choice. Each query gives the model a new source for that
 * day and cashier, refreshes it, and puts the money sums in the footer. Activation refills the
 * cashier list, sets the date to today by the data module's clock and runs the query.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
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

using stats::DayCol;

TritongjiPage::TritongjiPage(TDM& dm, TmainForm& main, QWidget* parent)
    : StatsPage(dm, main, "ritongjisheet", parent) {
  // The model and the grid are built from the same column list, so headers and cells line up.
  model_ = makeModel(stats::DayColumns());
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
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(ritongjiGrid, 1);

  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { ritongjBtnClick(); });
  ui::ConnectGuarded(report, &QPushButton::clicked, this, [this] { ritongjiBtnClick(); });
}

void TritongjiPage::pageActivated() {
  ui::Guarded([&] {
    FillSellers(sellerCbx, dm_.conn());
    ritongjidate->setDate(today());
    ritongjBtnClick();
  });
}

void TritongjiPage::ritongjBtnClick() {
  // The source is replaced each time because the date and the cashier are part of the query.
  model_->setSource(stats::DayListQuery(ritongjidate->date(), sellerCbx->currentText()));
  model_->refresh();
  // Both footers are the sums of the rows listed, so they always agree.
  SetYuanFooter(*ritongjiGrid, DayCol::TotalMoney);
  SetYuanFooter(*ritongjiGrid, DayCol::Maolirun);
}

void TritongjiPage::ritongjiBtnClick() {
  report::ReportData data;
  {
    // Locals are destroyed in reverse order: the transaction ends first, then the cursor is
    // restored, both before ShowReport runs.
    WaitCursor wait;
    db::ReadTransaction read(dm_.conn());
    // The day is read once, so the data and the report's binding use the same date.
    const QDate day = ritongjidate->date();
    data = DayReportBinding(stats::DayReportData(dm_.conn(), day, sellerCbx->currentText()), day);
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kDayReport, data);
}

QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent) { return new TritongjiPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
