#include "backoffice/pages/ticheng_page.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/pages/page_registry.h"
#include "backoffice/pages/page_widgets.h"
#include "backoffice/pages/stats_table_model.h"
#include "common/backoffice/statistics.h"
#include "common/backoffice/tdm.h"
#include "common/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"

namespace shop::bo {

using Cell = StatsTableModel::Cell;

TtichengPage::TtichengPage(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("tichengsheet");
  const Qt::Alignment right = Qt::AlignRight;
  model_ = new StatsTableModel({{QStringLiteral("商品名称")},
                                {QStringLiteral("商品条码")},
                                {QStringLiteral("销售数量"), right},
                                {QStringLiteral("销售金额"), right},
                                {QStringLiteral("提成金额"), right}},
                               this);
  tcFromDate = MakeDateBox("tcFromDate", this);
  tcEndDate = MakeDateBox("tcEndDate", this);
  auto* query = MakeButton("tcQuery", QStringLiteral("查询"), this);
  tcGrid = MakeGrid("tcGrid", model_, this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("从："), this));
  bar->addWidget(tcFromDate);
  bar->addWidget(new QLabel(QStringLiteral("至："), this));
  bar->addWidget(tcEndDate);
  bar->addWidget(query);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(tcGrid, 1);
  ui::ConnectGuarded(query, &QPushButton::clicked, this, [this] { tcQueryClick(); });
}

void TtichengPage::pageActivated() {
  ui::Guarded([&] {
    const QDate today = Today();
    tcFromDate->setDate(QDate(today.year(), today.month(), 1));
    tcEndDate->setDate(today);
    tcQueryClick();
  });
}

void TtichengPage::tcQueryClick() {
  const stats::CommissionList c = stats::Commissions(dm_.conn(), tcFromDate->date(), tcEndDate->date());
  std::vector<std::vector<Cell>> rows;
  for (const stats::CommissionRow& r : c.rows)
    rows.push_back({StatsTableModel::TextCell(r.name), StatsTableModel::TextCell(r.barcode),
                    StatsTableModel::NumberCell(r.tamount, QString::fromStdString(NumberText(r.tamount))),
                    StatsTableModel::MoneyCell(r.salemoney), StatsTableModel::MoneyCell(r.tcmoney)});
  model_->setRows(std::move(rows));
  tcGrid->setFooterText(Name, QStringLiteral("合计:"));
  tcGrid->setFooterText(Tamount, QString::fromStdString(NumberText(c.totalAmount)));
  tcGrid->setFooterText(Salemoney, YuanText(c.totalSales));
  tcGrid->setFooterText(Tcmoney, YuanText(c.totalCommission));
}

QWidget* CreateTichengPage(PageContext& ctx, QWidget* parent) { return new TtichengPage(ctx.dm, parent); }

}  // namespace shop::bo
