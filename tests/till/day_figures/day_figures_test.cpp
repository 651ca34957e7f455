// The day's figures: which orders a day takes, exact sums, the summary file,
// the SMS texts and the push.
#include "cashier/day_figures/day_figures.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "cashier/day_figures/day_figures_dialog.h"
#include "cashier/receipt/print_line.h"
#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/golden_orders.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

namespace {

// Orders in these tests sit on this day and one second on either side of it.
const QDate kStatsDay(2026, 3, 2);
// Turns a decimal into Money so sums compare exactly.
Money DayYuan(double v) { return Money::FromDouble(v); }

class DayStatsTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return shop.conn(); }
  // The line's amount becomes the quantity sold and its subtotal the order total, so the two can
  // be set apart to test the quantity sum.
  void order(const char* id, const char* date, double total, const char* seller = "收银员",
             double quantity = 1) {
    shop::test::AddOrder(conn(), {.orderId = id,
                                  .date = date,
                                  .seller = seller,
                                  .lines = {{.barcode = "x", .amount = quantity, .subtotal = total}}});
  }
  // The window over this shop, printing on the line to "POS58".
  DayStatsContext printing(PrintLine& line) {
    // The context keeps a pointer to this fixture's connection, so it must not outlive the
    // fixture. No shop id is set and the online flag is left untouched unless a test sets them.
    DayStatsContext ctx;
    ctx.conn = &conn();
    ctx.appPath = shop.dir();
    ctx.printLine = &line;
    ctx.printerName = "POS58";
    return ctx;
  }
  shop::test::TempShop shop;
};

}  // namespace

TEST_F(DayStatsTest, ADayTakesItsOwnOrdersWithAndWithoutTime) {
  struct Row {
    const char* date;
    bool counted;
  };
  const Row rows[] = {{"2026-03-01 23:59:59", false},
                      {"2026-03-02 00:00:00", true},
                      {"2026-03-02", true},
                      {"2026-03-02 23:59:59", true},
                      {"2026-03-03 00:00:00", false}};
  // Orders are numbered 1 to 5 in row order, so the counted ones are 2, 3 and 4.
  int n = 0;
  for (const Row& r : rows) order(std::to_string(++n).c_str(), r.date, 1);
  // An empty cashier means all cashiers.
  const DayStats s = QueryDayStats(conn(), {kStatsDay, {}});
  EXPECT_EQ(s.figures.orders, 3);
  ASSERT_EQ(s.orders.size(), 3u);
  // The day's list starts with order 2, the one at midnight.
  EXPECT_EQ(s.orders[0].order_id, "2");
  EXPECT_EQ(s.figures.total_money, DayYuan(3));
}

TEST_F(DayStatsTest, SumsAreExactAndFollowTheCashierFilter) {
  // Three sales of 0.1 quantity and 0.1 money test that sums come out exact.
  order("1", "2026-03-02 09:00:00", 0.1, "甲", 0.1);
  order("2", "2026-03-02 09:10:00", 0.1, "甲", 0.1);
  order("3", "2026-03-02 09:20:00", 0.1, "甲", 0.1);
  order("4", "2026-03-02 10:00:00", -5, "乙", -1);  // a return
  shop::test::AddRecharge(conn(), "5", "2026-03-02 11:00:00", "8001", 50, 0, "乙");
  // With both cash and yinlian cleared, order 1's 0.1 falls to the card column.
  conn().exec("UPDATE orderlist SET cash = NULL, yinlian = NULL WHERE order_id = '1'");
  const DayStats all = QueryDayStats(conn(), {kStatsDay, {}});
  EXPECT_EQ(all.figures.orders, 5);
  // 0.3 − 5 + 50 = 45.3: the return subtracts and the recharge adds.
  EXPECT_EQ(all.figures.total_money, DayYuan(45.3));
  EXPECT_EQ(all.figures.kafu, DayYuan(0.1));         // order 1 paid by nothing else
  // 0.3 from the three sales, −1 for the return and +1 for the recharge line.
  EXPECT_DOUBLE_EQ(all.figures.quantity, -0.7 + 1);  // the recharge line counts one
  const DayStats one = QueryDayStats(conn(), {kStatsDay, "甲"});
  EXPECT_EQ(one.figures.orders, 3);
  // Filtering on one cashier leaves only its three orders and their 0.3.
  EXPECT_EQ(one.figures.total_money, DayYuan(0.3));
  // NumberText prints the quantity sum as 0.3, with no float tail.
  EXPECT_EQ(ToQString(NumberText(one.figures.quantity)), "0.3");
  // The day holds one return order.
  EXPECT_EQ(DayReturnCount(conn(), kStatsDay), 1);
}

TEST_F(DayStatsTest, TheDayQueriesUseTheDateIndex) {
  // Same shape as the day's query under a cashier filter: both date bounds and the seller.
  auto st = conn().prepare(
      "EXPLAIN QUERY PLAN SELECT count(*) FROM orderlist o WHERE o.order_date >= ?1 AND "
      "o.order_date < ?2 AND o.seller = ?3");
  std::string plan;
  while (st.step()) plan += st.text(3) + "\n";
  // The plan must name orderlist_date_ix, showing the day range is read through that index.
  EXPECT_NE(plan.find("orderlist_date_ix"), std::string::npos) << plan;
}

// The golden shop's two days: every order counts at the till, bookings too,
// and every line once although two orders share a number.
TEST_F(DayStatsTest, TheGoldenDaysCountEachOrderAndLineOnce) {
  // The golden orders include two that share a number, and each must count once with its own
  // lines.
  shop::test::AddGoldenOrders(conn());
  const DayStats d16 = QueryDayStats(conn(), {shop::test::kGoldenSharedDay, {}});
  // Four orders, 50 in all, every yuan in cash.
  EXPECT_EQ(d16.figures.orders, 4);
  EXPECT_EQ(d16.figures.total_money, DayYuan(50));
  EXPECT_EQ(d16.figures.cash, DayYuan(50));
  EXPECT_DOUBLE_EQ(d16.figures.quantity, 5);
  // Grouped by goods: T1 with 4 pieces for 40, then the card fee bk for 10.
  ASSERT_EQ(d16.goods.size(), 2u);
  EXPECT_EQ(d16.goods[0].bcode, "T1");
  EXPECT_DOUBLE_EQ(d16.goods[0].shuliang, 4);
  EXPECT_EQ(d16.goods[0].jine, DayYuan(40));
  EXPECT_EQ(d16.goods[1].bcode, "bk");
  EXPECT_EQ(d16.goods[1].name, "办卡");
  EXPECT_EQ(d16.goods[1].jine, DayYuan(10));
  ASSERT_EQ(d16.orders.size(), 4u);
  // The first and last orders of the listed four are pinned by their numbers.
  EXPECT_EQ(d16.orders[0].order_id, "61216100000");
  EXPECT_EQ(d16.orders[3].order_id, "61216110000");

  // A cashier's figures: the card fee of 管理员's second belongs to nobody.
  const DayStats admin = QueryDayStats(conn(), {shop::test::kGoldenSharedDay, "管理员"});
  // The two cashiers give 1 + 2 orders and 10 + 30 = 40 of the day's 50. The 10 left over is that
  // card fee.
  EXPECT_EQ(admin.figures.orders, 1);
  EXPECT_EQ(admin.figures.total_money, DayYuan(10));
  EXPECT_DOUBLE_EQ(admin.figures.quantity, 1);
  const DayStats cashier = QueryDayStats(conn(), {shop::test::kGoldenSharedDay, "收银员"});
  EXPECT_EQ(cashier.figures.orders, 2);
  EXPECT_EQ(cashier.figures.total_money, DayYuan(30));
  EXPECT_DOUBLE_EQ(cashier.figures.quantity, 3);

  // One number, two cashiers: each sees its own sale's lines in 销售数量 and the goods grid.
  const DayStats p = QueryDayStats(conn(), {shop::test::kGoldenTwoCashiersDay, "收银员"});
  // Under 收银员 the shared number shows only its own sale: 1 order, 20, and T1 alone in the grid.
  EXPECT_EQ(p.figures.orders, 1);
  EXPECT_EQ(p.figures.total_money, DayYuan(20));
  EXPECT_DOUBLE_EQ(p.figures.quantity, 2);
  ASSERT_EQ(p.goods.size(), 1u);
  EXPECT_EQ(p.goods[0].bcode, "T1");
  EXPECT_EQ(p.goods[0].jine, DayYuan(20));
  const DayStats q = QueryDayStats(conn(), {shop::test::kGoldenTwoCashiersDay, "管理员"});
  EXPECT_EQ(q.figures.total_money, DayYuan(50));
  EXPECT_DOUBLE_EQ(q.figures.quantity, 2);
  ASSERT_EQ(q.goods.size(), 2u);
  EXPECT_EQ(q.goods[0].bcode, "N1");
  EXPECT_EQ(q.goods[1].bcode, "S1");
  EXPECT_EQ(q.goods[1].jine, DayYuan(30));

  // 215 = 175 in cash + 20 by yinlian + 20 by card.
  const DayStats d17 = QueryDayStats(conn(), {shop::test::kGoldenKindsDay, {}});
  EXPECT_EQ(d17.figures.orders, 7);
  EXPECT_EQ(d17.figures.total_money, DayYuan(215));
  EXPECT_EQ(d17.figures.cash, DayYuan(175));
  EXPECT_EQ(d17.figures.yinlian, DayYuan(20));
  EXPECT_EQ(d17.figures.kafu, DayYuan(20));
  EXPECT_DOUBLE_EQ(d17.figures.quantity, 10);
  // Grouped by the goods row's barcode, name and class, no goods row first.
  ASSERT_EQ(d17.goods.size(), 6u);
  // Lines with no goods row group under an empty barcode and come first; the others follow in the
  // order checked here.
  EXPECT_EQ(d17.goods[0].bcode, "");
  EXPECT_DOUBLE_EQ(d17.goods[0].shuliang, 2);
  EXPECT_EQ(d17.goods[1].bcode, "N1");
  EXPECT_EQ(d17.goods[1].jine, DayYuan(60));
  EXPECT_EQ(d17.goods[2].bcode, "S1");
  EXPECT_EQ(d17.goods[3].bcode, "T1");
  EXPECT_EQ(d17.goods[3].jine, DayYuan(10));
  EXPECT_EQ(d17.goods[4].bcode, "bk");
  EXPECT_EQ(d17.goods[5].bcode, "cz");
  // The recharge line cz carries 100 of the day.
  EXPECT_EQ(d17.goods[5].jine, DayYuan(100));
  EXPECT_EQ(DayReturnCount(conn(), shop::test::kGoldenKindsDay), 1);
}

TEST(DaySummary, TheFileIsGbkWithTheInitialiseCommandFirst) {
  // Fields left unset stay zero and print as ￥0.00, as the card line below shows.
  DayFigures f;
  f.orders = 2;
  f.quantity = 3;
  f.total_money = DayYuan(12.5);
  f.cash = DayYuan(10);
  f.yinlian = DayYuan(2.5);
  const std::string bytes =
      DaySummaryBytes(f, kStatsDay, QStringLiteral("所有收银员"), QDateTime(kStatsDay, QTime(18, 5, 9)));
  // The bytes are read back from GBK before comparing, so a wrong encoding fails the test.
  const std::string text = GbkToUtf8(bytes);
  // Every line ends in \r\n and money prints with ￥ and two decimals. The trailing blank lines are
  // part of the expected bytes.
  const std::string expected =
      "\x1B@\r\n            日小结\r\n--------------------------------\r\n打印日期:2026-03-02\r\n"
      "打印时间:18:05:09\r\n收银员:所有收银员\r\n--------------------------------\r\n本日销售单数：2\r\n"
      "销售商品数量：3\r\n  本日销售额：￥12.50\r\n    收来现金：￥10.00\r\n    银联支付：￥2.50\r\n"
      "  充值卡支付：￥0.00\r\n\r\n\r\n签字：\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(text, expected);
  // The SMS text gives the date as month and day with the time, and money with two decimals.
  EXPECT_EQ(DaySmsText(f, kStatsDay, QDateTime(kStatsDay, QTime(18, 5))),
            QStringLiteral("日统计通知:累计销售单数:2,卖出商品数量:3销售额:￥12.50(03月02日18:05)"));
  // The same values joined by |&| serve as a template's parameters.
  EXPECT_EQ(DaySmsParams(f, kStatsDay, QDateTime(kStatsDay, QTime(18, 5))),
            QStringLiteral("2|&|3|&|￥12.50|&|(03月02日18:05)"));
}

TEST(DayPush, OnlyASuccessTrueReplyCounts) {
  struct Row {
    const char* reply;
    bool accepted;
  };
  // Both the string "true" and the boolean true are accepted. A bare true, "false", an empty reply
  // and HTML are not.
  const Row rows[] = {{R"({"success":"true"})", true},
                      {R"({"success":true})", true},
                      {R"({"success":"false"})", false},
                      {"", false},
                      {"true", false},
                      {"<html>", false}};
  for (const Row& r : rows) EXPECT_EQ(DayPushAccepted(r.reply), r.accepted) << r.reply;
  DayFigures f;
  f.orders = 1;
  f.total_money = DayYuan(0.3);
  // Every value is sent as a string: sale 0.3, unset figures "0", and back the return count 2.
  const ApiJson body = DayPushBody("S1", "店", f, "收银员", 2);
  EXPECT_EQ(body.dump(),
            R"({"shopid":"S1","shopname":"店","sale":"0.3","number":"1","amount":"0","cash":"0",)"
            R"("bank":"0","card":"0","seller":"收银员","back":"2"})");
}

TEST_F(DayStatsTest, TheCashierBoxListsTheTillUsersAndThePushFollowsItsSwitch) {
  conn().exec("DELETE FROM seller");
  // The user with admin 2 is left out; admin 0, NULL and 1 are all listed.
  conn().exec("INSERT INTO seller (seller, admin) VALUES ('甲', 0), ('老板', 2), ('乙', NULL), ('店长', 1)");
  EXPECT_EQ(DayCashiers(conn()), QStringList({"甲", "乙", "店长"}));
  // No service row means off, isuse 0 means off, and only −1 switches the push on.
  conn().exec("DELETE FROM services WHERE sername = '微信日结'");
  EXPECT_FALSE(DayPushSwitchedOn(conn()));
  conn().exec("INSERT INTO services (sername, isuse) VALUES ('微信日结', 0)");
  EXPECT_FALSE(DayPushSwitchedOn(conn()));
  conn().exec("UPDATE services SET isuse = -1 WHERE sername = '微信日结'");
  EXPECT_TRUE(DayPushSwitchedOn(conn()));
}

// A printer that does not answer: the window goes on, says so, and prints
// the summary once (the button waits) when the printer comes back.
TEST_F(DayStatsTest, TheSummaryOnAPrinterThatDoesNotAnswerHoldsNothing) {
  shop::test::FixedClock clock(QDateTime(kStatsDay, QTime(18, 0)));
  shop::test::ScriptedPrompter prompter;
  auto printer = std::make_shared<shop::test::FakePrinter>();
  // The fake printer blocks every job until release.
  printer->hang();
  // Releases the hung printer when the test leaves, even after a failed assertion, so the print
  // line's thread can finish.
  const std::unique_ptr<void, std::function<void(void*)>> release(printer.get(),
                                                                  [printer](void*) { printer->release(); });
  // The line waits 100 ms for the printer before the window is told the summary is not printed
  // yet.
  PrintLine line(printer, std::chrono::milliseconds(100));
  order("1", "2026-03-02 09:00:00", 8);
  TtongjiForm f(printing(line));
  auto* print = Part<QPushButton>(f, "sBitBtn1");
  print->click();
  EXPECT_EQ(f.statusText(), "日小结正在打印…");
  // The button stays disabled while the job is out, so no second summary is queued.
  EXPECT_FALSE(print->isEnabled());
  // The status turns to the not-printed text once the wait passes, while the printer still hangs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.statusText() == kDaySummaryNotPrintedYet; }, 5000));
  printer->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_EQ(f.statusText(), "日小结已打印");
  EXPECT_TRUE(print->isEnabled());
  // One copy is printed after the release, and the window thread never called the printer.
  EXPECT_EQ(printer->printedCount(), 1);
  EXPECT_EQ(printer->windowThreadCalls(), 0);
}

TEST_F(DayStatsTest, TheWindowPrintsTheSummaryAndRefusesToPushAnotherDay) {
  shop::test::FixedClock clock(QDateTime(kStatsDay, QTime(18, 0)));
  shop::test::ScriptedPrompter prompter;
  auto printerPtr = std::make_shared<shop::test::FakePrinter>();
  shop::test::FakePrinter& printer = *printerPtr;
  PrintLine line(printerPtr);
  order("1", "2026-03-02 09:00:00", 8);
  DayStatsContext ctx = printing(line);
  ctx.online = true;
  ctx.shopId = "S1";
  TtongjiForm f(ctx);
  // The window reads the day's figures as it is built.
  EXPECT_EQ(f.stats().figures.orders, 1);
  Part<QPushButton>(f, "sBitBtn1")->click();
  // On the print line: the window goes on, the status says when it is out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_EQ(printer.printedCount(), 1);
  EXPECT_EQ(f.statusText(), "日小结已打印");
  // Printing also writes the summary file into the shop folder.
  EXPECT_TRUE(QFile::exists(shop.file(kDaySummaryFile)));

  // The previous day has no orders, and pushing it is refused because only today's figures may be
  // pushed.
  Part<QDateEdit>(f, "ritongjidate")->setDate(kStatsDay.addDays(-1));
  f.queryBtnClick();
  EXPECT_EQ(f.stats().figures.orders, 0);
  Part<QPushButton>(f, "sBitBtn3")->click();
  EXPECT_EQ(prompter.lastText(), kPushTodayOnly);

  // With the printer names cleared, POS58 is unknown: nothing more prints, and the status still
  // says something.
  printer.names.clear();  // no printer of that name
  Part<QPushButton>(f, "sBitBtn1")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_EQ(printer.printedCount(), 1);
  EXPECT_FALSE(f.statusText().isEmpty());
}
