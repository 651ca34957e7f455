// The statistics figures over one shop of orders: sales by two users, a
// return of 50.00, a card fee, a recharge, orders at 23:59:59 and 00:00:00,
// goods with NULL and empty class.
#include "common/services/statistics/statistics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using namespace bo::stats;

// Turns a yuan amount into Money, so each expectation can be written as a plain number such as 150
// or 35.
Money Yuan(double y) { return Money::FromDouble(y); }

// Builds one shop of three goods, a salesperson, five orders on 10 March, 11 March and 1 April,
// and a card fee and a recharge on 10 March. gtest builds a new fixture, and so a new TempShop,
// for each test.
class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = shop.conn();
    AddSalesperson(c, "小王");
    // Tea has 20 in stock at price 10 and cost 6. It is the only goods in a named class, so every
    // tea line lands in 饮料.
    tea = AddGoods(c, {.barcode = "T1",
                       .name = "红茶",
                       .price = 10,
                       .costprice = 6,
                       .className = "饮料",
                       .guige = "500ml",
                       .amount = 20});
    // Nuts have a NULL class. The per-class test expects them in the same 未分类 row as gum's empty
    // class.
    nuts = AddGoods(
        c, {.barcode = "N1", .name = "坚果", .price = 20, .costprice = 12, .nullClass = true, .amount = 5});
    // Gum has no stock. The stock test keeps it out of its list, and the low-stock test expects it
    // first.
    gum = AddGoods(
        c, {.barcode = "G1", .name = "口香糖", .price = 5, .costprice = 2, .className = "", .amount = 0});
    // 2026-03-10: 200.00 of sales by 管理员 and 收银员, a return of 50.00.
    AddOrder(c, {.orderId = "60310090000",
                 .date = "2026-03-10 00:00:00",
                 .seller = "管理员",
                 .cardId = "8001",
                 .salesId = 1,
                 .totalCost = 72,
                 .ticheng = 3,
                 .lines = {{tea, "T1", 3, 30, 1}, {nuts, "N1", 4, 80, 2}}});
    // Worked profits: order 1 is 30 + 80 = 110 less cost 72, giving 38. This order is 45 + 45 = 90
    // less 42, giving 48. The return below is -50 less -30, giving -20. So the day's total is 150,
    // its profit 66, and the cashier's share 90 - 50 = 40.
    AddOrder(c, {.orderId = "60310120000",
                 .date = "2026-03-10 12:00:00",
                 .seller = "收银员",
                 .totalCost = 42,
                 .lines = {{tea, "T1", 5, 45}, {gum, "G1", 9, 45}}});
    // Stamped at the last second of 10 March. It must count on that day, not the next, and it
    // lowers the day's total by 50.
    AddOrder(c, {.orderId = "60310150000",
                 .date = "2026-03-10 23:59:59",
                 .seller = "收银员",
                 .totalCost = -30,
                 .lines = {{tea, "T1", -5, -50}}});
    // The card fee (barcode bk) and the recharge (barcode cz) are bookings. The day list and the
    // top list leave them out, while the per-class figures, sum2 and the year figures count them.
    AddCardFee(c, "60310160000", "2026-03-10 16:00:00", 10);
    // The 100 is read back as chongzhi and as the year's recharge, and the 20 as the year's gifts.
    AddRecharge(c, "60310170000", "2026-03-10 17:00:00", "8001", 100, 20);
    // The next day, one minute after midnight, and one order in April.
    AddOrder(c, {.orderId = "60311000000",
                 .date = "2026-03-11 00:00:00",
                 .seller = "管理员",
                 .totalCost = 6,
                 .lines = {{tea, "T1", 1, 10}}});
    // Falls outside every March range, so only the year figures see this 20 sale and its profit of
    // 8.
    AddOrder(c, {.orderId = "60401100000",
                 .date = "2026-04-01 10:00:00",
                 .seller = "管理员",
                 .totalCost = 12,
                 .lines = {{nuts, "N1", 1, 20}}});
  }

  // Each test gets its own database, so rows added in one test never reach another.
  TempShop shop;
  // Goods ids from AddGoods, used as the goods id of each order line.
  int64_t tea = 0, nuts = 0, gum = 0;
};

const QDate kDay(2026, 3, 10);
const QDate kMarch1(2026, 3, 1), kMarch31(2026, 3, 31);

struct FigureCase {
  const char* name;
  // Reads one figure from the connection, so every case runs against the same fixture data.
  std::function<Money(db::Connection&)> figure;
  double expected;
};

TEST_F(StatisticsTest, EachFigureCountsTheOrdersItShould) {
  // The cashier's figures are 40 in every range, because only their 90 sale and -50 return fall in
  // March.
  const QString all = QString::fromUtf8(kAllSellers);
  const QString cashier = QStringLiteral("收银员");
  // Worked totals: March's orders give 150 + 10 = 160 with profit 66 + 4 = 70. Adding bk 10 and cz
  // 100 gives 270. The year adds April's 20 for 290, and its expected profit 188 equals 70 + 8
  // plus the bookings' full 110.
  const FigureCase cases[] = {
      {"day list total, return lowers it", [&](auto& c) { return DayOrders(c, kDay, all).totalMoney; }, 150},
      {"day list profit", [&](auto& c) { return DayOrders(c, kDay, all).totalProfit; }, 66},
      {"day list total, one user", [&](auto& c) { return DayOrders(c, kDay, cashier).totalMoney; }, 40},
      {"month per-day total", [&](auto& c) { return MonthByDay(c, kMarch1, kMarch31, all).totalMoney; }, 160},
      {"month per-day profit", [&](auto& c) { return MonthByDay(c, kMarch1, kMarch31, all).totalProfit; },
       70},
      {"month per-day commission",
       [&](auto& c) { return MonthByDay(c, kMarch1, kMarch31, all).totalTicheng; }, 3},
      {"month per-day, one user",
       [&](auto& c) { return MonthByDay(c, kMarch1, kMarch31, cashier).totalMoney; }, 40},
      {"month per-class counts bookings",
       [&](auto& c) { return MonthByClass(c, kMarch1, kMarch31, all).totalSubtotal; }, 270},
      {"month per-class, one user",
       [&](auto& c) { return MonthByClass(c, kMarch1, kMarch31, cashier).totalSubtotal; }, 40},
      {"month report total", [&](auto& c) { return MonthReportData(c, kMarch1, kMarch31, all).totalMoney; },
       160},
      {"month report, one user",
       [&](auto& c) { return MonthReportData(c, kMarch1, kMarch31, cashier).totalMoney; }, 40},
      {"month report chongzhi ignores the user",
       [&](auto& c) { return MonthReportData(c, kMarch1, kMarch31, cashier).chongzhi; }, 100},
      {"top sum1 is the rows listed", [&](auto& c) { return TopSellers(c, kMarch1, kMarch31).sum1; }, 160},
      {"top sum2 includes bookings", [&](auto& c) { return TopSellers(c, kMarch1, kMarch31).sum2; }, 270},
      {"year total includes bookings", [&](auto& c) { return YearFigures(c, 2026).totalMoney; }, 290},
      {"year profit", [&](auto& c) { return YearFigures(c, 2026).profit; }, 188},
      {"year recharge", [&](auto& c) { return YearFigures(c, 2026).recharge; }, 100},
      {"year gifts", [&](auto& c) { return YearFigures(c, 2026).gifts; }, 20},
      {"year report sum3", [&](auto& c) { return YearReportData(c, 2026).sum3; }, 188},
      {"commission sales skip bookings, count returns",
       [&](auto& c) { return Commissions(c, kMarch1, kMarch31).totalSales; }, 160},
      {"commission money", [&](auto& c) { return Commissions(c, kMarch1, kMarch31).totalCommission; }, 3},
  };
  for (const FigureCase& fc : cases) {
    // Labels any failure with the case's name, since all cases share one loop.
    SCOPED_TRACE(fc.name);
    // Compares the two-decimal texts, so a mismatch shows up as yuan strings.
    EXPECT_EQ(fc.figure(shop.conn()).text2(), Yuan(fc.expected).text2());
  }
}

TEST_F(StatisticsTest, DayListRowsAndSalesNames) {
  // An empty seller text lists all three of the day's sales orders.
  const DayList d = DayOrders(shop.conn(), kDay, QString());
  // Three rows, because the card fee and the recharge are not sales rows.
  ASSERT_EQ(d.rows.size(), 3u);
  EXPECT_EQ(d.rows[0].orderId, "60310090000");
  EXPECT_EQ(d.rows[0].salesName, "小王");
  // 110 of sales less the stored cost of 72.
  EXPECT_EQ(d.rows[0].profit, Yuan(38));
  EXPECT_EQ(d.rows[2].totalMoney, Yuan(-50));
  // The 12:00 order was saved without a salesId, so its sales name is empty.
  EXPECT_EQ(d.rows[1].salesName, "");
}

TEST_F(StatisticsTest, DayWithOnlyBookingsListsNothingButTheReportHasThem) {
  auto& c = shop.conn();
  const QDate day(2026, 5, 2);
  AddCardFee(c, "60502090000", "2026-05-02 09:00:00", 10);
  AddRecharge(c, "60502100000", "2026-05-02 10:00:00", "8001", 50);
  // On 2 May the shop has only bookings, so this list has no row to show.
  const DayList d = DayOrders(c, day, QString());
  EXPECT_TRUE(d.rows.empty());
  // With no rows, the footer still reads 0.00.
  EXPECT_EQ(d.totalMoney.text2(), "0.00");
  // The day report counts both bookings as orders.
  EXPECT_EQ(DayReportData(c, day, QString()).orders.size(), 2u);
}

TEST_F(StatisticsTest, FromAfterToGivesAnEmptyListAndZeroFooters) {
  // A from-date later than the to-date gives empty rows and zero footers, not an error.
  const MonthDays m = MonthByDay(shop.conn(), kMarch31, kMarch1, QString());
  EXPECT_TRUE(m.rows.empty());
  EXPECT_EQ(m.totalMoney.text2(), "0.00");
  EXPECT_TRUE(MonthByClass(shop.conn(), kMarch31, kMarch1, QString()).rows.empty());
}

TEST_F(StatisticsTest, DayReportListsEachOrdersOwnLinesWithRetailPriceAndDiscount) {
  // A second goods row with the tea's barcode must not repeat a line.
  AddGoods(shop.conn(), {.barcode = "T1", .name = "红茶(旧)", .price = 9, .className = "饮料"});
  // Five orders: the three sales and the two bookings. The duplicate T1 goods row added above must
  // not double the tea lines.
  const DayReport r = DayReportData(shop.conn(), kDay, QString());
  // Seven lines, so the extra T1 row did not join in a second tea line.
  ASSERT_EQ(r.orders.size(), 5u);
  ASSERT_EQ(r.lines.size(), 7u);  // 2 + 2 + 1 + bk + cz
  EXPECT_EQ(r.lines[0].orderId, "60310090000");
  EXPECT_EQ(r.lines[0].goodsName, "红茶");
  EXPECT_EQ(r.lines[0].guige, "500ml");
  // price is the goods' retail price. zhekou is the subtotal over quantity times that price, as a
  // percent: 30 / 30 gives 100.00, and 45 / 50 gives 90.00.
  EXPECT_EQ(r.lines[0].price, Yuan(10));
  EXPECT_EQ(r.lines[0].zhekou, "100.00");  // three at full price
  EXPECT_EQ(r.lines[2].zhekou, "90.00");   // five teas for 45
  EXPECT_EQ(r.lines[5].barcode, "bk");
  EXPECT_EQ(r.lines[5].zhekou, "");  // price 0
  EXPECT_EQ(r.orders[0].salesName, "小王");
  EXPECT_EQ(r.orders[1].salesName, "");
}

TEST_F(StatisticsTest, PerClassCountsNullAndEmptyClassAsOne) {
  const ClassList l = MonthByClass(shop.conn(), kMarch1, kMarch31, QString());
  // 饮料 35, 未分类: nuts 80 + gum 45 + bk 10 + cz 100.
  ASSERT_EQ(l.rows.size(), 2u);
  // NULL and empty class share one 未分类 row, so there are two rows, not three.
  EXPECT_EQ(l.rows[0].className, "未分类");
  EXPECT_EQ(l.rows[0].subtotal, Yuan(235));
  EXPECT_EQ(l.rows[1].className, "饮料");
  // Tea's amount is 3 + 5 - 5 + 1 = 4.
  EXPECT_EQ(l.rows[1].amount, 4);
  // Tea 4 + nuts 4 + gum 9 = 17. The two booking lines make up the other 2, and the total is shown
  // with one decimal.
  EXPECT_EQ(QuantityText(l.totalAmount), "19.0");
}

TEST_F(StatisticsTest, MonthPerDayKeepsMidnightOrdersOnTheirOwnDay) {
  const MonthDays m = MonthByDay(shop.conn(), kMarch1, kMarch31, QString());
  // One row per day with orders. The 23:59:59 return stays in 10 March's 150, and the 00:00:00
  // order opens a row for 11 March.
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0].day, "2026-03-10");
  EXPECT_EQ(m.rows[0].totalMoney, Yuan(150));
  EXPECT_EQ(m.rows[1].day, "2026-03-11");
}

TEST_F(StatisticsTest, TopListSkipsBookingsAndOrdersByQuantity) {
  const TopReport t = TopSellers(shop.conn(), kMarch1, kMarch31);
  // Gum, tea and nuts; neither booking has a row here.
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].name, "口香糖");
  EXPECT_EQ(t.rows[0].sum3, 9);
  EXPECT_EQ(t.rows[1].name, "红茶");  // 3 + 5 - 5 + 1
  EXPECT_EQ(t.rows[1].sum3, 4);
  // Tea's money is 30 + 45 - 50 + 10 = 35.
  EXPECT_EQ(t.rows[1].sum4, Yuan(35));
  for (const TopRow& r : t.rows) EXPECT_NE(r.barcode, "bk");
}

TEST_F(StatisticsTest, MonthReportVariables) {
  const MonthReport m = MonthReportData(shop.conn(), kMarch1, kMarch31, QString());
  // Three orders on 10 March and one on 11 March; bookings are not counted among these orders.
  EXPECT_EQ(m.orders.size(), 4u);
  EXPECT_EQ(m.totalAmount, 19);  // every line, bookings included
  // A range within one month prints that month. A range across months prints both ends.
  EXPECT_EQ(MonthPeriodText(kMarch1, kMarch31), "2026年03月");
  EXPECT_EQ(MonthPeriodText(QDate(2026, 2, 20), kMarch31), "2026年02月-2026年03月");
}

TEST_F(StatisticsTest, YearSummaryAndRate) {
  const YearSummary y = YearFigures(shop.conn(), 2026);
  // Five sales orders plus the two bookings.
  EXPECT_EQ(y.orders, 7);
  EXPECT_EQ(y.members, 0);
  // 188 / 290 = 0.6483, shown as a percent with two decimals.
  EXPECT_EQ(ProfitRateText(y.profit, y.totalMoney), "64.83");
  const YearSummary empty = YearFigures(shop.conn(), 2019);
  EXPECT_EQ(empty.totalMoney.text2(), "0.00");
  // A year without orders gives a rate of 0.00 too.
  EXPECT_EQ(ProfitRateText(empty.profit, empty.totalMoney), "0.00");
  const YearReport r = YearReportData(shop.conn(), 2026);
  // Only months with orders get a row, here March and April. April's sum1 is its one 20 sale.
  ASSERT_EQ(r.months.size(), 2u);
  EXPECT_EQ(r.months[0].yue, "03");
  EXPECT_EQ(r.months[1].sum1, Yuan(20));
}

// Lines of goods rows that are gone (an id past the table's last, an id far
// below) and lines without a goods id still count, each in its own group.
TEST_F(StatisticsTest, LinesOfGoodsGoneOrWithoutIdStillCount) {
  auto& c = shop.conn();
  // One line names goods id 900000, past the last goods row, and one names -500, which matches no
  // row.
  AddOrder(c, {.orderId = "60320100000",
               .date = "2026-03-20 10:00:00",
               .seller = "管理员",
               .lines = {{900000, "OLD1", 6, 60, 1}, {-500, "OLD2", 1, 5}}});
  // Inserted by hand so that goods_id is NULL.
  c.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES ('60320100000', 'X', "
      "7, 7, NULL)");
  const CommissionList l = Commissions(c, kMarch1, kMarch31);
  ASSERT_FALSE(l.rows.empty());
  // The gone id 900000 still gets its own commission row, with its 6 units.
  EXPECT_EQ(l.rows.back().goodsId, 900000);
  EXPECT_EQ(l.rows.back().tamount, 6);
  // Commission sales grow by the 60 of the 900000 line only.
  EXPECT_EQ(l.totalSales, Yuan(160 + 60));
  const TopReport t = TopSellers(c, kMarch1, kMarch31);
  ASSERT_FALSE(t.rows.empty());
  // Three known goods, one row for each gone id, and one for the NULL id.
  ASSERT_EQ(t.rows.size(), 6u);
  EXPECT_EQ(t.rows[0].name, "口香糖");  // 9
  // The NULL goods id shows as 0.
  EXPECT_EQ(t.rows[1].goodsId, 0);      // the line without an id: 7 units
  EXPECT_EQ(t.rows[1].sum3, 7);
  EXPECT_EQ(t.rows[2].goodsId, 900000);
  EXPECT_EQ(t.rows[2].sum4, Yuan(60));
  // Tea and nuts tie at 4, and tea comes first by its smaller id.
  EXPECT_EQ(t.rows[3].name, "红茶");  // 4, before the nuts' 4 by id
  EXPECT_EQ(t.rows[5].goodsId, -500);
  // 60 + 5 + 7 = 72 more, here and in the per-class subtotal.
  EXPECT_EQ(t.sum2, Yuan(270 + 72));
  const ClassList cls = MonthByClass(c, kMarch1, kMarch31, QString());
  EXPECT_EQ(cls.totalSubtotal, Yuan(270 + 72));
}

// The sale lines of a shared number split into runs, one per sale in the
// order they were saved.
struct SplitCase {
  // Names the case in the test's output.
  const char* name;
  // Line amounts of one number, in the order they were saved.
  std::vector<double> lines;
  // Totals of the sales sharing the number, in save order.
  std::vector<double> sales;
  // For each line, the index of the sale it belongs to.
  std::vector<int> owners;
};

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, AmongTheSalesOfANumber) {
  const SplitCase& r = GetParam();
  std::vector<Money> lines, sales;
  for (const double l : r.lines) lines.push_back(Yuan(l));
  for (const double t : r.sales) sales.push_back(Yuan(t));
  // One sale index per line comes back, and an empty list for no lines.
  EXPECT_EQ(SplitLinesAmongSales(lines, sales), r.owners);
}

// In reduced_total, 150 + 100 exceeds 230, yet both lines stay with sale 0 and the 8 goes to sale
// 1. In a_sale_without_lines, the one line of 12 goes to sale 1, and the sale of 5 gets none.
INSTANTIATE_TEST_SUITE_P(Table, SplitLines,
                         ::testing::Values(SplitCase{"exact", {20, 20, 30}, {20, 50}, {0, 1, 1}},
                                           SplitCase{"same_amounts", {10, 10}, {10, 10}, {0, 1}},
                                           // A threshold reduction leaves a sale's total below its lines.
                                           SplitCase{"reduced_total", {150, 100, 8}, {230, 8}, {0, 0, 1}},
                                           SplitCase{"return_beside_a_sale", {-10, 30}, {-10, 30}, {0, 1}},
                                           // A sale whose lines are gone keeps none; the other keeps its own.
                                           SplitCase{"a_sale_without_lines", {12}, {5, 12}, {1}},
                                           SplitCase{"one_sale", {1, 2, 3}, {6}, {0, 0, 0}},
                                           SplitCase{"no_lines", {}, {5, 5}, {}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(YearText, TheBoxReachesTheCurrentYear) {
  // The list is 本年度, then each year from 2014 up to the year given.
  const QStringList years = YearChoices(2031);
  EXPECT_EQ(years.front(), "本年度");
  EXPECT_EQ(years[1], "2014");
  EXPECT_EQ(years.back(), "2031");
  // 1 + 18 = 19 entries for 2031.
  EXPECT_EQ(years.size(), 1 + 2031 - 2014 + 1);
  EXPECT_EQ(YearChoices(2020).back(), "2020");
}

TEST(YearText, Parsing) {
  // 本年度 maps to the current year passed in.
  EXPECT_EQ(ParseYearText(QStringLiteral("本年度"), 2026), 2026);
  EXPECT_EQ(ParseYearText(QStringLiteral(" 2018 "), 2026), 2018);
  // Text with a non-digit, like empty text, gives nullopt.
  EXPECT_EQ(ParseYearText(QStringLiteral("20x8"), 2026), std::nullopt);
  EXPECT_EQ(ParseYearText(QString(), 2026), std::nullopt);
}

TEST_F(StatisticsTest, StockPerClassLeavesOutEmptyStockAndZeroPrices) {
  // Goods at price 0 are still listed, with a rate of 0.
  AddGoods(shop.conn(),
           {.barcode = "F1", .name = "赠品", .price = 0, .costprice = 0, .className = "赠品", .amount = 4});
  // Hidden goods (hide -1) are left out: their 9 × 5 would push 饮料 past the expected 200.
  AddGoods(shop.conn(),
           {.barcode = "H1", .name = "旧货", .price = 5, .className = "饮料", .amount = 9, .hide = -1});
  const StockList s = StockByClass(shop.conn());
  // Gum has a stock of 0, so 未分类 holds only the nuts.
  ASSERT_EQ(s.rows.size(), 3u);  // 饮料, 赠品, 未分类 (gum has no stock)
  EXPECT_EQ(s.rows[0].className, "饮料");
  EXPECT_EQ(s.rows[0].sale, Yuan(200));
  // Tea sells for 20 × 10 = 200 and costs 20 × 6 = 120, so the rate is (200 - 120) / 200 = 40.
  EXPECT_DOUBLE_EQ(s.rows[0].rate, 40);
  EXPECT_EQ(s.rows[1].className, "赠品");
  EXPECT_EQ(s.rows[1].rate, 0);
  // 300 = 200 + 0 + nuts 5 × 20. The cost is 120 + 0 + nuts 5 × 12 = 180.
  EXPECT_EQ(s.totalSale, Yuan(300));
  EXPECT_EQ(s.totalCost, Yuan(180));
}

TEST_F(StatisticsTest, LowStockUsesTheThresholdAndSupplier) {
  auto& c = shop.conn();
  // The stock-ins below name pifa_id 1, and the nuts' row expects this supplier's name.
  c.exec("INSERT INTO supplier (sup_name) VALUES ('甲供货商')");
  c.exec("INSERT INTO goodsIn (goods_id, pifa_id) VALUES (?, 1)", nuts);
  c.exec("INSERT INTO goodsIn (goods_id, pifa_id) VALUES (?, 1)", nuts);
  // Nuts at exactly 5 are listed and tea at 20 is not, so the threshold is inclusive.
  c.exec("UPDATE setting SET low_warning = 5");
  const LowStock l = LowStockList(c);
  EXPECT_EQ(l.threshold, 5);
  // gum (stock 0, no supplier) first, then the nuts once although two stock-ins name them.
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[0].barcode, "G1");
  EXPECT_EQ(l.rows[1].barcode, "N1");
  EXPECT_EQ(l.rows[1].supName, "甲供货商");
  // The nuts' stock of 5 is read back as kucun.
  EXPECT_EQ(l.rows[1].kucun, 5);
}

}  // namespace
}  // namespace shop::test

namespace shop::test {
namespace {

// The count of a period reads orderlist through its date index, the
// bookings through the (barcode, order_id) index and the lines through
// order_id, never a whole table.
TEST(StatisticsPlan, TheCountUsesItsIndexes) {
  TempShop shop;
  auto& c = shop.conn();
  // Prefixes EXPLAIN QUERY PLAN, binds the two dates of a one-day range, and joins each row's last
  // column, the plan's detail text.
  const auto plan = [&](const std::string& sql) {
    db::Statement st = c.prepare("EXPLAIN QUERY PLAN " + sql);
    st.bind(1, "2026-03-10").bind(2, "2026-03-11");
    std::string text;
    while (st.step()) text += st.text(st.columnCount() - 1) + "\n";
    return text;
  };
  const std::string orders = plan(bo::stats::PeriodCount::OrdersSql());
  EXPECT_NE(orders.find("orderlist_date_ix"), std::string::npos) << orders;
  const std::string bookings = plan(bo::stats::PeriodCount::BookingLinesSql());
  EXPECT_NE(bookings.find("order_detail_barcode_order_ix"), std::string::npos) << bookings;
  const std::string lines = plan(bo::stats::PeriodCount::LinesSql());
  EXPECT_NE(lines.find("orderlist_date_ix"), std::string::npos) << lines;
  // The lines query must use the date index and also reach order_detail through an index on the
  // order.
  EXPECT_NE(lines.find("INDEX order_detail_order_"), std::string::npos) << lines;
  // This query takes a single order number, so it gets its own one-value bind.
  db::Statement st = c.prepare("EXPLAIN QUERY PLAN " + bo::stats::PeriodCount::NumberLinesSql());
  st.bind(1, "60310090000");
  std::string plan4;
  while (st.step()) plan4 += st.text(st.columnCount() - 1) + "\n";
  const std::string number = plan4;
  EXPECT_NE(number.find("INDEX order_detail_order_"), std::string::npos) << number;
  // SCAN TABLE would mean a whole-table read and TEMP B-TREE a temporary sort. Neither may appear
  // in any of the four plans.
  for (const std::string* p : {&orders, &bookings, &lines, &number}) {
    EXPECT_EQ(p->find("SCAN TABLE"), std::string::npos) << *p;
    EXPECT_EQ(p->find("TEMP B-TREE"), std::string::npos) << *p;
  }
}

}  // namespace
}  // namespace shop::test
