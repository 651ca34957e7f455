#include "backoffice/pages/kucun_page.h"

#include <QHBoxLayout>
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
#include "common/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using Cell = StatsTableModel::Cell;

QString RateText(double rate) { return QString::fromStdString(MoneyText(rate)) + QStringLiteral("%"); }

TkucunPage::TkucunPage(TDM& dm, TmainForm& main, QWidget* parent) : QWidget(parent), dm_(dm), main_(main) {
  setObjectName("kucunSheet");
  const Qt::Alignment right = Qt::AlignRight;
  model_ = new StatsTableModel({{QStringLiteral("商品类别")},
                                {QStringLiteral("库存数量"), right},
                                {QStringLiteral("进货价值"), right},
                                {QStringLiteral("预计销售"), right},
                                {QStringLiteral("预计毛利额"), right},
                                {QStringLiteral("平均毛利率"), right}},
                               this);
  auto* count = MakeButton("bsSkinButton4", QStringLiteral("统计库存"), this);
  auto* low = MakeButton("bsSkinButton8", QStringLiteral("低库存报表"), this);
  kucunGrid = MakeGrid("kucunGrid", model_, this);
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
  const stats::StockList s = stats::StockByClass(dm_.conn());
  std::vector<std::vector<Cell>> rows;
  for (const stats::StockClassRow& r : s.rows)
    rows.push_back({StatsTableModel::TextCell(r.className),
                    StatsTableModel::NumberCell(r.amount, QString::fromStdString(NumberText(r.amount))),
                    StatsTableModel::MoneyCell(r.cost), StatsTableModel::MoneyCell(r.sale),
                    StatsTableModel::MoneyCell(r.gain), StatsTableModel::NumberCell(r.rate, RateText(r.rate))});
  model_->setRows(std::move(rows));
  kucunGrid->setFooterText(ClassName, QStringLiteral("合计:"));
  kucunGrid->setFooterText(Amount, stats::QuantityText(s.totalAmount));
  kucunGrid->setFooterText(Cost, YuanText(s.totalCost));
  kucunGrid->setFooterText(Sale, YuanText(s.totalSale));
  kucunGrid->setFooterText(Gain, YuanText(s.totalGain));
  kucunGrid->setFooterText(Rate, RateText(s.totalRate));
}

void TkucunPage::bsSkinButton8Click() {
  report::ReportData data;
  {
    db::ReadTransaction read(dm_.conn());
    data = AlarmReportBinding(stats::LowStockList(dm_.conn()));
    data.add(SettingDataset(dm_.conn()));
  }
  ShowReport(dm_, main_, kAlarmReport, data);
}

QWidget* CreateKucunPage(PageContext& ctx, QWidget* parent) { return new TkucunPage(ctx.dm, ctx.main, parent); }

}  // namespace shop::bo
