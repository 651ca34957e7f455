#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/main_window/main_form.h"
#include "backoffice/main_window/page_registry.h"
#include "backoffice/statistics/page_widgets.h"
#include "backoffice/statistics/stats_pages.h"
#include "backoffice/statistics/statistics_reports.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/read_transaction.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {
QString Fixed2(Money m) { return QString::fromStdString(m.text2()); }
}  // namespace

TniantongjiPage::TniantongjiPage(TDM& dm, TmainForm& main, QWidget* parent)
    : StatsPage(dm, main, "niantongjiSheet", parent) {
  yearCbx = new QComboBox(this);
  yearCbx->setObjectName("yearCbx");
  yearCbx->setEditable(true);
  yearCbx->addItems(stats::YearChoices(today().year()));
  auto* sum = MakeButton("niantongjiBtn", QStringLiteral("统计汇总"), this);
  auto* detail = MakeButton("bsSkinButton9", QStringLiteral("详细报表"), this);
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("font-size: 16px;"));
    return l;
  };
  ytotal = label("ytotal", QStringLiteral("年销售额: ￥0.00"));
  ygainTotal = label("ygainTotal", QStringLiteral("年毛利润: ￥0.00"));
  saletimesLbl = label("saletimesLbl", QStringLiteral("销售单数: 0"));
  lirunlvLbl = label("lirunlvLbl", QStringLiteral("年利润率: 0.00%"));
  memLabel = label("memLabel", QStringLiteral("会员总数: 0"));
  chongzhiLbl = label("chongzhiLbl", QStringLiteral("累计充值: ￥0.00"));
  zengsongLbl = label("zengsongLbl", QStringLiteral("充值赠送: ￥0.00"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("年份："), this));
  bar->addWidget(yearCbx);
  bar->addWidget(sum);
  bar->addWidget(detail);
  bar->addWidget(busyLabel());
  bar->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(ytotal, 0, 0);
  grid->addWidget(ygainTotal, 0, 1);
  grid->addWidget(saletimesLbl, 1, 0);
  grid->addWidget(lirunlvLbl, 1, 1);
  grid->addWidget(memLabel, 2, 0);
  grid->addWidget(chongzhiLbl, 3, 0);
  grid->addWidget(zengsongLbl, 3, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addLayout(grid);
  v->addStretch();

  ui::ConnectGuarded(sum, &QPushButton::clicked, this, [this] { niantongjiBtnClick(); });
  ui::ConnectGuarded(detail, &QPushButton::clicked, this, [this] { bsSkinButton9Click(); });
}

void TniantongjiPage::pageActivated() {
  ui::Guarded([&] {
    // The list reaches the current year also in a program left running over New Year.
    const QStringList years = stats::YearChoices(today().year());
    if (yearCbx->count() != years.size()) {
      const QString chosen = yearCbx->currentText();
      yearCbx->clear();
      yearCbx->addItems(years);
      yearCbx->setCurrentText(chosen);
    }
    niantongjiBtnClick();
  });
}

std::optional<int> TniantongjiPage::chosenYear() {
  const std::optional<int> year = stats::ParseYearText(yearCbx->currentText(), today().year());
  if (!year) ui::ShowInfoBox(QStringLiteral("年份必须为4位数字"));
  return year;
}

void TniantongjiPage::niantongjiBtnClick() {
  const std::optional<int> year = chosenYear();
  if (!year) return;
  jobs().run(
      QStringLiteral("summary"), [y = *year](db::Connection& c) { return stats::YearFigures(c, y); },
      [this](const stats::YearSummary& y) { showSummary(y); });
}

void TniantongjiPage::showSummary(const stats::YearSummary& y) {
  ytotal->setText(QStringLiteral("年销售额: ￥") + Fixed2(y.totalMoney));
  ygainTotal->setText(QStringLiteral("年毛利润: ￥") + Fixed2(y.profit));
  saletimesLbl->setText(QStringLiteral("销售单数: %1").arg(y.orders));
  // The rate of the sales: card fees and recharges cost nothing and would
  // lift it. A year without sales shows 0.00%, not the rate of the year
  // viewed before.
  lirunlvLbl->setText(QStringLiteral("年利润率: ") + stats::ProfitRateText(y.salesProfit, y.salesMoney) +
                      QStringLiteral("%"));
  memLabel->setText(QStringLiteral("会员总数: %1").arg(y.members));
  chongzhiLbl->setText(QStringLiteral("累计充值: ￥") + Fixed2(y.recharge));
  zengsongLbl->setText(QStringLiteral("充值赠送: ￥") + Fixed2(y.gifts));
}

void TniantongjiPage::bsSkinButton9Click() {
  const std::optional<int> year = chosenYear();
  if (!year) return;
  jobs().run(
      QStringLiteral("report"),
      [y = *year](db::Connection& c) {
        db::ReadTransaction read(c);
        report::ReportData data = YearReportBinding(stats::YearReportData(c, y), y);
        data.add(SettingDataset(c));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kYearReport, data); });
}

QWidget* CreateNiantongjiPage(PageContext& ctx, QWidget* parent) {
  return new TniantongjiPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
