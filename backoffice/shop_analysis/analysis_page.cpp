/*
 * Builds the 业绩分析 page: one tab per sub-page, each with an exclusive group of buttons. Each button
 * runs one analysis through StatsJobs under the single "chart" command. A choice copies its inputs
 * (dates, trimmed barcode, today) on the window's thread and reads the figures on the job
 * connection. Its reply then draws a chart with ShowBars or ShowLine, or refills the slow-movers
 * model. Changing tab clicks the first button of the new sub-page, and pageShown goes through that
 * same path.
 */
#include "backoffice/shop_analysis/analysis_page.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/stats_jobs.h"
#include "backoffice/shared/stats_rows_model.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/shop_analysis/analysis_columns.h"
#include "backoffice/shop_analysis/vip_services_window.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace an = analysis;

namespace {

// Animations are off and the legend starts hidden; ShowBars shows the legend again only when it
// draws more than one series.
QChartView* MakeChart(const char* objectName, QWidget* parent) {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->hide();
  QFont f = chart->titleFont();
  f.setPointSize(12);
  f.setBold(true);
  chart->setTitleFont(f);
  auto* view = new QChartView(chart, parent);
  view->setObjectName(QLatin1String(objectName));
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

// A category axis drops a repeated name, which would shift every later
// label; two goods of one name get their own (invisibly different) label.
QStringList DistinctLabels(const an::Points& points) {
  // Labels are kept in point order, so label i names point i.
  QStringList out;
  for (const an::ChartPoint& p : points) {
    QString l = p.label;
    while (out.contains(l)) l += QChar(0x200B);
    out << l;
  }
  return out;
}

void SetAxes(QChart* chart, QAbstractSeries* series, const QStringList& labels, const QString& leftTitle,
             double low, double high) {
  auto* x = new QBarCategoryAxis(chart);
  x->append(labels);
  // With more than 12 categories the labels are slanted so that they still fit under their bars.
  if (labels.size() > 12) x->setLabelsAngle(-60);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis(chart);
  y->setTitleText(leftTitle);
  // The range always takes in zero, so bars grow from the axis line and negative values still show
  // below it.
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  // low equals high only when every value is zero; the top is then set to 1 so the axis has a
  // range to draw.
  if (low == high) high = 1;
  y->setRange(low, high);
  // Rounds the ends outward to tidy tick values, so the bounds may end up wider than low..high.
  y->applyNiceNumbers();
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
}

}  // namespace

// Empties a chart but keeps its view and chart objects, so the same view can be redrawn on every
// click.
void ClearChart(QChartView* view, const QString& title) {
  QChart* chart = view->chart();
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
    // removeAxis only detaches the axis and hands it back, while removeAllSeries deletes the
    // series; so the axes are deleted here.
    chart->removeAxis(a);
    delete a;
  }
  chart->setTitle(title);
  chart->legend()->hide();
}

void ShowBars(QChartView* view, const QString& title, const QString& leftTitle,
              const std::vector<ChartSeries>& series) {
  // Even an empty call clears the old chart and sets the title, so a result with no series leaves
  // a titled, empty chart.
  ClearChart(view, title);
  if (series.empty()) return;
  QChart* chart = view->chart();
  auto* bars = new QBarSeries;
  double low = 0, high = 0;
  for (const ChartSeries& s : series) {
    auto* set = new QBarSet(s.title);
    // One bar set per series. low and high track values across all sets, so every series shares a
    // single value axis.
    for (const an::ChartPoint& p : s.points) {
      set->append(p.value);
      low = std::min(low, p.value);
      high = std::max(high, p.value);
    }
    bars->append(set);
  }
  chart->addSeries(bars);
  // Category labels come from the first series only; the points of later series are placed against
  // them by position.
  SetAxes(chart, bars, DistinctLabels(series.front().points), leftTitle, low, high);
  if (series.size() > 1) chart->legend()->show();
}

void ShowLine(QChartView* view, const QString& title, const an::Points& points) {
  ClearChart(view, title);
  QChart* chart = view->chart();
  auto* line = new QLineSeries;
  double low = 0, high = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // The x value is the point's index, which puts point i over category label i of
    // DistinctLabels.
    line->append(static_cast<double>(i), points[i].value);
    low = std::min(low, points[i].value);
    high = std::max(high, points[i].value);
  }
  chart->addSeries(line);
  SetAxes(chart, line, DistinctLabels(points), QString(), low, high);
}

TzengzhiAnalysisPage::TzengzhiAnalysisPage(TDM& dm, QWidget* parent) : PageBase(parent), dm_(dm) {
  // made_ and WekNow are fixed when the page is built; runWeeks counts its weeks back from made_,
  // even if the window stays open across days.
  made_ = today();
  WekNow = an::WeekId(made_);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl2");
  busy_ = new QLabel(QStringLiteral("正在统计，请稍候…"), this);
  busy_->setObjectName("statsBusyLbl");
  busy_->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  busy_->hide();
  // The jobs share the back office's kept job connection and are given the busy label.
  jobs_ = new StatsJobs(dm_.jobConnection(), this, busy_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(busy_, 0, Qt::AlignRight);
  v->addWidget(tabs_);

  lianghuaFrom = MakeDateBox("lianghuaFrom", this);
  lianghuaTo = MakeDateBox("lianghuaTo", this);
  auto barcodeBox = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(QStringLiteral("商品条码（可选）"));
    e->setMaximumWidth(180);
    return e;
  };
  tongbiBarcode = barcodeBox("tongbiBarcode");
  rihuanbiBarcode = barcodeBox("rihuanbiBarcode");
  zhouhuanbiBarcode = barcodeBox("zhouhuanbiBarcode");
  yuehuanbiBarcode = barcodeBox("yuehuanbiBarcode");
  auto labelled = [this](const QString& caption, std::vector<QWidget*> widgets) {
    auto* w = new QWidget(this);
    w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(caption, w));
    for (QWidget* x : widgets) h->addWidget(x);
    return w;
  };

  lianghuaChart = MakeChart("lianghuaChart", this);
  shijianChart = MakeChart("shijianChart", this);
  tongbiChart = MakeChart("tongbiChart", this);
  rihuanbiChart = MakeChart("rihuanbiChart", this);
  zhouhuanbiChart = MakeChart("zhouhuanbiChart", this);
  yuehuanbiChart = MakeChart("yuehuanbiChart", this);
  lirunChart = MakeChart("lirunChart", this);
  slowModel_ = new StatsRows<an::SlowCol>(an::SlowColumns(), this);
  zhixiaoGrid =
      MakeGrid("zhixiaoGrid", static_cast<QAbstractItemModel*>(slowModel_), an::SlowColumns(), this);

  const QString barcodeCaption = QStringLiteral("商品条码：");
  // Sub-pages must be added in the order of the SubPage enum: groups_ and the tab indices follow
  // this order, and runDefault compares the index with Lianghua.
  addSubPage(
      "lianghuaSheet", "量化分析", lianghuaChart,
      {{"销售量分析", [this] { runQuantity(true); }}, {"销售金额分析", [this] { runQuantity(false); }}},
      labelled(QStringLiteral("日期："), {lianghuaFrom, new QLabel(QStringLiteral("至"), this), lianghuaTo}));
  addSubPage("shijianSheet", "时间段分析", shijianChart, {{"分析", [this] { runHours(); }}});
  addSubPage("tongbiSheet", "同比分析", tongbiChart, {{"分析", [this] { runYearOnYear(); }}},
             labelled(barcodeCaption, {tongbiBarcode}));
  addSubPage("rihuanbiSheet", "日环比分析", rihuanbiChart,
             {{"7天环比", [this] { runDays(7); }}, {"30天环比", [this] { runDays(30); }}},
             labelled(barcodeCaption, {rihuanbiBarcode}));
  addSubPage("zhouhuanbiSheet", "周环比分析", zhouhuanbiChart,
             {{"4周环比", [this] { runWeeks(4); }}, {"12周环比", [this] { runWeeks(12); }}},
             labelled(barcodeCaption, {zhouhuanbiBarcode}));
  addSubPage("yuehuanbiSheet", "月环比分析", yuehuanbiChart,
             {{"3个月环比", [this] { runMonths(3); }},
              {"6个月环比", [this] { runMonths(6); }},
              {"12个月环比", [this] { runMonths(12); }}},
             labelled(barcodeCaption, {yuehuanbiBarcode}));
  addSubPage("zhixiaoSheet", "滞销分析", zhixiaoGrid,
             {{"一月内", [this] { runSlow(30); }},
              {"一季度内", [this] { runSlow(90); }},
              {"半年内", [this] { runSlow(180); }},
              {"本年内", [this] { runSlow(0); }}});
  addSubPage("lirunSheet", "利润分析", lirunChart,
             {{"本周", [this] { runProfit(0); }}, {"本月", [this] { runProfit(1); }}, {"本年", [this] {
                                                                                         runProfit(2);
                                                                                       }}});

  // Every tab change, whether by the user or by pageShown, runs the first choice of the newly
  // current sub-page.
  ui::ConnectGuarded(tabs_, &QTabWidget::currentChanged, this, [this](int i) { runDefault(i); });
}

QWidget* TzengzhiAnalysisPage::addSubPage(const char* objectName, const char* tab, QWidget* body,
                                          std::vector<Choice> choices, QWidget* extra) {
  // The page and everything laid on it belong to tabs_, so they are destroyed with it.
  auto* page = new QWidget(tabs_);
  page->setObjectName(QLatin1String(objectName));
  auto* bar = new QHBoxLayout;
  if (extra) bar->addWidget(extra);
  auto* group = new QButtonGroup(page);
  group->setExclusive(true);
  // Button names come from the object name without "Sheet": "lianghuaSheet" gives lianghuaBtn1 and
  // lianghuaBtn2.
  const QString prefix =
      QString::fromLatin1(objectName).remove(QStringLiteral("Sheet")) + QStringLiteral("Btn");
  for (size_t i = 0; i < choices.size(); ++i) {
    auto* b = MakeButton(prefix + QString::number(i + 1), QString::fromUtf8(choices[i].caption), page);
    b->setCheckable(true);
    // The button id is the choice index, so button(0) in runDefault is always the first choice.
    group->addButton(b, static_cast<int>(i));
    bar->addWidget(b);
    // The run function is copied into the slot, so the choices vector can go once this returns.
    ui::ConnectGuarded(b, &QPushButton::clicked, this, [run = choices[i].run] { run(); });
  }
  bar->addStretch();
  auto* v = new QVBoxLayout(page);
  v->addLayout(bar);
  // body was created with this page as parent; it is moved under the sub-page so it lays out
  // inside the tab.
  body->setParent(page);
  v->addWidget(body, 1);
  tabs_->addTab(page, QString::fromUtf8(tab));
  // Index i of groups_ is tab i; runDefault depends on this.
  groups_.push_back(group);
  return page;
}

void TzengzhiAnalysisPage::pageShown() {
  // setCurrentIndex emits currentChanged, which runs runDefault. When tab 0 is already current no
  // signal comes, so it is run directly, and the choice runs exactly once either way.
  if (tabs_->currentIndex() != 0)
    tabs_->setCurrentIndex(0);  // runs the first choice
  else
    runDefault(0);
}

void TzengzhiAnalysisPage::runDefault(int subPage) {
  // Out-of-range indices are ignored; currentChanged gives -1 when the widget has no tabs.
  if (subPage < 0 || subPage >= static_cast<int>(groups_.size())) return;
  if (subPage == Lianghua) {
    const QDate t = today();
    // 量化分析 always starts on the month so far: on the 17th it reads from the 1st of the month to
    // the 17th, replacing any dates the user set.
    lianghuaFrom->setDate(QDate(t.year(), t.month(), 1));
    lianghuaTo->setDate(t);
  }
  // click() checks the button in the exclusive group and emits clicked, which runs the choice as a
  // user click would.
  groups_[static_cast<size_t>(subPage)]->button(0)->click();
}

QDate TzengzhiAnalysisPage::today() const { return dm_.clock().nowLocal().date(); }

namespace {

// Every choice of every sub-page is one command: a click while a chart is
// read takes the place of whatever click still waits, so the sub-page the
// user looks at is the one read next.
const QString kChartJob = QStringLiteral("chart");

// A chart limited to one goods: its points, or nothing when no goods row has
// the barcode (looked up in the job, off the window's thread).
template <typename Points, typename Read>
std::optional<Points> ForBarcode(db::Connection& c, const QString& code, Read read) {
  // An empty barcode means the whole shop. A barcode with no goods row gives nullopt, and that
  // reaches the reply as a refusal instead of an empty chart.
  if (!code.isEmpty() && !an::GoodsExists(c, code)) return std::nullopt;
  return read(c);
}

}  // namespace

void TzengzhiAnalysisPage::refuseBarcode(QLineEdit* box, QChartView* chart) {
  // The old chart is cleared but keeps its title, so the sub-page does not go on showing figures
  // for an earlier barcode.
  ClearChart(chart, chart->chart()->title());
  ui::ShowInfoBox(QStringLiteral("未找到该商品,请重新输入!"));
  box->clear();
}

bool TzengzhiAnalysisPage::working() const { return jobs_->working(); }

void TzengzhiAnalysisPage::runQuantity(bool quantity) {
  const QDate from = lianghuaFrom->date(), to = lianghuaTo->date();
  jobs_->run(
      kChartJob,
      [from, to, quantity](db::Connection& c) {
        // Totals of goods between the two dates, by quantity or by amount, cut down by
        // TopNineAndOthers before drawing.
        return an::TopNineAndOthers(an::GoodsTotals(c, from, to, quantity));
      },
      [this, quantity](const an::Points& points) {
        // NameList is rebuilt from the points as drawn, in bar order.
        NameList.clear();
        for (const an::ChartPoint& p : points) NameList << p.label;
        // A single series with an empty title, so the legend stays hidden.
        ShowBars(lianghuaChart, quantity ? QStringLiteral("销售量分析") : QStringLiteral("销售金额分析"),
                 quantity ? QStringLiteral("销售数量") : QStringLiteral("销售金额"), {{{}, points}});
      });
}

void TzengzhiAnalysisPage::runHours() {
  const QDate t = today();
  jobs_->run(
      kChartJob,
      [t](db::Connection& c) {
        // Hours are summed from 1 January of the current year through today.
        return an::HourPoints(an::TurnoverBy(c, an::Grouping::Hour, QDate(t.year(), 1, 1), t));
      },
      [this](const an::Points& points) { ShowLine(shijianChart, QStringLiteral("时间段分析"), points); });
}

void TzengzhiAnalysisPage::runYearOnYear() {
  const QString code = tongbiBarcode->text().trimmed();
  const QDate t = today();
  jobs_->run(
      kChartJob,
      [t, code](db::Connection& c) {
        return ForBarcode<an::YearOnYear>(c, code, [&](db::Connection& conn) {
          return an::YearOnYearPoints(
              an::TurnoverBy(conn, an::Grouping::Month, QDate(t.year() - 1, 1, 1), t, code), t);
        });
      },
      [this](const std::optional<an::YearOnYear>& y) {
        if (!y) return refuseBarcode(tongbiBarcode, tongbiChart);
        // Last year is the first series and this year the second; with two series the legend is
        // shown.
        ShowBars(tongbiChart, QStringLiteral("同比分析"), QString(),
                 {{y->lastTitle, y->last}, {y->thisTitle, y->current}});
      });
}

void TzengzhiAnalysisPage::runDays(int n) {
  const QString code = rihuanbiBarcode->text().trimmed();
  const QDate t = today();
  jobs_->run(
      kChartJob,
      [t, n, code](db::Connection& c) {
        return ForBarcode<an::Points>(c, code, [&](db::Connection& conn) {
          // The turnover is grouped by day, from the start DaysBack gives for n days up to today;
          // DayPoints then shapes it into n points.
          return an::DayPoints(an::TurnoverBy(conn, an::Grouping::Day, an::DaysBack(t, n), t, code), t, n);
        });
      },
      [this, n](const std::optional<an::Points>& points) {
        if (!points) return refuseBarcode(rihuanbiBarcode, rihuanbiChart);
        ShowBars(rihuanbiChart, QStringLiteral("%1天环比分析").arg(n), QString(), {{{}, *points}});
      });
}

void TzengzhiAnalysisPage::runWeeks(int n) {
  const QString code = zhouhuanbiBarcode->text().trimmed();
  // The weeks end with the week of WekNow.
  const QDate made = made_, t = today();
  jobs_->run(
      kChartJob,
      [made, t, n, code](db::Connection& c) {
        return ForBarcode<an::Points>(c, code, [&](db::Connection& conn) {
          return an::WeekPoints(an::TurnoverBy(conn, an::Grouping::Week, an::WeeksBack(made, n), t, code),
                                made, n);
        });
      },
      [this, n](const std::optional<an::Points>& points) {
        if (!points) return refuseBarcode(zhouhuanbiBarcode, zhouhuanbiChart);
        ShowBars(zhouhuanbiChart, QStringLiteral("%1周环比分析").arg(n), QString(), {{{}, *points}});
      });
}

void TzengzhiAnalysisPage::runMonths(int n) {
  const QString code = yuehuanbiBarcode->text().trimmed();
  const QDate t = today();
  jobs_->run(
      kChartJob,
      [t, n, code](db::Connection& c) {
        return ForBarcode<an::Points>(c, code, [&](db::Connection& conn) {
          return an::MonthPoints(an::TurnoverBy(conn, an::Grouping::Month, an::MonthsBack(t, n), t, code), t,
                                 n);
        });
      },
      [this, n](const std::optional<an::Points>& points) {
        if (!points) return refuseBarcode(yuehuanbiBarcode, yuehuanbiChart);
        ShowBars(yuehuanbiChart, QStringLiteral("%1月环比分析").arg(n), QString(), {{{}, *points}});
      });
}

void TzengzhiAnalysisPage::runSlow(int days) {
  const QDate t = today();
  // 0 means from 1 January of this year; any other value means that many days before today, e.g.
  // 90 reads the last 90 days up to today.
  const QDate from = days > 0 ? t.addDays(-days) : QDate(t.year(), 1, 1);
  jobs_->run(
      kChartJob, [from, t](db::Connection& c) { return an::SlowMovers(c, from, t); },
      [this](const std::vector<an::SlowRow>& slow) {
        std::vector<StatsRowsModel::Row> rows;
        rows.reserve(slow.size());
        // The fields go in SlowCol order: barcode, name, sold, stock.
        for (const an::SlowRow& r : slow) rows.push_back({r.barcode, r.name, r.sold, r.stock});
        slowModel_->setRows(std::move(rows));
      });
}

void TzengzhiAnalysisPage::runProfit(int which) {
  const QDate t = today();
  // 0 starts on the Monday of this week and 1 on the 1st of this month; 2, or any other value,
  // starts on 1 January.
  const QDate from = which == 0   ? an::MondayOf(t)
                     : which == 1 ? QDate(t.year(), t.month(), 1)
                                  : QDate(t.year(), 1, 1);
  jobs_->run(
      kChartJob, [from, t](db::Connection& c) { return an::TopProfit(c, from, t); },
      [this](const std::vector<an::GoodsValue>& top) {
        an::Points points;
        NameList.clear();
        for (const an::GoodsValue& g : top) {
          // Each goods name becomes both a bar label and an entry of NameList, in the order
          // TopProfit returned them.
          points.push_back({g.name, g.value});
          NameList << g.name;
        }
        ShowBars(lirunChart, QStringLiteral("销售利润前十名分析"), QString(), {{{}, points}});
      });
}

QWidget* CreateAnalysisPage(ZengzhiContext& ctx, QWidget* parent) {
  // The page works from ctx.dm alone; the rest of the context is not used here.
  return new TzengzhiAnalysisPage(ctx.dm, parent);
}

}  // namespace shop::bo
