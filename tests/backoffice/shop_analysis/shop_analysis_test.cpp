// The shop analysis: points per sub-page and the health check's figures.
#include "common/services/shop_analysis/shop_analysis.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/services/shop_analysis/health_check.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using namespace bo::analysis;

// Collects each point's label in order, so that a whole axis can be checked against one list in a
// single expectation.
QStringList Labels(const Points& p) {
  QStringList out;
  for (const ChartPoint& c : p) out << c.label;
  return out;
}

// Goods are pushed in falling value order, from goods down to 1. With 12 goods, the first nine
// points are goods 12 to 4 and the last point, 其他, holds 3 + 2 + 1 = 6, which makes 10 points.
// With 5 goods, all five are shown and a trailing 其他 of 0 is still appended, so 6 points. With
// none, only the 其他 point is left.
TEST(ShopAnalysis, NineGoodsThenOthers) {
  // points is the expected count including the trailing 其他 point, and others is that point's
  // expected value.
  struct Case {
    const char* name;
    int goods;
    size_t points;
    double others;
  } cases[] = {{"12 goods", 12, 10, 1 + 2 + 3}, {"5 goods", 5, 6, 0}, {"none", 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goods i gets id i, the barcode text of i, the name 货i and the value i, so the first goods
    // pushed is also the biggest.
    std::vector<GoodsValue> v;
    for (int i = c.goods; i >= 1; --i)
      v.push_back({i, QString::number(i), QStringLiteral("货%1").arg(i), double(i)});
    const Points p = TopNineAndOthers(v);
    ASSERT_EQ(p.size(), c.points);
    EXPECT_EQ(p.back().label, "其他");
    EXPECT_EQ(p.back().value, c.others);
    // The front check is skipped when there are no goods, because then the only point is 其他.
    if (c.goods) {
      EXPECT_EQ(p.front().label, QStringLiteral("货%1").arg(c.goods));
    }
  }
}

TEST(ShopAnalysis, DaysWeeksMonthsAndHours) {
  const QDate today(2026, 1, 7);  // a Wednesday in the first week of the year
  std::map<QString, Money> byDay{{"2026-01-07", Money::FromYuan(5)}};
  // Thirty days ending today: the last label is today as MM-dd, and the first is 29 days earlier,
  // 2025-12-09, so the map key 2026-01-07 lands on the last point.
  const Points days = DayPoints(byDay, today, 30);
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days.back().label, "01-07");
  EXPECT_EQ(days.back().value, 5);
  EXPECT_EQ(days.front().label, "12-09");

  // Four weeks back across New Year: December's weeks, by their Mondays.
  std::map<QString, Money> byWeek{{"2025-12-22", Money::FromYuan(7)}, {"2026-01-05", Money::FromYuan(9)}};
  // Four weeks ending with today's week, with weeks keyed by their Monday's date. The key
  // 2025-12-22 lands on index 1 and 2026-01-05 on index 3. By this expectation, the week starting
  // 2025-12-29 is labelled 第53周.
  const Points weeks = WeekPoints(byWeek, today, 4);
  EXPECT_EQ(Labels(weeks), QStringList({"第51周", "第52周", "第53周", "第02周"}));
  EXPECT_EQ(weeks[1].value, 7);
  EXPECT_EQ(weeks[3].value, 9);
  // WeekId packs the year times 100 plus a week number, so this date gives 201715.
  EXPECT_EQ(WeekId(QDate(2017, 4, 5)), 201715);

  std::map<QString, Money> byMonth{{"2025-11", Money::FromYuan(3)}};
  // Three months ending in today's month, keyed yyyy-MM, so 2025-11 is the first of the three
  // points.
  const Points months = MonthPoints(byMonth, today, 3);
  EXPECT_EQ(Labels(months), QStringList({"十一月", "十二月", "一月"}));
  EXPECT_EQ(months[0].value, 3);

  // Hours are keyed by two-digit text and always give 24 points, with each index equal to its
  // hour.
  const Points hours = HourPoints({{"00", Money::FromYuan(1)}, {"23", Money::FromYuan(2)}});
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours[0].value, 1);
  EXPECT_EQ(hours[23].value, 2);

  // Only the months of this year up to today's month are compared, so in January there is one
  // point. The same month of last year goes into last, and lastTitle names that year.
  const YearOnYear y =
      YearOnYearPoints({{"2025-01", Money::FromYuan(4)}, {"2026-01", Money::FromYuan(6)}}, today);
  EXPECT_EQ(y.lastTitle, "2025营业额");
  ASSERT_EQ(y.current.size(), 1u);
  EXPECT_EQ(y.current[0].label, "一月份");
  EXPECT_EQ(y.last[0].value, 4);
  EXPECT_EQ(y.current[0].value, 6);
}

// Shared data for the tests below. Two rows share barcode T1 with amounts 5 and 1. Both orders are
// on card 8001: the tea order sells 50 and the nut order sells 20, so that card's spending is 70.
// Member 8002 has no orders.
class AnalysisShop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = shop.conn();
    // tea keeps the id of the first T1 row only, and the order line below points at it.
    tea =
        AddGoods(c, {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 6, .amount = 5, .sold = 500});
    AddGoods(c, {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 6, .amount = 1});
    nut = AddGoods(c, {.barcode = "N1", .name = "坚果", .price = 20, .costprice = 5, .amount = 2});
    // gType 2 makes this row a service rather than goods. Its sold of 50 is below 100 but not
    // below 10.
    AddGoods(c, {.barcode = "S1", .name = "理发", .price = 30, .gType = 2, .sold = 50});
    AddOrder(c, {.orderId = "60105090000",
                 .date = "2026-01-05 09:00:00",
                 .cardId = "8001",
                 .totalCost = 30,
                 .lines = {{tea, "T1", 5, 50}}});
    AddOrder(c, {.orderId = "51230230000",
                 .date = "2025-12-30 23:00:00",
                 .cardId = "8001",
                 .totalCost = 5,
                 .lines = {{nut, "N1", 1, 20}}});
    c.exec("INSERT INTO member (card_id, name, fromdate) VALUES ('8001', '张三', '2026-01-02')");
    c.exec("INSERT INTO member (card_id, name, fromdate) VALUES ('8002', '李四', '2025-06-01')");
  }
  // Each test gets its own shop directory and connection, so no inserts carry over between tests.
  TempShop shop;
  int64_t tea = 0, nut = 0;
};

TEST_F(AnalysisShop, GroupsBarcodeCheckSlowMoversAndProfit) {
  auto& c = shop.conn();
  // Weekly totals are keyed by Monday: the order of 2025-12-30 falls in the week of 2025-12-29
  // (20), and the order of 2026-01-05 starts its own week (50).
  const auto byWeek = TurnoverBy(c, Grouping::Week, QDate(2025, 12, 1), QDate(2026, 1, 7));
  EXPECT_EQ(byWeek.at("2025-12-29"), Money::FromYuan(20));
  EXPECT_EQ(byWeek.at("2026-01-05"), Money::FromYuan(50));
  // The optional barcode limits turnover to that goods, so only the one tea day is left.
  const auto tea = TurnoverBy(c, Grouping::Day, QDate(2025, 12, 1), QDate(2026, 1, 7), "T1");
  ASSERT_EQ(tea.size(), 1u);
  EXPECT_FALSE(GoodsExists(c, "X9"));
  // The barcode is trimmed before the lookup, so the padded N1 is found.
  EXPECT_TRUE(GoodsExists(c, " N1 "));

  const std::vector<SlowRow> slow = SlowMovers(c, QDate(2026, 1, 1), QDate(2026, 1, 7));
  // The tea (sold 5, two rows) once; the nuts sold nothing this year.
  ASSERT_EQ(slow.size(), 3u);
  EXPECT_EQ(slow[0].barcode, "N1");
  EXPECT_EQ(slow[0].sold, 0);
  EXPECT_EQ(slow.back().barcode, "T1");
  EXPECT_EQ(slow.back().sold, 5);
  EXPECT_EQ(slow.back().stock, 6);

  // Profit is sales minus cost price times quantity: tea is 50 - 6 x 5 = 20 and nuts are 20 - 5 x
  // 1 = 15, largest first. The unsold service gets no entry.
  const std::vector<GoodsValue> profit = TopProfit(c, QDate(2025, 12, 1), QDate(2026, 1, 7));
  ASSERT_EQ(profit.size(), 2u);
  EXPECT_EQ(profit[0].name, "红茶");  // 50 - 6 x 5 beats 20 - 5
  EXPECT_EQ(profit[0].value, 20);
  EXPECT_EQ(profit[1].value, 15);
  // The true argument asks for quantities instead of money, so tea's 5 units come first.
  const std::vector<GoodsValue> qty = GoodsTotals(c, QDate(2025, 12, 1), QDate(2026, 1, 7), true);
  EXPECT_EQ(qty[0].value, 5);
}

TEST_F(AnalysisShop, HealthCheckFigures) {
  // Hidden rows are not the shop's goods or services, nor are the built-in 办卡 and 充值.
  AddGoods(shop.conn(), {.barcode = "H1", .name = "旧货", .hide = -1});
  AddGoods(shop.conn(), {.barcode = "H2", .name = "旧服务", .gType = 2, .hide = -1});
  // Unhiding ids -2 and -3 shows that the built-in rows are left out by their ids, not by their
  // hide flag.
  shop.conn().exec("UPDATE goods SET hide = 0 WHERE goods_id IN (-2, -3)");  // as an old file may have them
  const HealthFigures h = CheckShop(shop.conn(), shop.dir(), QDate(2026, 4, 10));
  // Two distinct order dates, 2025-12-30 and 2026-01-05, with the earlier one as firstDay.
  EXPECT_EQ(h.businessDays, 2);
  EXPECT_EQ(h.firstDay, "2025-12-30");
  // The three visible goods rows counted here include both T1 rows.
  EXPECT_EQ(h.goods, 3);
  EXPECT_EQ(h.goodsBelow10, 2);
  EXPECT_EQ(h.services, 1);
  EXPECT_EQ(h.servicesBelow10, 0);
  EXPECT_EQ(h.servicesBelow100, 1);
  // Type 2 below 100 sold leaves just the service, matching servicesBelow100.
  EXPECT_EQ(LowSoldItems(shop.conn(), 2, 100).size(), 1u);
  EXPECT_EQ(h.members, 2);
  EXPECT_EQ(h.membersBelow100, 2);  // 70 and 0
  // No member joined in April. The January run below counts the 2026-01-02 member and card 8001's
  // 50 + 20.
  EXPECT_EQ(h.newMembers, 0);
  EXPECT_EQ(h.total, Money::FromYuan(70));
  // December of last year to April: years x 12 + months + 1.
  EXPECT_EQ(h.months, 5);
  // The database file is found in the shop directory, so its size is known.
  EXPECT_TRUE(h.dbMegabytes.has_value());
  const HealthFigures jan = CheckShop(shop.conn(), shop.dir(), QDate(2026, 1, 20));
  EXPECT_EQ(jan.newMembers, 1);
  EXPECT_EQ(jan.newMemberSpending, Money::FromYuan(70));
  // An empty first date counts as one month. From January to April the count is 0 x 12 + 3 + 1 =
  // 4.
  EXPECT_EQ(MonthCount("", QDate(2026, 4, 10)), 1);
  EXPECT_EQ(MonthCount("2026-01-03 10:00:00", QDate(2026, 4, 10)), 4);
  // Megabytes are shown with a thousands separator and two decimals.
  EXPECT_EQ(MegabyteText(1234.5), "1,234.50M");
  EXPECT_EQ(LowSpendingMembers(shop.conn(), 1000).size(), 2u);
  // Type 1 below 10 sold gives the same two rows counted in goodsBelow10.
  EXPECT_EQ(LowSoldItems(shop.conn(), 1, 10).size(), 2u);
}

// Optimising is offered only when the backup folder is larger than 100 MB, so exactly 100 MB
// leaves it off. The shop has no orders, which also gives zero days, one month and a zero total.
TEST(HealthCheck, NoOrdersAndBackupFolderSizes) {
  struct Case {
    const char* name;
    qint64 bytes;
    bool enabled;
  } cases[] = {{"101 MB", 101LL * 1048576, true}, {"exactly 100 MB", 100LL * 1048576, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    // CheckShop sizes this folder under the shop directory.
    QDir(shop.dir()).mkdir("数据库备份");
    QFile f(shop.file("数据库备份/a.nBAK"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(c.bytes));  // sparse
    f.close();
    const HealthFigures h = CheckShop(shop.conn(), shop.dir(), QDate(2026, 4, 10));
    EXPECT_EQ(h.optimiseEnabled, c.enabled);
    EXPECT_EQ(h.businessDays, 0);
    EXPECT_EQ(h.months, 1);
    EXPECT_EQ(h.total.text2(), "0.00");
  }
}

// The days are counted by seeks of the date index; dates the programs never
// write send the count to the grouped query, so it is date()'s count either way.
TEST(HealthCheck, BusinessDaysAreTheDistinctDatesOfTheOrders) {
  // When first is null, the loop also inserts an order whose date is a number, and the first day
  // is then not checked. days counts the date() groups, and a date that date() cannot read makes
  // one NULL group of its own.
  struct Case {
    const char* name;
    std::vector<std::string> dates;
    int64_t days;
    const char* first;
  } cases[] = {
      {"times of one day and the next",
       {"2026-03-01 23:59:59", "2026-03-01 00:00:00", "2026-03-02 08:00:00"},
       2,
       "2026-03-01"},
      {"a date without a time and one to the minute",
       {"2026-03-01", "2026-03-01 10:00", "2026-02-28 10:00"},
       2,
       "2026-02-28"},
      {"across a year",
       {"2025-12-31 23:00:00", "2026-01-01 01:00:00", "2024-02-29 12:00:00"},
       3,
       "2024-02-29"},
      {"an empty date (a group of its own)", {"", "2026-03-01 10:00:00"}, 2, "2026-03-01"},
      {"a date as a number (a Julian day)", {"2026-03-01 10:00:00"}, 2, nullptr},
      {"a date date() cannot read", {"2026-13-01 10:00:00", "2026-03-01 10:00:00"}, 2, "2026-03-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    auto& conn = shop.conn();
    int n = 0;
    // Each order gets the id 1, 2, 3 and so on and a total of 1, so only the dates differ between
    // cases.
    for (const std::string& d : c.dates)
      conn.exec("INSERT INTO orderlist (order_id, order_date, total_money) VALUES (?, ?, 1)",
                std::to_string(++n), d);
    // The number is stored as a real, which date() reads as a Julian day, so it adds a group whose
    // date is not fixed here.
    if (!c.first)
      conn.exec("INSERT INTO orderlist (order_id, order_date, total_money) VALUES ('x', 2461000.5, 1)");
    // This is the reference: the count of date() groups, with NULL counted as one group, and the
    // smallest readable date, or empty text if there is none.
    const std::string grouped = conn.scalarText(
        "SELECT count(*) || ' ' || ifnull(min(d), '') FROM (SELECT date(order_date) AS d FROM orderlist "
        "WHERE order_date IS NOT NULL GROUP BY d)");
    const HealthFigures h = CheckShop(conn, shop.dir(), QDate(2026, 4, 10));
    // CheckShop must give the same pair as the grouped query, whatever way it reaches the count.
    EXPECT_EQ(std::to_string(h.businessDays) + " " + h.firstDay.toStdString(), grouped);
    EXPECT_EQ(h.businessDays, c.days);
    if (c.first) {
      EXPECT_EQ(h.firstDay, c.first);
    }
  }
}

TEST_F(AnalysisShop, HealthPartsComeInOrderAndACancelStopsThem) {
  std::vector<HealthPart> parts;
  HealthFigures h;
  // The second brace holds a cancel test and a callback that is called once for each part read. An
  // empty cancel test lets all six parts run, and the call returns true.
  EXPECT_TRUE(ReadHealthFigures(shop.conn(), shop.dir(), QDate(2026, 4, 10), h,
                                {{}, [&](HealthPart p, const HealthFigures&) { parts.push_back(p); }}));
  EXPECT_EQ(parts, (std::vector<HealthPart>{HealthPart::Days, HealthPart::Items, HealthPart::MemberCount,
                                            HealthPart::Spending, HealthPart::Sales, HealthPart::Files}));
  parts.clear();
  HealthFigures stopped;
  // The cancel test turns true once two parts are reported, so reading stops before MemberCount
  // and the call returns false. Goods read before the stop stay in the figures, while members keep
  // their default 0.
  EXPECT_FALSE(ReadHealthFigures(
      shop.conn(), shop.dir(), QDate(2026, 4, 10), stopped,
      {[&] { return parts.size() >= 2; }, [&](HealthPart p, const HealthFigures&) { parts.push_back(p); }}));
  EXPECT_EQ(parts, (std::vector<HealthPart>{HealthPart::Days, HealthPart::Items}));
  EXPECT_EQ(stopped.goods, 3);
  EXPECT_EQ(stopped.members, 0);
}

}  // namespace
}  // namespace shop::test
