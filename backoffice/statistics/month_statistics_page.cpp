/*
 * Runs the month statistics page: a period from..to, a cashier box, three buttons, and two grouped
 * grids, one per day and one per goods class. Activation sets the period to the current month,
 * fills the cashiers and runs the list query. The list query and the top sellers report go through
 * runFigures with a stats::DayReader. The month report goes through jobs().run with a plain
 * connection. resizeEvent keeps the per-day group at half the page's width, and the class group
 * takes whatever width is left.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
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

using stats::ClassCol;
using stats::MonthDayCol;

TyuetongjiPage::TyuetongjiPage(TDM& dm, PageHost& main, QWidget* parent)
    : StatsPage(dm, main, "yuetongjiSheet", parent) {
  // Two models, one per grid; each one's rows must follow the order of its own column enum.
  dayModel_ = makeRows(stats::MonthDayColumns());
  classModel_ = makeRows(stats::ClassColumns());
  yue_from = MakeDateBox("yue_from", this);
  yue_to = MakeDateBox("yue_to", this);
  ysellerCbx = MakeSellerBox("ysellerCbx", this);
  auto* query = MakeButton("yuetongjiBtn", QStringLiteral("开始统计"), this);
  // The object names are kept as they are, even though they differ from the button texts.
  auto* monthReport = MakeButton("bsSkinButton6", QStringLiteral("详细月报表"), this);
  auto* topReport = MakeButton("bsSkinButton7", QStringLiteral("月销售排行报表"), this);

  // MakePeriodBar supplies the bar with the from and to boxes already in it; the cashier box and
  // the buttons are appended after them.
  QHBoxLayout* bar = MakePeriodBar(yue_from, yue_to, this);
  bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
  bar->addWidget(ysellerCbx);
  bar->addWidget(query);
  bar->addWidget(monthReport);
  bar->addWidget(topReport);
  bar->addWidget(busyLabel());
  bar->addStretch();

  dayGroup_ = new QGroupBox(QStringLiteral("按日期统计"), this);
  dayGroup_->setObjectName("dayGroup");
  // Every line of the period: card fees and recharges count as unclassified.
  auto* classGroup =
      new QGroupBox(QStringLiteral("按类别统计") + QString::fromUtf8(stats::kWithBookings), this);
  classGroup->setObjectName("classGroup");
  // Each grid is parented to its group box, and a layout is set on each group below.
  yuetongjigrid = MakeGrid("yuetongjigrid", dayModel_, stats::MonthDayColumns(), dayGroup_);
  leibiegrid = MakeGrid("leibiegrid", classModel_, stats::ClassColumns(), classGroup);
  (new QVBoxLayout(dayGroup_))->addWidget(yuetongjigrid);
  (new QVBoxLayout(classGroup))->addWidget(leibiegrid);
  auto* groups = new QHBoxLayout;
  groups->addWidget(dayGroup_);
  // Only the class group stretches; the day group's width is fixed in resizeEvent.
  groups->addWidget(classGroup, 1);

  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addLayout(groups, 1);

  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { yuetongjiBtnClick(); });
  ui::ConnectGuarded(monthReport, &QPushButton::clicked, this, [this] { bsSkinButton6Click(); });
  ui::ConnectGuarded(topReport, &QPushButton::clicked, this, [this] { bsSkinButton7Click(); });
}

void TyuetongjiPage::resizeEvent(QResizeEvent* e) {
  // The base handler runs first. For example, a width of 800 gives 800/2 − 12 = 388 pixels. Any
  // width under 24 gives a negative number, which std::max turns into 0.
  QWidget::resizeEvent(e);
  // The per-day group takes half the sheet less 12 pixels.
  dayGroup_->setFixedWidth(std::max(0, e->size().width() / 2 - 12));
}

void TyuetongjiPage::pageActivated() {
  ui::Guarded([&] {
    const QDate t = today();
    // First and last day of the current month, so a 30-day month gives day 1 through day 30.
    yue_from->setDate(QDate(t.year(), t.month(), 1));
    yue_to->setDate(QDate(t.year(), t.month(), t.daysInMonth()));
    // The cashier list is filled before the query reads its current text.
    FillSellers(ysellerCbx, dm_.conn());
    yuetongjiBtnClick();
  });
}

void TyuetongjiPage::yuetongjiBtnClick() {
  // Values are copied so that the worker never reads the widgets.
  const QDate from = yue_from->date(), to = yue_to->date();
  const QString seller = ysellerCbx->currentText();
  // Both lists from one count of the period, so they see one state of the file.
  runFigures(
      QStringLiteral("list"),
      [from, to, seller](stats::DayReader& days) { return stats::MonthPageFigures(days, from, to, seller); },
      [this](const stats::MonthPage& page) { showFigures(page); });
}

void TyuetongjiPage::showFigures(const stats::MonthPage& page) {
  std::vector<StatsRowsModel::Row> days;
  days.reserve(page.days.rows.size());
  for (const stats::MonthDayRow& d : page.days.rows)
    days.push_back({d.day, d.totalMoney.toDouble(), d.profit.toDouble(), d.ticheng.toDouble()});
  dayModel_->setRows(std::move(days));
  std::vector<StatsRowsModel::Row> classes;
  classes.reserve(page.classes.rows.size());
  for (const stats::ClassRow& c : page.classes.rows)
    classes.push_back({c.className, c.amount, c.subtotal.toDouble()});
  classModel_->setRows(std::move(classes));
  yuetongjigrid->setFooterText(static_cast<int>(MonthDayCol::TotalMoney), YuanText(page.days.totalMoney));
  yuetongjigrid->setFooterText(static_cast<int>(MonthDayCol::Maolirun), YuanText(page.days.totalProfit));
  // The quantity footer is written as a count, and the money footers as yuan amounts.
  leibiegrid->setFooterText(static_cast<int>(ClassCol::Amount), CountText(page.classes.totalAmount));
  leibiegrid->setFooterText(static_cast<int>(ClassCol::Subtotal), YuanText(page.classes.totalSubtotal));
}

// The detailed month report passes the chosen cashier, as the list query does.
void TyuetongjiPage::bsSkinButton6Click() {
  const QDate from = yue_from->date(), to = yue_to->date();
  const QString seller = ysellerCbx->currentText();
  jobs().run(
      QStringLiteral("monthReport"),
      [from, to, seller](db::Connection& c) {
        // The month data and the settings row are read under one read transaction.
        db::ReadTransaction read(c);
        report::ReportData data = MonthReportBinding(stats::MonthReportData(c, from, to, seller), from, to);
        data.add(SettingDataset(c));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kMonthReport, data); });
}

// The ranking report captures only the period, so the chosen cashier is not passed to TopSellers.
void TyuetongjiPage::bsSkinButton7Click() {
  const QDate from = yue_from->date(), to = yue_to->date();
  runFigures(
      QStringLiteral("topReport"),
      [from, to](stats::DayReader& days) {
        report::ReportData data = TopReportBinding(stats::TopSellers(days, from, to), from, to);
        // The settings row is read through the reader's own connection.
        data.add(SettingDataset(days.conn()));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kTopReport, data); });
}

QWidget* CreateYuetongjiPage(PageContext& ctx, QWidget* parent) {
  return new TyuetongjiPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
