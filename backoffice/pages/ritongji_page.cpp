#include "backoffice/pages/ritongji_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

TritongjiPage::TritongjiPage(TDM& dm, TmainForm& main, QWidget* parent) : QWidget(parent), dm_(dm), main_(main) {
  setObjectName("ritongjisheet");
  const Qt::Alignment right = Qt::AlignRight;
  model_ = new StatsTableModel({{QStringLiteral("流水号")},
                                {QStringLiteral("收银员")},
                                {QStringLiteral("销售人员")},
                                {QStringLiteral("会员卡")},
                                {QStringLiteral("销售额"), right},
                                {QStringLiteral("毛利润"), right}},
                               this);
  sellerCbx = new QComboBox(this);
  sellerCbx->setObjectName("sellerCbx");
  sellerCbx->setMinimumWidth(140);
  ritongjidate = MakeDateBox("ritongjidate", this);
  ritongjBtn = MakeButton("ritongjBtn", QStringLiteral("开始统计"), this);
  ritongjiBtn = MakeButton("ritongjiBtn", QStringLiteral("生成详细日报表"), this);
  ritongjiGrid = MakeGrid("ritongjiGrid", model_, this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
  bar->addWidget(sellerCbx);
  bar->addWidget(new QLabel(QStringLiteral("日期："), this));
  bar->addWidget(ritongjidate);
  bar->addWidget(ritongjBtn);
  bar->addWidget(ritongjiBtn);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(ritongjiGrid, 1);

  ui::ConnectGuarded(ritongjBtn, &QPushButton::clicked, this, [this] { ritongjBtnClick(); });
  ui::ConnectGuarded(ritongjiBtn, &QPushButton::clicked, this, [this] { ritongjiBtnClick(); });
}

void TritongjiPage::pageActivated() {
  ui::Guarded([&] {
    sellerCbx->clear();
    sellerCbx->addItems(stats::SellerChoices(dm_.conn()));
    sellerCbx->setCurrentIndex(0);
    ritongjidate->setDate(Today());
    ritongjBtnClick();
  });
}

void TritongjiPage::ritongjBtnClick() {
  const stats::DayList d = stats::DayOrders(dm_.conn(), ritongjidate->date(), sellerCbx->currentText());
  std::vector<std::vector<Cell>> rows;
  for (const stats::DayOrderRow& r : d.rows)
    rows.push_back({StatsTableModel::TextCell(r.orderId), StatsTableModel::TextCell(r.seller),
                    StatsTableModel::TextCell(r.salesName), StatsTableModel::TextCell(r.cardId),
                    StatsTableModel::MoneyCell(r.totalMoney), StatsTableModel::MoneyCell(r.profit)});
  model_->setRows(std::move(rows));
  ritongjiGrid->setFooterText(OrderId, QStringLiteral("合计:"));
  ritongjiGrid->setFooterText(TotalMoney, YuanText(d.totalMoney));
  ritongjiGrid->setFooterText(Maolirun, YuanText(d.totalProfit));
}

void TritongjiPage::ritongjiBtnClick() {
  report::ReportData data;
  {
    WaitCursor wait;
    db::ReadTransaction read(dm_.conn());
    const QDate day = ritongjidate->date();
    data = DayReportBinding(stats::DayReportData(dm_.conn(), day, sellerCbx->currentText()), day);
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kDayReport, data);
}

QWidget* CreateRitongjiPage(PageContext& ctx, QWidget* parent) { return new TritongjiPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
