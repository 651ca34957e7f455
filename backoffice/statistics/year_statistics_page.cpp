/*
 * Shows one year's sales summary in seven labels and opens the detailed year report. The editable
 * year box is filled from YearChoices for today's year. Both buttons first read the year through
 * chosenYear, and they stop when it is empty. They then hand runFigures a computation over a
 * DayReader and a step that displays the result. Showing the page rebuilds the year list when its
 * length changed and then reruns the summary.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/statistics/statistics_reports.h"
#include "backoffice/statistics/stats_pages.h"
#include "common/core/db/read_transaction.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TniantongjiPage::TniantongjiPage(TDM& dm, PageHost& main, QWidget* parent)
    : StatsPage(dm, main, "niantongjiSheet", parent) {
  yearCbx = new QComboBox(this);
  yearCbx->setObjectName("yearCbx");
  yearCbx->setEditable(true);
  // The box is editable, so the user can type a year that is not in the list. ParseYearText then
  // decides whether the text is accepted.
  yearCbx->addItems(stats::YearChoices(today().year()));
  auto* sum = MakeButton("niantongjiBtn", QStringLiteral("统计汇总"), this);
  auto* detail = MakeButton("bsSkinButton9", QStringLiteral("详细报表"), this);
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("font-size: 16px;"));
    return l;
  };
  // Each label starts with the texts of an empty summary, so the page uses the same zero
  // formatting before any query runs as it does for a year without sales.
  const stats::YearTexts none = stats::YearSummaryTexts({});
  ytotal = label("ytotal", none.total);
  ygainTotal = label("ygainTotal", none.profit);
  saletimesLbl = label("saletimesLbl", none.orders);
  lirunlvLbl = label("lirunlvLbl", none.rate);
  memLabel = label("memLabel", none.members);
  chongzhiLbl = label("chongzhiLbl", none.recharge);
  zengsongLbl = label("zengsongLbl", none.gifts);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("年份："), this));
  bar->addWidget(yearCbx);
  bar->addWidget(sum);
  bar->addWidget(detail);
  bar->addWidget(busyLabel());
  bar->addStretch();
  // Row 2 holds only memLabel. The recharge and gift labels share row 3.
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
    // Only the item count is compared. When the list grew, it is rebuilt and the earlier text is
    // put back with setCurrentText, so a year the user chose or typed survives the rebuild.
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
  // The info box is shown here when parsing fails, so both callers can simply return on an empty
  // result.
  const std::optional<int> year = stats::ParseYearText(yearCbx->currentText(), today().year());
  if (!year) ui::ShowInfoBox(QStringLiteral("年份必须为4位数字"));
  return year;
}

void TniantongjiPage::niantongjiBtnClick() {
  const std::optional<int> year = chosenYear();
  if (!year) return;
  // The year is captured by value, so the lambda does not refer to a local of this method.
  runFigures(
      QStringLiteral("summary"), [y = *year](stats::DayReader& days) { return stats::YearFigures(days, y); },
      [this](const stats::YearSummary& y) { showSummary(y); });
}

void TniantongjiPage::showSummary(const stats::YearSummary& y) {
  // A year without sales shows 0.00%, not the rate of the year viewed before.
  const stats::YearTexts t = stats::YearSummaryTexts(y);
  ytotal->setText(t.total);
  ygainTotal->setText(t.profit);
  saletimesLbl->setText(t.orders);
  lirunlvLbl->setText(t.rate);
  memLabel->setText(t.members);
  chongzhiLbl->setText(t.recharge);
  zengsongLbl->setText(t.gifts);
}

void TniantongjiPage::bsSkinButton9Click() {
  const std::optional<int> year = chosenYear();
  if (!year) return;
  runFigures(
      QStringLiteral("report"),
      [y = *year](stats::DayReader& days) {
        // The year data and the setting row are both read through the same DayReader, the setting
        // row through days.conn().
        report::ReportData data = YearReportBinding(stats::YearReportData(days, y), y);
        data.add(SettingDataset(days.conn()));
        return data;
      },
      [this](const report::ReportData& data) { ShowReport(dm_, main_, kYearReport, data); });
}

// The factory that builds the page from the context's TDM and PageHost.
QWidget* CreateNiantongjiPage(PageContext& ctx, QWidget* parent) {
  return new TniantongjiPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
