/*
 * Shows month statistics for a seller and period as a per-day grid and a per-class grid side by
 * side, plus two printable reports. pageActivated sets the period to the whole current month,
 * refills the seller box and runs the query. The query reads both lists inside one read
 * transaction, turns them into text-and-raw cells for two StatsTableModels and writes footer
 * totals. The report buttons read their data the same way, add the settings dataset, and show the
 * report once the transaction has ended.
 */
#include "backoffice/pages/yuetongji_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "backoffice/main_form.h"
#include "backoffice/pages/page_registry.h"
#include "backoffice/pages/page_widgets.h"
#include "backoffice/pages/stats_table_model.h"
#include "backoffice/reports/statistics_reports.h"
#include "common/backoffice/statistics.h"
#include "common/backoffice/tdm.h"
#include "common/db/read_transaction.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using Cell = StatsTableModel::Cell;

TyuetongjiPage::TyuetongjiPage(TDM& dm, TmainForm& main, QWidget* parent) : QWidget(parent), dm_(dm), main_(main) {
  setObjectName("yuetongjiSheet");
  const Qt::Alignment right = Qt::AlignRight;
  // Four day columns in DayColumn order (Riqi, DayMoney, DayProfit, DayTicheng); the three class
  // columns below follow ClassColumn.
  dayModel_ = new StatsTableModel({{QStringLiteral("日期")},
                                   {QStringLiteral("销售额"), right},
                                   {QStringLiteral("毛利润"), right},
                                   {QStringLiteral("提成"), right}},
                                  this);
  classModel_ = new StatsTableModel(
      {{QStringLiteral("类别")}, {QStringLiteral("销售数量"), right}, {QStringLiteral("销售额"), right}}, this);
  yue_from = MakeDateBox("yue_from", this);
  yue_to = MakeDateBox("yue_to", this);
  ysellerCbx = new QComboBox(this);
  ysellerCbx->setObjectName("ysellerCbx");
  ysellerCbx->setMinimumWidth(140);
  auto* query = MakeButton("yuetongjiBtn", QStringLiteral("开始统计"), this);
  auto* monthReport = MakeButton("bsSkinButton6", QStringLiteral("详细月报表"), this);
  auto* topReport = MakeButton("bsSkinButton7", QStringLiteral("月销售排行报表"), this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("从："), this));
  bar->addWidget(yue_from);
  bar->addWidget(new QLabel(QStringLiteral("至："), this));
  bar->addWidget(yue_to);
  bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
  bar->addWidget(ysellerCbx);
  bar->addWidget(query);
  bar->addWidget(monthReport);
  bar->addWidget(topReport);
  bar->addStretch();

  dayGroup_ = new QGroupBox(QStringLiteral("按日期统计"), this);
  dayGroup_->setObjectName("dayGroup");
  classGroup_ = new QGroupBox(QStringLiteral("按类别统计"), this);
  classGroup_->setObjectName("classGroup");
  yuetongjigrid = MakeGrid("yuetongjigrid", dayModel_, dayGroup_);
  leibiegrid = MakeGrid("leibiegrid", classModel_, classGroup_);
  (new QVBoxLayout(dayGroup_))->addWidget(yuetongjigrid);
  (new QVBoxLayout(classGroup_))->addWidget(leibiegrid);
  auto* groups = new QHBoxLayout;
  groups->addWidget(dayGroup_);
  groups->addWidget(classGroup_, 1);

  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addLayout(groups, 1);

  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { yuetongjiBtnClick(); });
  ui::ConnectGuarded(monthReport, &QPushButton::clicked, this, [this] { bsSkinButton6Click(); });
  ui::ConnectGuarded(topReport, &QPushButton::clicked, this, [this] { bsSkinButton7Click(); });
}

// Fixes the day group's width from the new size: a 1000-pixel-wide page gives 1000/2 - 12 = 488.
// Below 24 pixels the result would be negative, so it is held at 0. The class group, added with
// stretch 1, takes the rest.
void TyuetongjiPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The per-day group takes half the sheet less 12 pixels.
  dayGroup_->setFixedWidth(std::max(0, e->size().width() / 2 - 12));
}

void TyuetongjiPage::pageActivated() {
  ui::Guarded([&] {
    const QDate today = Today();
    yue_from->setDate(QDate(today.year(), today.month(), 1));
    // The end box gets the month's last day from daysInMonth, so a 30-day month ends on day 30.
    yue_to->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    // Cleared before refilling so that each activation does not append the seller list again;
    // index 0 then picks the first choice before the query runs.
    ysellerCbx->clear();
    ysellerCbx->addItems(stats::SellerChoices(dm_.conn()));
    ysellerCbx->setCurrentIndex(0);
    yuetongjiBtnClick();
  });
}

void TyuetongjiPage::yuetongjiBtnClick() {
  const QDate from = yue_from->date(), to = yue_to->date();
  const QString seller = ysellerCbx->currentText();
  stats::MonthDays days;
  stats::ClassList classes;
  {
    // Both lists from one state of the file.
    db::ReadTransaction read(dm_.conn());
    days = stats::MonthByDay(dm_.conn(), from, to, seller);
    classes = stats::MonthByClass(dm_.conn(), from, to, seller);
  }
  // One vector serves both grids; money cells carry their raw value beside the yuan text, so
  // sorting compares numbers, not formatted strings.
  std::vector<std::vector<Cell>> rows;
  for (const stats::MonthDayRow& r : days.rows)
    rows.push_back({StatsTableModel::TextCell(r.day), StatsTableModel::MoneyCell(r.totalMoney),
                    StatsTableModel::MoneyCell(r.profit), StatsTableModel::MoneyCell(r.ticheng)});
  dayModel_->setRows(std::move(rows));
  // Footer totals come from the values returned with the list, not from sums of the shown rows.
  yuetongjigrid->setFooterText(Riqi, QStringLiteral("合计:"));
  yuetongjigrid->setFooterText(DayMoney, YuanText(days.totalMoney));
  yuetongjigrid->setFooterText(DayProfit, YuanText(days.totalProfit));

  // The moved-from vector is valid but unspecified; clear makes it empty before the class rows are
  // appended.
  rows.clear();
  for (const stats::ClassRow& r : classes.rows)
    rows.push_back({StatsTableModel::TextCell(r.className),
                    StatsTableModel::NumberCell(r.amount, stats::QuantityText(r.amount)),
                    StatsTableModel::MoneyCell(r.subtotal)});
  classModel_->setRows(std::move(rows));
  leibiegrid->setFooterText(ClassName, QStringLiteral("合计:"));
  leibiegrid->setFooterText(ClassAmount, stats::QuantityText(classes.totalAmount));
  leibiegrid->setFooterText(ClassMoney, YuanText(classes.totalSubtotal));
}

void TyuetongjiPage::bsSkinButton6Click() {
  const QDate from = yue_from->date(), to = yue_to->date();
  report::ReportData data;
  {
    // The binding and the settings dataset are both read while the transaction is open; ShowReport
    // runs only after the block has closed it.
    db::ReadTransaction read(dm_.conn());
    data = MonthReportBinding(stats::MonthReportData(dm_.conn(), from, to, ysellerCbx->currentText()), from, to);
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kMonthReport, data);
}

void TyuetongjiPage::bsSkinButton7Click() {
  const QDate from = yue_from->date(), to = yue_to->date();
  report::ReportData data;
  {
    // The wait cursor lasts only while the top-seller list is read, and it is restored before the
    // report opens.
    WaitCursor wait;
    db::ReadTransaction read(dm_.conn());
    // TopSellers takes only the period, so the seller box has no effect on this report.
    data = TopReportBinding(stats::TopSellers(dm_.conn(), from, to), from, to);
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kTopReport, data);
}

QWidget* CreateYuetongjiPage(PageContext& ctx, QWidget* parent) { return new TyuetongjiPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
