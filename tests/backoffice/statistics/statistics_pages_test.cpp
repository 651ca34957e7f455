// The statistics and expenses pages, each made alone over a fake host and
// driven by its buttons; reports go to a recorded preview.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>

#include "backoffice/main_window/page_registry.h"
#include "backoffice/shared/page_base.h"
#include "backoffice/statistics/stats_pages.h"
#include "common/core/db/kept_connection.h"
#include "common/report/report_template.h"
#include "common/services/finance/expenses.h"
#include "common/services/shop_analysis/usage_report.h"
#include "common/ui/datagrid.h"
#include "common/ui/moneyedit.h"
#include "tests/support/backoffice/fake_page_host.h"
#include "tests/support/backoffice/window_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/held_read_slots.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

class PagesTest : public CardWindowTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    auto& c = shop.conn();
    AddSalesperson(c, "小王");
    tea = AddGoods(
        c, {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 6, .className = "饮料", .amount = 2});
    AddOrder(c, {.orderId = "60310090000",
                 .date = "2026-03-10 09:00:00",
                 .seller = "管理员",
                 .salesId = 1,
                 .totalCost = 12,
                 .lines = {{tea, "T1", 2, 20}}});
    AddOrder(c, {.orderId = "60310100000",
                 .date = "2026-03-10 10:00:00",
                 .seller = "收银员",
                 .totalCost = 60,
                 .lines = {{tea, "T1", 10, 100}}});
    AddOrder(c, {.orderId = "60310110000",
                 .date = "2026-03-10 11:00:00",
                 .seller = "收银员",
                 .totalCost = -6,
                 .lines = {{tea, "T1", -1, -10}}});
    AddCardFee(c, "60310120000", "2026-03-10 12:00:00", 10);
    for (const char* stem : {"dayReport", "monthReport", "topReport", "yearReport", "alarmReport"})
      QFile::copy(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/%1.xrpt").arg(stem),
                  shop.file(QStringLiteral("%1.xrpt").arg(stem)));
  }

  // The page of that name alone, made over the fake host and brought up as
  // its ribbon button would.
  QWidget* show(const char* name) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = "管理员";
    d.state().IsFullAdmin = true;
    const bo::PageFactory make = bo::FindPageFactory(QLatin1String(name));
    EXPECT_TRUE(make) << name;
    if (!make) return nullptr;
    bo::PageContext ctx{d, host};
    pages.emplace_back(make(ctx, nullptr));
    QWidget* page = pages.back().get();
    page->setObjectName(QLatin1String(name));
    if (auto* p = qobject_cast<bo::PageBase*>(page)) p->pageActivated();
    settle(page);
    return page;
  }
  template <typename T>
  T* find(QWidget* page, const char* name) {
    T* t = page->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  // Clicks and waits for the command's job (statistics run off the window's thread).
  void click(QWidget* page, const char* name) {
    find<QPushButton>(page, name)->click();
    settle(page);
  }
  static void settle(QWidget* page) {
    EXPECT_TRUE(WaitFor([page] { return !page->property("statsBusy").toBool(); })) << "the job never ended";
  }
  static QString cellText(ui::DataGrid* g, int row, int column) {
    return g->model()->index(row, column).data(Qt::DisplayRole).toString();
  }

  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(18, 0))};
  FakePageHost host;
  std::vector<std::unique_ptr<QWidget>> pages;
  int64_t tea = 0;

  void TearDown() override {
    pages.clear();
    CardWindowTest::TearDown();
  }
};

TEST_F(PagesTest, DayPageListsTheDayWithoutBookingsAndFiltersByUser) {
  QWidget* page = show("ritongjisheet");
  auto* grid = find<ui::DataGrid>(page, "ritongjiGrid");
  EXPECT_EQ(find<QDateEdit>(page, "ritongjidate")->date(), QDate(2026, 3, 10));
  EXPECT_EQ(find<QComboBox>(page, "sellerCbx")->itemText(0), "所有收银员");
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(cellText(grid, 0, 2), "小王");
  EXPECT_EQ(grid->footerText(0), "合计:");
  EXPECT_EQ(grid->footerText(4), "￥110.00");  // 20 + 100 - 10
  EXPECT_EQ(grid->footerText(5), "￥44.00");
  find<QComboBox>(page, "sellerCbx")->setCurrentText("收银员");
  click(page, "ritongjBtn");
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(grid->footerText(4), "￥90.00");
}

TEST_F(PagesTest, DayReportPreviewsWithTheBuiltInTemplateWhenTheFolderHasNone) {
  QWidget* page = show("ritongjisheet");
  click(page, "ritongjiBtn");
  EXPECT_EQ(host.dialogs, QStringList({"dayReportPreview"}));
  EXPECT_TRUE(prompter.boxes().empty());
  QFile::remove(shop.file("dayReport.xrpt"));
  click(page, "ritongjiBtn");
  EXPECT_EQ(host.dialogs, QStringList({"dayReportPreview", "dayReportPreview"}));
  EXPECT_TRUE(prompter.boxes().empty());
  // A broken template: the file and its line.
  shop.writeFile("dayReport.xrpt", "<report>\n<band type=\"title\" height=\"5\">\n</report>\n");
  click(page, "ritongjiBtn");
  EXPECT_TRUE(prompter.lastText().contains("dayReport.xrpt")) << prompter.lastText().toStdString();
  EXPECT_TRUE(prompter.lastText().contains("第 3 行")) << prompter.lastText().toStdString();
  EXPECT_EQ(host.dialogs.size(), 2);
  EXPECT_EQ(find<ui::DataGrid>(page, "ritongjiGrid")->model()->rowCount(), 3);  // page unchanged
}

TEST_F(PagesTest, MonthPageBothGridsAndReports) {
  QWidget* page = show("yuetongjiSheet");
  page->resize(1200, 700);
  EXPECT_EQ(find<QDateEdit>(page, "yue_from")->date(), QDate(2026, 3, 1));
  EXPECT_EQ(find<QDateEdit>(page, "yue_to")->date(), QDate(2026, 3, 31));
  auto* days = find<ui::DataGrid>(page, "yuetongjigrid");
  auto* classes = find<ui::DataGrid>(page, "leibiegrid");
  EXPECT_EQ(days->footerText(1), "￥110.00");
  EXPECT_EQ(classes->footerText(2), "￥120.00");  // the card fee counts as unclassified
  EXPECT_EQ(classes->footerText(1), "12");
  // The two groups side by side on different bases: the one with the card fee says so.
  EXPECT_EQ(find<QGroupBox>(page, "dayGroup")->title(), "按日期统计");
  EXPECT_EQ(find<QGroupBox>(page, "classGroup")->title(), "按类别统计（含办卡、充值）");
  EXPECT_EQ(cellText(classes, 1, 0), "未分类");
  QResizeEvent resized(QSize(1000, 600), page->size());
  QCoreApplication::sendEvent(page, &resized);
  EXPECT_EQ(find<QGroupBox>(page, "dayGroup")->maximumWidth(), 488);
  click(page, "bsSkinButton6");
  click(page, "bsSkinButton7");
  EXPECT_EQ(host.dialogs, QStringList({"monthReportPreview", "topReportPreview"}));
  // "from" after "to": empty lists and zero footers.
  find<QDateEdit>(page, "yue_from")->setDate(QDate(2026, 4, 1));
  click(page, "yuetongjiBtn");
  EXPECT_EQ(days->model()->rowCount(), 0);
  EXPECT_EQ(days->footerText(1), "￥0.00");
}

TEST_F(PagesTest, YearPageFiguresBadYearAndEmptyYear) {
  QWidget* page = show("niantongjiSheet");
  // Every figure on one base, the card fee of 10.00 in each, and each says so.
  EXPECT_EQ(find<QLabel>(page, "ytotal")->text(), "年销售额（含办卡、充值）: ￥120.00");
  EXPECT_EQ(find<QLabel>(page, "ygainTotal")->text(), "年毛利润（含办卡、充值）: ￥54.00");
  EXPECT_EQ(find<QLabel>(page, "saletimesLbl")->text(), "销售单数（含办卡、充值）: 4");
  // 年毛利润 / 年销售额 of the page: 54 / 120.
  EXPECT_EQ(find<QLabel>(page, "lirunlvLbl")->text(), "年利润率（含办卡、充值）: 45.00%");
  auto* year = find<QComboBox>(page, "yearCbx");
  EXPECT_EQ(year->itemText(year->count() - 1), "2026");  // up to this year
  year->setCurrentText("20x8");
  click(page, "niantongjiBtn");
  EXPECT_EQ(prompter.lastText(), "年份必须为4位数字");
  year->setCurrentText("2019");
  click(page, "niantongjiBtn");
  EXPECT_EQ(find<QLabel>(page, "ytotal")->text(), "年销售额（含办卡、充值）: ￥0.00");
  EXPECT_EQ(find<QLabel>(page, "lirunlvLbl")->text(), "年利润率（含办卡、充值）: 0.00%");
  click(page, "bsSkinButton9");
  EXPECT_EQ(host.dialogs, QStringList({"yearReportPreview"}));
}

TEST_F(PagesTest, StockAndCommissionPages) {
  QWidget* stock = show("kucunSheet");
  auto* grid = find<ui::DataGrid>(stock, "kucunGrid");
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(cellText(grid, 0, 5), "40.00%");
  click(stock, "bsSkinButton8");
  EXPECT_EQ(host.dialogs, QStringList({"alarmReportPreview"}));
  QWidget* tc = show("tichengsheet");
  auto* tcGrid = find<ui::DataGrid>(tc, "tcGrid");
  EXPECT_EQ(find<QDateEdit>(tc, "tcFromDate")->date(), QDate(2026, 3, 1));
  ASSERT_EQ(tcGrid->model()->rowCount(), 1);
  EXPECT_EQ(tcGrid->footerText(3), "￥110.00");
  EXPECT_EQ(tcGrid->footerText(2), "11");
}

// A statistics command runs off the window's thread: while its job waits
// for the file (another program holds every read of it), the window keeps
// processing events, shows that it is working, and a second click waits for
// the first; the result then lands in the page.
TEST_F(PagesTest, AJobKeepsTheWindowLiveAndASecondClickWaits) {
  QWidget* page = show("yuetongjiSheet");
  auto* days = find<ui::DataGrid>(page, "yuetongjigrid");
  EXPECT_EQ(days->footerText(1), "￥110.00");
  auto& conn = shop.conn();
  conn.exec(
      "INSERT INTO orderlist (order_id, total_cost, total_money, seller, sales_id, order_date, cash) "
      "VALUES ('60310130000', 3, 5, '管理员', 0, '2026-03-10 13:00:00', 5)");
  conn.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
      "VALUES ('60310130000', 'T1', 1, 5, ?)",
      tea);
  // A writer never holds a reader in the log; another process's read locks do.
  auto held = std::make_unique<HeldReadSlots>(db::LogIndexPathFor(shop.dbPath()));
  ASSERT_TRUE(held->held());
  auto* query = find<QPushButton>(page, "yuetongjiBtn");
  query->click();
  EXPECT_TRUE(page->property("statsBusy").toBool());
  EXPECT_TRUE(find<QLabel>(page, "statsBusyLbl")->isVisibleTo(page));
  int ticks = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  EXPECT_TRUE(WaitFor([&] { return ticks >= 5; }));
  query->click();  // waits for the first
  EXPECT_TRUE(page->property("statsBusy").toBool());
  EXPECT_EQ(days->footerText(1), "￥110.00");  // the page keeps what it showed
  held.reset();
  settle(page);
  EXPECT_EQ(days->footerText(1), "￥115.00");
  EXPECT_FALSE(find<QLabel>(page, "statsBusyLbl")->isVisibleTo(page));
  EXPECT_TRUE(prompter.boxes().empty());
}

// Counts the statements a connection starts (a trigger's start is not one).
struct StatementCount {
  explicit StatementCount(db::Connection& c) : handle(c.handle()) {
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementCount::OnStatement, this);
  }
  ~StatementCount() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
  static int OnStatement(unsigned, void* self, void*, void* sql) {
    const char* text = static_cast<const char*>(sql);
    if (!text || std::strncmp(text, "--", 2) != 0) ++static_cast<StatementCount*>(self)->count;
    return 0;
  }
  sqlite3* handle;
  std::atomic<int> count{0};
};

// 取消 beside the wait: the page is as it was at once, the job's read
// stops (no statement of the count runs after it), nothing it read is shown,
// and the job's connection stays kept for the next click.
TEST_F(PagesTest, ACancelledCountStopsItsReadAndLeavesThePageAsItWas) {
  QWidget* page = show("yuetongjiSheet");
  auto* days = find<ui::DataGrid>(page, "yuetongjigrid");
  ASSERT_EQ(days->footerText(1), "￥110.00");
  // The jobs' kept connection, its statements counted from here on.
  std::unique_ptr<StatementCount> counted;
  {
    db::KeptConnection::Lease lease = dm->jobConnection()->take();
    counted = std::make_unique<StatementCount>(*lease);
  }
  const int opened = dm->jobConnection()->opened();
  click(page, "yuetongjiBtn");
  const int whole = counted->count.exchange(0);
  ASSERT_GT(whole, 3) << "the statements of one count";

  AddOrder(shop.conn(), {.orderId = "60310130000",
                         .date = "2026-03-10 13:00:00",
                         .seller = "管理员",
                         .totalCost = 3,
                         .lines = {{tea, "T1", 1, 5}}});
  auto held = std::make_unique<HeldReadSlots>(db::LogIndexPathFor(shop.dbPath()));
  ASSERT_TRUE(held->held());
  find<QPushButton>(page, "yuetongjiBtn")->click();
  ASSERT_TRUE(page->property("statsBusy").toBool());
  auto* cancel = find<QPushButton>(page, "statsCancelBtn");
  EXPECT_TRUE(cancel->isVisibleTo(page));
  // The job is in its first read, waiting for the file.
  ASSERT_TRUE(WaitFor([&] { return counted->count.load() >= 1; }));
  const int startedBeforeCancel = counted->count.load();
  cancel->click();
  EXPECT_FALSE(page->property("statsBusy").toBool());
  EXPECT_FALSE(find<QWidget>(page, "statsBusyBox")->isVisibleTo(page));
  EXPECT_EQ(days->footerText(1), "￥110.00");
  held.reset();
  EXPECT_TRUE(WaitForTasks(10000));
  QCoreApplication::processEvents();
  // At most the end of the read transaction ran after the cancel.
  EXPECT_LE(counted->count.load() - startedBeforeCancel, 1) << "of " << whole << " statements";
  EXPECT_EQ(days->footerText(1), "￥110.00");
  EXPECT_TRUE(prompter.boxes().empty());
  EXPECT_TRUE(dm->jobConnection()->keeping());
  // The next click counts on the same connection, the new order with it.
  click(page, "yuetongjiBtn");
  EXPECT_EQ(days->footerText(1), "￥115.00");
  EXPECT_EQ(dm->jobConnection()->opened(), opened);
  EXPECT_TRUE(dm->jobConnection()->keeping());
  counted.reset();
}

// A report asked for on one page, whose figures come after the user went to
// another: its preview does not open over that page, but when the user comes
// back to the page that asked.
TEST_F(PagesTest, ALateReportOpensOnlyOnThePageThatAskedForIt) {
  QWidget* page = show("yuetongjiSheet");
  host.currentPage = QStringLiteral("yuetongjiSheet");
  auto held = std::make_unique<HeldReadSlots>(db::LogIndexPathFor(shop.dbPath()));
  ASSERT_TRUE(held->held());
  find<QPushButton>(page, "bsSkinButton7")->click();  // 月销售排行报表
  ASSERT_TRUE(page->property("statsBusy").toBool());
  host.currentPage = QStringLiteral("ritongjisheet");  // the user went to the day page
  page->hide();
  held.reset();
  settle(page);
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.dialogs.isEmpty()) << host.dialogs.join(',').toStdString();
  // Back on the month page: the preview opens there.
  host.currentPage = QStringLiteral("yuetongjiSheet");
  page->show();
  EXPECT_TRUE(WaitFor([&] { return !host.dialogs.isEmpty(); }));
  EXPECT_EQ(host.dialogs, QStringList({"topReportPreview"}));
  page->hide();
  // Shown again, nothing more opens.
  page->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(host.dialogs.size(), 1);
}

// Each page's result goes to that page; a window closed mid-job drops its
// result without a crash or a box.
TEST_F(PagesTest, AResultLandsInThePageThatAskedAndAClosedWindowDropsIt) {
  QWidget* mine = show("tichengsheet");
  // A second page of its own, as another window would hold.
  bo::PageContext ctx{*dm, host};
  std::unique_ptr<QWidget> other(bo::CreateTichengPage(ctx, nullptr));
  QWidget* theirs = other.get();
  static_cast<bo::PageBase*>(theirs)->pageActivated();
  settle(theirs);
  find<QDateEdit>(theirs, "tcFromDate")->setDate(QDate(2026, 4, 1));
  find<QDateEdit>(theirs, "tcEndDate")->setDate(QDate(2026, 4, 30));
  auto& held = shop.conn();
  held.execScript("BEGIN EXCLUSIVE");
  find<QPushButton>(theirs, "tcQuery")->click();
  find<QPushButton>(mine, "tcQuery")->click();
  held.execScript("COMMIT");
  settle(mine);
  settle(theirs);
  EXPECT_EQ(find<ui::DataGrid>(mine, "tcGrid")->footerText(3), "￥110.00");
  EXPECT_EQ(find<ui::DataGrid>(theirs, "tcGrid")->model()->rowCount(), 0);

  held.execScript("BEGIN EXCLUSIVE");
  find<QPushButton>(theirs, "tcQuery")->click();
  EXPECT_TRUE(theirs->property("statsBusy").toBool());
  other.reset();  // closed while its job waits
  held.execScript("COMMIT");
  EXPECT_TRUE(WaitForTasks(10000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompter.boxes().empty());
  EXPECT_EQ(find<ui::DataGrid>(mine, "tcGrid")->footerText(3), "￥110.00");
}

// A job that fails shows the mapped message and leaves the page as it was.
TEST_F(PagesTest, AFailedJobSaysSoInOurWordsAndKeepsThePage) {
  QWidget* page = show("ritongjisheet");
  auto* grid = find<ui::DataGrid>(page, "ritongjiGrid");
  ASSERT_EQ(grid->model()->rowCount(), 3);
  shop.conn().execScript("ALTER TABLE orderlist RENAME TO orderlist_gone");
  click(page, "ritongjBtn");
  ASSERT_FALSE(prompter.boxes().empty());
  EXPECT_FALSE(prompter.lastText().contains("no such table")) << prompter.lastText().toStdString();
  EXPECT_EQ(grid->model()->rowCount(), 3);
  shop.conn().execScript("ALTER TABLE orderlist_gone RENAME TO orderlist");
}

TEST_F(PagesTest, ExpensesAddEditDeleteThroughTheDialog) {
  QWidget* page = show("financesheet");
  auto* grid = find<ui::DataGrid>(page, "financeGrid");
  EXPECT_EQ(grid->footerText(3), "￥0.00");
  // Add: a purpose of 21 characters is refused, then saved with 20.
  host.onDialog = [this](QDialog& d) {
    d.findChild<QLineEdit*>("nameEdt")->setText(QString(21, QChar(u'房')));
    d.findChild<ui::MoneyEdit*>("moneyEdt")->setText("120.50");
    d.findChild<QPushButton*>("financeAddBtn")->click();
    EXPECT_EQ(prompter.lastText(), "用途字数不能超过20个字符!");
    EXPECT_EQ(d.findChild<QLineEdit*>("userEdt")->text(), "管理员");
    d.findChild<QLineEdit*>("nameEdt")->setText(" " + QString(20, QChar(u'房')) + " ");
    d.findChild<QPushButton*>("financeAddBtn")->click();
    EXPECT_EQ(prompter.lastText(), "保存成功!");
  };
  click(page, "financeAddBtn");
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(grid->footerText(3), "￥120.50");
  EXPECT_EQ(cellText(grid, 0, 0), "2026-03-10");

  // Edit on a later day keeps the date.
  clock.set(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
  grid->selectRowAt(0);
  host.onDialog = [](QDialog& d) {
    EXPECT_EQ(d.findChild<ui::MoneyEdit*>("moneyEdt")->money(), Money::FromDouble(120.5));
    d.findChild<ui::MoneyEdit*>("moneyEdt")->setText("99");
    d.findChild<QPushButton*>("financeAddBtn")->click();
  };
  click(page, "financeEdtBtn");
  EXPECT_EQ(cellText(grid, 0, 0), "2026-03-10");
  EXPECT_EQ(grid->footerText(3), "￥99.00");

  // Esc closes without saving.
  host.onDialog = [](QDialog& d) {
    d.findChild<ui::MoneyEdit*>("moneyEdt")->setText("5");
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  };
  click(page, "financeEdtBtn");
  EXPECT_EQ(grid->footerText(3), "￥99.00");

  // 删除 answered No keeps it; Yes deletes it.
  grid->selectRowAt(0);
  prompter.answer(false);
  click(page, "financeDelBtn");
  EXPECT_EQ(prompter.lastText(), "确定删除该条数据吗？");
  EXPECT_EQ(grid->model()->rowCount(), 1);
  prompter.answer(true);
  click(page, "financeDelBtn");
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_EQ(grid->footerText(3), "￥0.00");
}

TEST_F(PagesTest, UsageReportOnceAtTimer4OnlineWithAShopId) {
  FakeWebApi api;
  useFake(api);
  api.setReply(bo::kUsageReportPath, {"{\"success\":\"true\"}"});
  bo::TmainForm& form = mainForm(true, "S9");
  form.Timer4Timer();
  ASSERT_TRUE(api.waitForRequests(1, std::chrono::seconds(10)));
  WaitForTasks(10000);
  const auto sent = api.requestsTo(bo::kUsageReportPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find("\"order_number\":\"4\""), std::string::npos) << sent[0].body;
  EXPECT_FALSE(form.timer(4)->isActive());
}

TEST_F(PagesTest, NoUsageReportWithoutAShopId) {
  FakeWebApi api;
  useFake(api);
  bo::TmainForm& form = mainForm(true, "");
  form.Timer4Timer();
  WaitForTasks(10000);
  EXPECT_TRUE(api.requestsTo(bo::kUsageReportPath).empty());
}

// The figure of a cell or footer text without its sign, "￥" or "%"; empty
// when the text is no number (names, dates, "合计:").
QString FigureOf(QString t) {
  if (t.startsWith(u'-')) t.remove(0, 1);
  if (t.startsWith(u'￥')) t.remove(0, 1);
  if (t.endsWith(u'%')) t.chop(1);
  static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
  return number.match(t).hasMatch() ? t : QString();
}
int DecimalsOf(const QString& figure) {
  const qsizetype dot = figure.indexOf(u'.');
  return dot < 0 ? 0 : static_cast<int>(figure.size() - dot - 1);
}

// Each column keeps one number format, its footer included: money with two
// decimals throughout ("216.80", never "216.8" beside it), counts in their
// shortest text ("281", never "281.0").
TEST_F(PagesTest, EveryColumnKeepsOneNumberFormatFooterIncluded) {
  auto& c = shop.conn();
  const int64_t rice = AddGoods(
      c,
      {.barcode = "R1", .name = "散米", .price = 4.6, .costprice = 3.1, .className = "粮油", .amount = 7.5});
  AddGoods(c,
           {.barcode = "T2", .name = "散茶", .price = 8, .costprice = 5, .className = "饮料", .amount = 0.5});
  // Halves that add up to whole totals: "13", "10", never "13.0".
  AddOrder(c, {.orderId = "60310130000",
               .date = "2026-03-10 13:00:00",
               .seller = "管理员",
               .totalCost = 4.65,
               .lines = {{rice, "R1", 1.5, 6.9}}});
  AddOrder(c, {.orderId = "60310140000",
               .date = "2026-03-10 14:00:00",
               .seller = "管理员",
               .totalCost = 1.55,
               .lines = {{rice, "R1", 0.5, 2.3}}});
  int columnsSeen = 0;
  for (const char* name :
       {"ritongjisheet", "yuetongjiSheet", "niantongjiSheet", "kucunSheet", "tichengsheet", "financesheet"}) {
    QWidget* page = show(name);
    for (ui::DataGrid* grid : page->findChildren<ui::DataGrid*>()) {
      QAbstractItemModel* m = grid->model();
      if (!m || m->rowCount() == 0) continue;
      for (int col = 0; col < m->columnCount(); ++col) {
        QStringList texts;
        for (int r = 0; r < m->rowCount(); ++r) texts << cellText(grid, r, col);
        texts << grid->footerText(col);
        QStringList figures;
        for (const QString& t : texts)
          if (const QString f = FigureOf(t); !f.isEmpty()) figures << f;
        if (figures.isEmpty()) continue;
        ++columnsSeen;
        const QString where = QStringLiteral("%1 %2 column %3: %4")
                                  .arg(QLatin1String(name), grid->objectName())
                                  .arg(col)
                                  .arg(texts.join(u' '));
        bool money = false;
        for (const QString& f : figures) {
          const int d = DecimalsOf(f);
          // A zero at the end is there only to make up two decimals.
          if (d > 0 && f.endsWith(u'0')) {
            EXPECT_EQ(d, 2) << where.toStdString();
            money = true;
          }
        }
        if (money) {
          for (const QString& f : figures) EXPECT_EQ(DecimalsOf(f), 2) << where.toStdString();
        }
      }
    }
  }
  EXPECT_GE(columnsSeen, 12);
}

}  // namespace
}  // namespace shop::test
