// The shop analysis window: its start pages, the charts of the analysis
// sub-pages and the health check's steps, driven by their buttons.
#include "backoffice/shop_analysis/vip_services_window.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "backoffice/main_window/main_form.h"
#include "backoffice/shop_analysis/analysis_page.h"
#include "backoffice/shop_analysis/health_check_page.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/held_read_slots.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

using bo::Tzengzhifrm;

// The first horizontal axis is taken as a bar category axis. A chart without an axis gives an
// empty list.
QStringList Categories(QChartView* v) {
  const auto axes = v->chart()->axes(Qt::Horizontal);
  if (axes.isEmpty()) return {};
  return static_cast<QBarCategoryAxis*>(axes.front())->categories();
}

// Gives the bar sets of the first series, or none when the chart has no series or its first series
// is not bars, such as the hours' line.
std::vector<QBarSet*> Sets(QChartView* v) {
  if (v->chart()->series().isEmpty()) return {};
  auto* bars = qobject_cast<QBarSeries*>(v->chart()->series().front());
  if (!bars) return {};
  const auto sets = bars->barSets();
  return {sets.begin(), sets.end()};
}

// Gives the values of one bar set in order, or an empty list when the set index is out of range.
std::vector<double> Values(QChartView* v, int set = 0) {
  std::vector<double> out;
  const auto sets = Sets(v);
  if (static_cast<size_t>(set) >= sets.size()) return out;
  for (int i = 0; i < sets[static_cast<size_t>(set)]->count(); ++i)
    out.push_back(sets[static_cast<size_t>(set)]->at(i));
  return out;
}

class ZengzhiTest : public BoTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    auto& c = shop.conn();
    // Twelve goods sold this month: goods i sold i units at 1.00 each.
    for (int i = 1; i <= 12; ++i) {
      const std::string code = "G" + std::to_string(i);
      const int64_t id = AddGoods(
          c, {.barcode = code, .name = "货" + std::to_string(i), .price = 1, .costprice = 0.5, .amount = 3});
      AddOrder(c, {.orderId = "6010" + std::to_string(10 + i) + "0000",
                   .date = "2026-01-0" + std::to_string(i % 7 + 1) + " 09:00:00",
                   .lines = {{id, code, double(i), double(i)}}});
    }
    // Last year: December's last week and a January day.
    tea = AddGoods(c, {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 6, .amount = 5});
    AddOrder(c, {.orderId = "51229100000", .date = "2025-12-29 10:00:00", .lines = {{tea, "T1", 2, 20}}});
    AddOrder(c, {.orderId = "50115100000", .date = "2025-01-15 23:59:59", .lines = {{tea, "T1", 1, 10}}});
  }
  void TearDown() override {
    // The window goes before the base teardown, so it never outlives the data module it was built
    // on.
    w.reset();
    BoTest::TearDown();
  }

  // startPage is set before show, so the window opens on that page. settle then waits for any
  // analysis read the opening started.
  Tzengzhifrm& window(int startPage, bo::ZengzhiOptions o = {}) {
    bo::TDM& d = openDm();
    w = std::make_unique<Tzengzhifrm>(d, std::move(o));
    w->setProperty("startPage", startPage);
    w->show();
    settle();
    return *w;
  }
  // The analysis works its choices out off the window's thread: wait for them.
  void settle() {
    auto* page = w->findChild<bo::TzengzhiAnalysisPage*>(QStringLiteral("yejiSheet"));
    if (page) {
      EXPECT_TRUE(WaitFor([page] { return !page->working(); })) << "the analysis never ended";
    }
  }
  template <typename T>
  T* find(const char* name) {
    T* t = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  void click(const char* name) {
    // Every click waits for the analysis to settle, so a chart is complete before it is checked.
    find<QPushButton>(name)->click();
    settle();
  }
  bo::TzengzhiAnalysisPage* analysis() { return find<bo::TzengzhiAnalysisPage>("yejiSheet"); }

  // Today is fixed at 2026-01-07 18:00, so this month, this week, this year and the last 30 days
  // are the same on every run.
  FixedClock clock{QDateTime(QDate(2026, 1, 7), QTime(18, 0))};  // a Wednesday
  std::unique_ptr<Tzengzhifrm> w;
  int64_t tea = 0;
};

// The window title stays VIP服务 whichever page the property opens.
TEST_F(ZengzhiTest, StartPageProperty) {
  struct Case {
    const char* name;
    int startPage;
    const char* page;
  } cases[] = {{"VIP服务", 0, "vipSheet"}, {"业绩分析", 2, "yejiSheet"}, {"店铺体检", 3, "tijianSheet"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window(c.startPage);
    EXPECT_EQ(w->windowTitle(), "VIP服务");
    EXPECT_EQ(w->currentPage()->objectName(), c.page);
    w.reset();
  }
}

// runDialog shows the dialog instead of running it, so the test can read its title and page.
// openZengzhi passes the title and page 3.
TEST_F(ZengzhiTest, TheRibbonOpensTheWindowOnItsPage) {
  bo::TDM& d = openDm();
  d.state().IsLoggedIn = true;
  d.state().IsFullAdmin = true;
  bo::MainFormOptions o;
  o.versionText = "3.8";
  QString shown, title;
  o.runDialog = [&](QDialog& dlg) {
    dlg.show();
    title = dlg.windowTitle();
    if (auto* z = qobject_cast<Tzengzhifrm*>(&dlg)) shown = z->currentPage()->objectName();
  };
  bo::TmainForm main(d, o);
  main.openZengzhi(QStringLiteral("店铺体检"), 3);
  EXPECT_EQ(shown, "tijianSheet");
  EXPECT_EQ(title, "店铺体检");
}

// The quantity sub-page opens on the first of the month with the quantity button checked. Goods 3,
// 2 and 1 fall into 其他: 1 + 2 + 3 = 6.
TEST_F(ZengzhiTest, QuantityShowsNineGoodsAndTheRest) {
  window(2);
  EXPECT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), 0);
  EXPECT_EQ(find<QDateEdit>("lianghuaFrom")->date(), QDate(2026, 1, 1));
  EXPECT_TRUE(find<QPushButton>("lianghuaBtn1")->isChecked());
  auto* chart = find<QChartView>("lianghuaChart");
  EXPECT_EQ(chart->chart()->title(), "销售量分析");
  const QStringList cats = Categories(chart);
  ASSERT_EQ(cats.size(), 10);
  EXPECT_EQ(cats.front(), "货12");
  EXPECT_EQ(cats.back(), "其他");
  EXPECT_EQ(analysis()->nameList(), cats);
  EXPECT_EQ(Values(chart).back(), 1 + 2 + 3);
  // The two buttons are exclusive, so checking the amount button unchecks the quantity one and
  // retitles the chart.
  click("lianghuaBtn2");
  EXPECT_EQ(chart->chart()->title(), "销售金额分析");
  EXPECT_TRUE(find<QPushButton>("lianghuaBtn2")->isChecked());
  EXPECT_FALSE(find<QPushButton>("lianghuaBtn1")->isChecked());
}

TEST_F(ZengzhiTest, DaysWeeksMonthsAndHours) {
  window(2);
  auto* tabs = find<QTabWidget>("PageControl2");
  // 2026-01-07 is in week 2 of 2026: 2026 x 100 + 2.
  EXPECT_EQ(analysis()->wekNow(), 202602);

  // Changing the tab starts reading that sub-page, and settle waits for it.
  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Rihuanbi);

  settle();
  auto* days = find<QChartView>("rihuanbiChart");
  EXPECT_EQ(days->chart()->title(), "7天环比分析");
  // The second button widens the default 7 days to 30 days ending today.
  click("rihuanbiBtn2");
  EXPECT_EQ(days->chart()->title(), "30天环比分析");
  ASSERT_EQ(Categories(days).size(), 30);
  EXPECT_EQ(Categories(days).back(), "01-07");

  // January's four weeks reach back into December.
  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Zhouhuanbi);
  settle();
  // The week of 12-29 holds the tea's 20 plus 01-01 to 01-04, that is 7 + 1 + 8 + 2 + 9 + 3 + 10,
  // making 60. This week, 01-05 to 01-07, holds 4 + 11 + 5 + 12 + 6 = 38.
  auto* weeks = find<QChartView>("zhouhuanbiChart");
  EXPECT_EQ(Categories(weeks), QStringList({"第51周", "第52周", "第53周", "第02周"}));
  // 2025-12-29's tea and January's first four days; then this week.
  EXPECT_EQ(Values(weeks), std::vector<double>({0, 0, 20 + 7 + 1 + 8 + 2 + 9 + 3 + 10, 4 + 11 + 5 + 12 + 6}));

  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Yuehuanbi);

  settle();
  auto* months = find<QChartView>("yuehuanbiChart");
  EXPECT_EQ(Categories(months), QStringList({"十一月", "十二月", "一月"}));
  // December holds only the tea's 20 of 2025-12-29.
  EXPECT_EQ(Values(months)[1], 20);

  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Shijian);

  settle();
  auto* hours = find<QChartView>("shijianChart");
  auto* line = qobject_cast<QLineSeries*>(hours->chart()->series().front());
  ASSERT_TRUE(line);
  ASSERT_EQ(line->count(), 24);
  EXPECT_EQ(line->at(9).y(), 78);  // every sale of this year at 09:00
  EXPECT_EQ(line->at(23).y(), 0);  // last year's 23:59:59 is not this year's

  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Tongbi);

  settle();
  // January of last year is the tea's 10 of 2025-01-15, and January of this year is the goods' 78.
  auto* yoy = find<QChartView>("tongbiChart");
  const auto sets = Sets(yoy);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]->label(), "2025营业额");
  EXPECT_EQ(sets[0]->at(0), 10);
  EXPECT_EQ(sets[1]->at(0), 78);
  EXPECT_EQ(Categories(yoy), QStringList({"一月份"}));
}

TEST_F(ZengzhiTest, BarcodeBoxLimitsOrRefuses) {
  window(2);
  find<QTabWidget>("PageControl2")->setCurrentIndex(bo::TzengzhiAnalysisPage::Yuehuanbi);
  settle();
  auto* box = find<QLineEdit>("yuehuanbiBarcode");
  auto* months = find<QChartView>("yuehuanbiChart");
  // The padded barcode is trimmed and limits the months to the tea: 0 in November, 20 in December
  // and 0 in January.
  box->setText(" T1 ");
  click("yuehuanbiBtn1");
  EXPECT_EQ(Values(months), std::vector<double>({0, 20, 0}));
  // An unknown barcode shows the prompt, empties the box and leaves the chart with no series.
  box->setText("X9");
  click("yuehuanbiBtn2");
  EXPECT_EQ(prompter.lastText(), "未找到该商品,请重新输入!");
  EXPECT_EQ(box->text(), "");
  EXPECT_TRUE(months->chart()->series().isEmpty());
}

TEST_F(ZengzhiTest, SlowMoversAndProfit) {
  window(2);
  auto* tabs = find<QTabWidget>("PageControl2");
  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Zhixiao);
  settle();
  auto* grid = find<ui::DataGrid>("zhixiaoGrid");
  // Twelve goods plus the tea make 13 rows.
  ASSERT_EQ(grid->model()->rowCount(), 13);
  // The last 30 days, fewest first: the tea sold 2 in December.
  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "G1");
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "G2");
  EXPECT_EQ(grid->model()->index(2, 0).data().toString(), "T1");
  EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "库存数量");
  EXPECT_EQ(grid->footerText(0), "合计:");
  // The sold column's footer is 78 + 2 = 80, and the stock column has no footer.
  EXPECT_EQ(grid->footerText(2), "80");
  EXPECT_EQ(grid->footerText(3), "");
  click("zhixiaoBtn4");  // this year: the tea sold nothing
  EXPECT_TRUE(find<QPushButton>("zhixiaoBtn4")->isChecked());
  ASSERT_EQ(grid->model()->rowCount(), 13);
  // This year the tea sold nothing, so it moves to the top and the sold footer drops to 78.
  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "T1");
  EXPECT_EQ(grid->footerText(2), "78");

  tabs->setCurrentIndex(bo::TzengzhiAnalysisPage::Lirun);

  settle();
  auto* chart = find<QChartView>("lirunChart");
  EXPECT_EQ(chart->chart()->title(), "销售利润前十名分析");
  // From Monday the 5th to Wednesday the 7th, goods 4, 11, 5, 12 and 6 were sold.
  EXPECT_EQ(Categories(chart).size(), 5);  // this week: Monday 5th to Wednesday 7th
  // The third button covers all twelve goods, so nine are shown and the rest go to 其他, which makes
  // 10 bars.
  click("lirunBtn3");
  ASSERT_EQ(Categories(chart).size(), 10);
  EXPECT_EQ(Categories(chart).front(), "货12");
  EXPECT_EQ(Values(chart).front(), 6);  // 12 - 0.5 x 12
  EXPECT_EQ(analysis()->nameList(), Categories(chart));
}

TEST_F(ZengzhiTest, HealthCheckStepsPausesAndViews) {
  std::vector<int> pauses;
  bool disabledMeanwhile = true;
  int optimised = 0;
  bo::ZengzhiOptions o;
  // Records each pause's length and whether start stayed disabled through every one. Returning 0
  // lets each step go on at once.
  o.pause = [&](int ms) {
    pauses.push_back(ms);
    disabledMeanwhile = disabledMeanwhile && !w->findChild<QPushButton*>("startBtn")->isEnabled();
    return 0;
  };
  o.optimise = [&](QWidget&) { ++optimised; };
  // A 101 MB backup file is over the threshold, so optimising is offered.
  QDir(shop.dir()).mkdir("数据库备份");
  QFile f(shop.file("数据库备份/a.nBAK"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(101LL * 1048576));  // sparse
  f.close();
  // This member joined this month, which shows in newMemberLbl only after the check has run.
  shop.conn().exec("INSERT INTO member (card_id, name, fromdate) VALUES ('8001', '张三', '2026-01-02')");

  window(3, o);
  // Before a check runs, the labels show zeros and optimising stays off.
  EXPECT_EQ(find<QLabel>("dayLbl")->text(), "已营业0天");
  EXPECT_EQ(find<QLabel>("newMemberLbl")->text(), "本月新增会员0位，累计消费0.00。");
  EXPECT_FALSE(find<QPushButton>("optimizeBtn")->isEnabled());
  click("startBtn");
  auto* page = find<bo::TzengzhiHealthPage>("tijianSheet");
  ASSERT_TRUE(WaitFor([&] { return !page->running(); }, 60000));
  // Seven pauses with these lengths, in this order.
  EXPECT_EQ(pauses, std::vector<int>({400, 300, 200, 300, 200, 150, 100}));
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(find<QPushButton>("startBtn")->isEnabled());
  EXPECT_EQ(find<QProgressBar>("checkProgress")->value(), 100);
  // Seven days in January plus 2025-12-29 and 2025-01-15 make 9 days, and the first of them is
  // 2025-01-15.
  EXPECT_EQ(find<QLabel>("dayLbl")->text(), "已营业9天");
  EXPECT_EQ(find<QLabel>("fromDateLbl")->text(), "营业日期从2025-01-15开始");
  EXPECT_EQ(find<QLabel>("goodsLbl")->text(), "商品数量13种。");
  EXPECT_EQ(find<QLabel>("goods10Lbl")->text(), "其中，13种销量低于10：");
  EXPECT_EQ(find<QLabel>("memberLbl")->text(), "会员总数1。");
  EXPECT_EQ(find<QLabel>("member100Lbl")->text(), "其中，1位消费金额低于100：");
  EXPECT_EQ(find<QLabel>("newMemberLbl")->text(), "本月新增会员1位,累计消费0.00。");
  // 78 this year plus the tea's 20 and 10 make 108.
  EXPECT_EQ(find<QLabel>("totalLbl")->text(), "累计销售额108.00。");
  EXPECT_EQ(find<QGroupBox>("salePanel")->title(), "销售（含办卡、充值）");
  // January of last year to January: 13 months.
  EXPECT_EQ(find<QLabel>("monthAvgLbl")->text(), "月均销售额8.31。");
  EXPECT_EQ(find<QLabel>("profitRateLbl")->text(), "整体利润率100.00%。");
  EXPECT_EQ(find<QLabel>("backupLbl")->text(), "备份文件夹大小101.00M。");
  EXPECT_TRUE(find<QLabel>("dbLbl")->text().startsWith("数据库"))
      << find<QLabel>("dbLbl")->text().toStdString();
  ASSERT_TRUE(find<QPushButton>("optimizeBtn")->isEnabled());
  click("optimizeBtn");
  EXPECT_EQ(optimised, 1);

  auto* grid = find<ui::DataGrid>("checkGrid");
  // The view lists are read off the window's thread, so the grid's rows are waited for.
  click("goods10ViewBtn");
  EXPECT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 13; })) << grid->model()->rowCount();
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "销量");
  click("member1000ViewBtn");
  ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 1; })) << grid->model()->rowCount();
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "会员卡号");
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "￥0.00");
}

TEST_F(ZengzhiTest, HealthCheckRunsOffTheTimer) {
  bo::ZengzhiOptions o;
  // A pause of 1 keeps the check running across timer ticks, so right after the click it is still
  // running and start is disabled.
  o.pause = [](int) { return 1; };
  window(3, o);
  click("startBtn");
  auto* page = find<bo::TzengzhiHealthPage>("tijianSheet");
  EXPECT_TRUE(page->running());
  EXPECT_FALSE(find<QPushButton>("startBtn")->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return find<QProgressBar>("checkProgress")->value() >= 10; }));
  EXPECT_TRUE(WaitFor([&] { return !page->running(); }, 60000));
  EXPECT_EQ(find<QProgressBar>("checkProgress")->value(), 100);
  EXPECT_TRUE(find<QPushButton>("startBtn")->isEnabled());
}

TEST_F(ZengzhiTest, HealthCheckShowsEachStepOnceItsPartIsRead) {
  // Pauses that never end hold the check after the steps without one.
  bo::ZengzhiOptions o;
  o.pause = [](int) { return 600000; };
  window(3, o);
  auto* page = find<bo::TzengzhiHealthPage>("tijianSheet");
  click("startBtn");
  ASSERT_TRUE(WaitFor([&] { return find<QLabel>("goodsLbl")->text() == "商品数量13种。"; }));
  EXPECT_EQ(find<QLabel>("dayLbl")->text(), "已营业9天");
  EXPECT_EQ(find<QProgressBar>("checkProgress")->value(), 10);
  EXPECT_TRUE(page->running());
  EXPECT_TRUE(find<QPushButton>("stopBtn")->isEnabled());
  // Stop ends the check at once and flips the buttons back. Parts that were never read keep their
  // zero labels.
  click("stopBtn");
  EXPECT_FALSE(page->running());
  EXPECT_TRUE(find<QPushButton>("startBtn")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("stopBtn")->isEnabled());
  EXPECT_EQ(find<QLabel>("memberLbl")->text(), "会员总数0。");
}

// Another program holds the file, so the check's reading waits: the window
// meanwhile.
class HealthCheckWhileHeld : public ZengzhiTest {
 protected:
  // Holds the read slots of the database's log index, so that the check's reads wait until letGo.
  void hold() {
    held = std::make_unique<HeldReadSlots>(db::LogIndexPathFor(shop.dbPath()));
    ASSERT_TRUE(held->held());
  }
  void letGo() { held.reset(); }
  // The hold is let go before the window is reset, so reads still waiting on it can finish.
  void TearDown() override {
    letGo();
    ZengzhiTest::TearDown();
  }
  std::unique_ptr<HeldReadSlots> held;
};

// 业绩分析 while another program's write holds the file: the chart being
// read waits, the window does not.
class AnalysisWhileHeld : public HealthCheckWhileHeld {
 protected:
  // Clicks the tab with the mouse, going through the tab bar as a user would.
  void clickTab(int index) {
    QTabBar* bar = find<QTabWidget>("PageControl2")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  // The window goes on with its timers meanwhile.
  void expectLive() {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  }
};

// The amount read waits on the hold, yet the tab changes at once. Once the hold is let go, the
// waiting amount chart and then the hours chart are both drawn, and no message box appears.
TEST_F(AnalysisWhileHeld, AClickOnAnotherSubPageRunsThatPageNext) {
  window(2);
  hold();
  find<QPushButton>("lianghuaBtn2")->click();
  expectLive();
  EXPECT_TRUE(analysis()->working());
  clickTab(bo::TzengzhiAnalysisPage::Shijian);
  EXPECT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), bo::TzengzhiAnalysisPage::Shijian);
  letGo();
  settle();
  EXPECT_EQ(find<QChartView>("lianghuaChart")->chart()->title(), "销售金额分析");
  auto* hours = find<QChartView>("shijianChart");
  ASSERT_EQ(hours->chart()->series().size(), 1);
  EXPECT_EQ(qobject_cast<QLineSeries*>(hours->chart()->series().front())->count(), 24);
  EXPECT_TRUE(prompter.boxes().empty());
}

// While a read waits, only the sub-page on show when it ends is read next. Hours, passed on the
// way, stay empty until shown again.
TEST_F(AnalysisWhileHeld, OfSeveralClicksTheSubPageOnShowIsReadNext) {
  window(2);
  hold();
  find<QPushButton>("lianghuaBtn2")->click();
  clickTab(bo::TzengzhiAnalysisPage::Shijian);
  clickTab(bo::TzengzhiAnalysisPage::Tongbi);
  letGo();
  settle();
  // The sub-page passed on the way was not read for nothing.
  EXPECT_TRUE(find<QChartView>("shijianChart")->chart()->series().isEmpty());
  EXPECT_EQ(Sets(find<QChartView>("tongbiChart")).size(), 2u);
  // Shown again, it is read.
  clickTab(bo::TzengzhiAnalysisPage::Shijian);
  settle();
  EXPECT_EQ(find<QChartView>("shijianChart")->chart()->series().size(), 1);
}

// The barcode lookup waits on the hold off the window's thread, so no prompt appears until the
// hold is let go.
TEST_F(AnalysisWhileHeld, AnUnknownBarcodeIsFoundOutOffTheWindowsThread) {
  window(2);
  find<QTabWidget>("PageControl2")->setCurrentIndex(bo::TzengzhiAnalysisPage::Yuehuanbi);
  settle();
  auto* box = find<QLineEdit>("yuehuanbiBarcode");
  box->setText("X9");
  hold();
  find<QPushButton>("yuehuanbiBtn2")->click();
  expectLive();
  EXPECT_TRUE(prompter.boxes().empty());
  letGo();
  settle();
  EXPECT_EQ(prompter.lastText(), "未找到该商品,请重新输入!");
  EXPECT_EQ(box->text(), "");
  EXPECT_TRUE(find<QChartView>("yuehuanbiChart")->chart()->series().isEmpty());
}

// The check waits on the hold while the window's timers still tick and progress stays at 0. A
// second click does not start a second check, and once the hold is let go the figures land.
TEST_F(HealthCheckWhileHeld, TheWindowKeepsItsEventsAndTheResultLandsInIt) {
  bo::ZengzhiOptions o;
  o.pause = [](int) { return 0; };
  window(3, o);
  auto* page = find<bo::TzengzhiHealthPage>("tijianSheet");
  hold();
  click("startBtn");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_TRUE(page->running());
  EXPECT_EQ(find<QProgressBar>("checkProgress")->value(), 0);
  // A second click waits for the first.
  click("startBtn");
  letGo();
  ASSERT_TRUE(WaitFor([&] { return !page->running(); }, 60000));
  EXPECT_EQ(find<QLabel>("dayLbl")->text(), "已营业9天");
  EXPECT_EQ(find<QLabel>("totalLbl")->text(), "累计销售额108.00。");
}

// 查看 totals every member's orders before its first row: the list is read
// on the pool while the window goes on, and lands in the grid.
TEST_F(HealthCheckWhileHeld, AViewListIsReadOffTheWindowsThread) {
  // One member with no orders gives the view list one row, with spending of ￥0.00.
  shop.conn().exec("INSERT INTO member (card_id, name, fromdate) VALUES ('8001', '张三', '2026-01-02')");
  window(3);
  auto* grid = find<ui::DataGrid>("checkGrid");
  hold();
  click("member1000ViewBtn");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  // The grid stays empty while the list waits on the hold.
  EXPECT_EQ(grid->model()->rowCount(), 0);
  letGo();
  ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 1; })) << grid->model()->rowCount();
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "会员卡号");
  EXPECT_TRUE(prompter.boxes().empty());
}

// A check stopped while its read waits must not show that read once it ends: the labels and the
// progress keep their starting values.
TEST_F(HealthCheckWhileHeld, AStoppedCheckShowsNothingMore) {
  window(3);
  hold();
  click("startBtn");
  click("stopBtn");
  EXPECT_TRUE(find<QPushButton>("startBtn")->isEnabled());
  letGo();
  // The pool's tasks must end and their queued events must be handled before the labels are
  // checked.
  WaitForTasks(20000);
  QCoreApplication::processEvents();
  EXPECT_EQ(find<QLabel>("dayLbl")->text(), "已营业0天");
  EXPECT_EQ(find<QProgressBar>("checkProgress")->value(), 0);
}

// The window is destroyed while its check waits on the hold. Once the hold is let go, the pool's
// tasks must still end. The test passes if nothing breaks when their results arrive.
TEST_F(HealthCheckWhileHeld, ClosingTheWindowMidCheckDropsTheResult) {
  window(3);
  hold();
  click("startBtn");
  w.reset();
  letGo();
  EXPECT_TRUE(WaitForTasks(20000));
  QCoreApplication::processEvents();
  SUCCEED();
}

}  // namespace
}  // namespace shop::test
