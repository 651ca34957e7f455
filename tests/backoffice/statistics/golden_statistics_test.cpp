// The golden shop (tests/support/core/golden_orders.h) through every figure
// of the statistics pages and reports, with the true figures worked out by
// hand: each line counted once, no sale hidden behind a card fee of the same
// number, card fees and recharges told apart by their lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backoffice/statistics/statistics_reports.h"
#include "common/core/db/read_transaction.h"
#include "common/report/report_print.h"
#include "common/report/report_template.h"
#include "common/services/shop_analysis/shop_analysis.h"
#include "common/services/statistics/kept_figures.h"
#include "common/services/statistics/salespeople.h"
#include "common/services/statistics/statistics.h"
#include "tests/support/core/golden_orders.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using namespace bo::stats;

// How a case reads the figures that add up days: read now, or served from
// the figures of closed days kept (each asked twice, the second answer from
// what the first kept), with every golden day closed or only those before
// the 18th (the 18th and 19th read now beside the kept ones).
enum class Reading { Now, KeptAllClosed, KeptBefore18th };
// Test-wide reading mode, set from the fixture's parameter in SetUp and put back to Now in
// TearDown. Only the summed:: helpers consult it; the day pages and reports called directly below
// always read now.
Reading g_reading = Reading::Now;
// Points at the running fixture's own KeptFigures while a test runs and is null otherwise, so a
// store is never shared between tests.
KeptFigures* g_kept = nullptr;

namespace summed {

// Returns whatever the given figure returns, computed from a DayReader. In Now mode that is one
// reader with no store. Otherwise the figure is computed twice with the same store and date, and
// the first answer is thrown away so the second must come from what the first kept.
template <typename Figure>
auto Read(db::Connection& c, Figure figure) {
  if (g_reading == Reading::Now) {
    db::ReadTransaction read(c);
    DayReader days(c);
    return figure(days);
  }
  // The asserted figures are the same in every mode, so the kept path must match a fresh read. A
  // today of 2027-01-01 leaves every December 2026 day closed; 2026-12-18 splits the golden days
  // into kept ones before it and the 18th and 19th read now.
  const QDate today = g_reading == Reading::KeptAllClosed ? QDate(2027, 1, 1) : QDate(2026, 12, 18);
  {
    // The inner braces end this read transaction before the second one opens, so each pass runs in
    // its own transaction.
    db::ReadTransaction read(c);
    DayReader days(c, g_kept, today);
    (void)figure(days);
  }
  db::ReadTransaction read(c);
  DayReader days(c, g_kept, today);
  return figure(days);
}

// The month's per-day list is taken from the whole month page, keeping only its days part.
MonthDays MonthByDay(db::Connection& c, const QDate& from, const QDate& to, const QString& seller) {
  return Read(c, [&](DayReader& d) { return bo::stats::MonthPageFigures(d, from, to, seller).days; });
}
ClassList MonthByClass(db::Connection& c, const QDate& from, const QDate& to, const QString& seller) {
  return Read(c, [&](DayReader& d) { return bo::stats::MonthByClass(d, from, to, seller); });
}
MonthPage MonthPageFigures(db::Connection& c, const QDate& from, const QDate& to, const QString& seller) {
  return Read(c, [&](DayReader& d) { return bo::stats::MonthPageFigures(d, from, to, seller); });
}
TopReport TopSellers(db::Connection& c, const QDate& from, const QDate& to) {
  return Read(c, [&](DayReader& d) { return bo::stats::TopSellers(d, from, to); });
}
CommissionList Commissions(db::Connection& c, const QDate& from, const QDate& to) {
  return Read(c, [&](DayReader& d) { return bo::stats::Commissions(d, from, to); });
}
YearSummary YearFigures(db::Connection& c, int year) {
  return Read(c, [&](DayReader& d) { return bo::stats::YearFigures(d, year); });
}
YearReport YearReportData(db::Connection& c, int year) {
  return Read(c, [&](DayReader& d) { return bo::stats::YearReportData(d, year); });
}

}  // namespace summed

// Each TEST_P below runs once per Reading value given at the instantiation, on a freshly built
// golden shop each time.
class GoldenStatisticsTest : public ::testing::TestWithParam<Reading> {
 protected:
  // The golden orders go in before the globals are set. g_kept points at this fixture's member,
  // which lives exactly as long as the test.
  void SetUp() override {
    // g holds what AddGoldenOrders returns; the salespeople test reads g.xiaoWang from it.
    g = AddGoldenOrders(shop.conn());
    g_reading = GetParam();
    g_kept = &kept;
  }
  // Resets both globals so nothing after this test reads through a pointer to the destroyed store
  // or in a kept mode it did not ask for.
  void TearDown() override {
    g_reading = Reading::Now;
    g_kept = nullptr;
  }
  db::Connection& c() { return shop.conn(); }

  TempShop shop;
  GoldenShop g;
  KeptFigures kept;
};

// The seller filter that stands for every seller; 收银员 and 管理员 are the golden shop's two cashiers.
const QString kAll = QString::fromUtf8(kAllSellers);
const QString kCashier = QStringLiteral("收银员");
const QString kAdmin = QStringLiteral("管理员");
const QDate kDec1 = kGoldenMonthFrom, kDec31 = kGoldenMonthTo;

// Figures are compared as their printed text: money with two decimals ("40.00"), quantities
// through QuantityText ("20.0"), and counts as plain integers ("3").
std::string T(Money m) { return m.text2(); }
std::string T(double d) { return QuantityText(d).toStdString(); }
std::string T(size_t n) { return std::to_string(n); }

// One expected figure. name labels a failure, actual computes the figure from a connection, and
// expected is its exact text.
struct Figure {
  const char* name;
  std::function<std::string(db::Connection&)> actual;
  const char* expected;
};

void Check(db::Connection& conn, const std::vector<Figure>& figures) {
  // Uses EXPECT rather than ASSERT, so every wrong figure in the list is reported, not just the
  // first.
  for (const Figure& f : figures) EXPECT_EQ(f.actual(conn), f.expected) << f.name;
}

// DayOrders and DayReportData are called directly, not through summed::, so these day figures are
// read now under every parameter. Only the test's name in the output changes between runs.
TEST_P(GoldenStatisticsTest, DayPageAndReport) {
  const QDate d16 = kGoldenSharedDay, d17 = kGoldenKindsDay;
  Check(
      c(),
      {
          // A 10 + B 20 + C 10: C shares its number with the card fee D and counts.
          {"16th list total", [&](auto& c) { return T(DayOrders(c, d16, kAll).totalMoney); }, "40.00"},
          {"16th list profit", [&](auto& c) { return T(DayOrders(c, d16, kAll).totalProfit); }, "16.00"},
          {"16th list rows", [&](auto& c) { return T(DayOrders(c, d16, kAll).rows.size()); }, "3"},
          {"16th list, 收银员", [&](auto& c) { return T(DayOrders(c, d16, kCashier).totalMoney); }, "30.00"},
          {"16th list, 管理员", [&](auto& c) { return T(DayOrders(c, d16, kAdmin).totalMoney); }, "10.00"},
          // E 70 - F 10 + H 0 + I 20 + K 20; G and J are bookings.
          {"17th list total", [&](auto& c) { return T(DayOrders(c, d17, kAll).totalMoney); }, "100.00"},
          {"17th list profit", [&](auto& c) { return T(DayOrders(c, d17, kAll).totalProfit); }, "52.00"},
          {"17th list rows", [&](auto& c) { return T(DayOrders(c, d17, kAll).rows.size()); }, "5"},
          // The report counts every order.
          {"16th report orders", [&](auto& c) { return T(DayReportData(c, d16, kAll).orders.size()); }, "4"},
          {"16th report lines", [&](auto& c) { return T(DayReportData(c, d16, kAll).lines.size()); }, "4"},
          {"16th report, 管理员, lines",
           [&](auto& c) { return T(DayReportData(c, d16, kAdmin).lines.size()); }, "1"},
          {"17th report orders", [&](auto& c) { return T(DayReportData(c, d17, kAll).orders.size()); }, "7"},
          {"17th report lines", [&](auto& c) { return T(DayReportData(c, d17, kAll).lines.size()); }, "8"},
      });
  // The report's orders add up to the list total plus card fee D: 10 + 20 + 10 + 10 = 50.00,
  // against the list's 40.00.
  const DayReport r = DayReportData(c(), d16, kAll);
  Money total;
  for (const ReportOrderRow& o : r.orders) total += o.totalMoney;
  EXPECT_EQ(T(total), "50.00");
  // withBookings is true for all sellers, since D is among that report's orders. It is false for
  // 管理员, whose report holds only C's one line.
  EXPECT_TRUE(r.withBookings);
  EXPECT_FALSE(DayReportData(c(), d16, kAdmin).withBookings);
  // Each line under the order it belongs to: the card fee's under D, the
  // sale of the same second under C, A's line under A and B's under B.
  ASSERT_EQ(r.orders.size(), 4u);
  // These rowids rely on the report listing the orders in the order A, B, C, D.
  const int64_t a = r.orders[0].rowid, b = r.orders[1].rowid, c16 = r.orders[2].rowid, d = r.orders[3].rowid;
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0].orderRowid, a);
  EXPECT_EQ(r.lines[1].orderRowid, b);
  EXPECT_EQ(T(r.lines[1].subtotal), "20.00");
  EXPECT_EQ(r.lines[2].orderRowid, c16);
  // C's sale and D's card fee share a number and a second, so the barcode is what shows each line
  // sits under the right one: T1 under C, bk under D.
  EXPECT_EQ(r.lines[2].barcode, "T1");
  EXPECT_EQ(r.lines[3].orderRowid, d);
  EXPECT_EQ(r.lines[3].barcode, "bk");
}

TEST_P(GoldenStatisticsTest, DayReportTotalSaysWhenItHoldsBookings) {
  // Binds the day report, sets a cursor on the bound data and reads its HEJI variable. A missing
  // variable gives an empty QVariant and so an empty string.
  const auto heji = [&](const QDate& day, const QString& seller) {
    const report::ReportData data = bo::DayReportBinding(DayReportData(c(), day, seller), day);
    const report::ReportCursor at(data);
    return data.variables(QStringLiteral("HEJI"), at).value_or(QVariant()).toString();
  };
  // Only the 16th for all sellers holds a booking. The same day for 收银员 alone, and the 18th, get
  // the plain label.
  EXPECT_EQ(heji(kGoldenSharedDay, kAll), QStringLiteral("合计（含办卡、充值）："));
  EXPECT_EQ(heji(kGoldenSharedDay, kCashier), QStringLiteral("合计："));
  EXPECT_EQ(heji(QDate(2026, 12, 18), kAll), QStringLiteral("合计："));
}

// The shipped day report prints each line once, under its own order, and
// its total says that it holds the card fee.
TEST_P(GoldenStatisticsTest, TheShippedDayReportPrintsEachLineOnce) {
  // Binds the same data the page uses and adds the settings dataset before preparing the shipped
  // template read from the source tree.
  report::ReportData bound =
      bo::DayReportBinding(DayReportData(c(), kGoldenSharedDay, kAll), kGoldenSharedDay);
  bound.add(bo::SettingDataset(c()));
  const report::TemplateResult tmpl =
      report::ReadTemplate(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/dayReport.xrpt"));
  ASSERT_TRUE(tmpl.ok()) << tmpl.error.text().toStdString();
  const report::PrepareResult r = report::Prepare(*tmpl.tmpl, bound);
  ASSERT_TRUE(r.ok()) << r.error.text().toStdString();
  QStringList texts;
  for (const report::ReportPage& p : r.doc->pages) texts << p.texts();
  // Counted over the texts of every prepared page. Three T1 lines and one bk line mean no line was
  // printed twice or under a second order.
  EXPECT_EQ(texts.count(QStringLiteral("T1")), 3);  // A's, B's and C's lines, once each
  EXPECT_EQ(texts.count(QStringLiteral("bk")), 1);
  EXPECT_TRUE(texts.contains(QStringLiteral("合计（含办卡、充值）："))) << texts.join('|').toStdString();
  // ￥50.00 is the sum of the four order totals worked out in the test above.
  EXPECT_TRUE(texts.contains(QStringLiteral("￥50.00"))) << texts.join('|').toStdString();
}

// The texts of a shipped template bound to its figures.
QStringList PrintedTexts(const char* stem, report::ReportData data, db::Connection& conn) {
  // Every shipped template gets the settings dataset alongside its own figures.
  data.add(bo::SettingDataset(conn));
  const report::TemplateResult tmpl = report::ReadTemplate(
      QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/%1.xrpt").arg(QLatin1String(stem)));
  EXPECT_TRUE(tmpl.ok()) << tmpl.error.text().toStdString();
  // A failed read or prepare is recorded as a test failure, and the empty list then also fails
  // every contains check of the caller.
  if (!tmpl.ok()) return {};
  const report::PrepareResult r = report::Prepare(*tmpl.tmpl, data);
  EXPECT_TRUE(r.ok()) << r.error.text().toStdString();
  if (!r.ok()) return {};
  QStringList texts;
  for (const report::ReportPage& p : r.doc->pages) texts << p.texts();
  return texts;
}

// Each report's figures that hold card fees and recharges say so; the
// top-100 total is the sum of the rows it lists.
TEST_P(GoldenStatisticsTest, TheShippedReportsSayWhatTheirFiguresHold) {
  // Each expected string must equal one whole printed text item, because QStringList::contains
  // matches whole elements, not substrings.
  struct Row {
    const char* name;
    std::function<QStringList()> texts;
    std::vector<const char*> expected;
  };
  // The top and year reports go through summed:: and so follow the parameter; the month report's
  // data is read now.
  const Row rows[] = {
      {"top",
       [&] {
         return PrintedTexts(
             "topReport", bo::TopReportBinding(summed::TopSellers(c(), kDec1, kDec31), kDec1, kDec31), c());
       },
       {"前100名销售额：￥220.00", "全部销售额（含办卡、充值）：￥345.00"}},
      {"month",
       [&] {
         return PrintedTexts("monthReport",
                             bo::MonthReportBinding(MonthReportData(c(), kDec1, kDec31, kAll), kDec1, kDec31),
                             c());
       },
       {"销售数量（含办卡、充值）：20    充值：100.00"}},
      {"year",
       [&] {
         return PrintedTexts("yearReport", bo::YearReportBinding(summed::YearReportData(c(), 2026), 2026),
                             c());
       },
       {"销售数量（含办卡、充值）：21", "销售额（含办卡、充值）", "毛利润（含办卡、充值）"}},
  };
  for (const Row& r : rows) {
    const QStringList texts = r.texts();
    for (const char* want : r.expected)
      EXPECT_TRUE(texts.contains(QString::fromUtf8(want)))
          << r.name << ": " << want << " in " << texts.join('|').toStdString();
  }
}

// The per-day figures go through summed::, so the kept modes must give these same numbers.
TEST_P(GoldenStatisticsTest, MonthPageAndReports) {
  Check(
      c(),
      {
          {"per day total", [&](auto& c) { return T(summed::MonthByDay(c, kDec1, kDec31, kAll).totalMoney); },
           "220.00"},
          {"per day profit",
           [&](auto& c) { return T(summed::MonthByDay(c, kDec1, kDec31, kAll).totalProfit); }, "118.00"},
          {"per day commission",
           [&](auto& c) { return T(summed::MonthByDay(c, kDec1, kDec31, kAll).totalTicheng); }, "12.00"},
          {"per day, 收银员",
           [&](auto& c) { return T(summed::MonthByDay(c, kDec1, kDec31, kCashier).totalMoney); }, "60.00"},
          {"per day, 管理员",
           [&](auto& c) { return T(summed::MonthByDay(c, kDec1, kDec31, kAdmin).totalMoney); }, "160.00"},
          // Every line once: 345.00 in 20 units, bookings as unclassified.
          {"per class amount",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kAll).totalSubtotal); }, "345.00"},
          {"per class units",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kAll).totalAmount); }, "20.0"},
          // 管理员's lines only: the card fee D of his second is not his, nor P's
          // line of the number he shares with 收银员.
          {"per class, 管理员",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kAdmin).totalSubtotal); },
           "160.00"},
          {"per class units, 管理员",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kAdmin).totalAmount); }, "10.0"},
          {"per class, 收银员",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kCashier).totalSubtotal); },
           "60.00"},
          {"per class units, 收银员",
           [&](auto& c) { return T(summed::MonthByClass(c, kDec1, kDec31, kCashier).totalAmount); }, "7.0"},
          // The two cashiers' lines add up to every sale line.
          {"page per class, both cashiers",
           [&](auto& c) {
             // 160.00 for 管理员 plus 60.00 for 收银员 gives 220.00, the same as the all-sellers per-day
             // total. This shows no sale line is lost or counted for both cashiers.
             return T(summed::MonthPageFigures(c, kDec1, kDec31, kAdmin).classes.totalSubtotal +
                      summed::MonthPageFigures(c, kDec1, kDec31, kCashier).classes.totalSubtotal);
           },
           "220.00"},
          {"report orders", [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kAll).orders.size()); },
           "11"},
          {"report total", [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kAll).totalMoney); },
           "220.00"},
          {"report profit", [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kAll).totalProfit); },
           "118.00"},
          {"report total_amount",
           [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kAll).totalAmount); }, "20.0"},
          {"report total_amount, 收银员",
           [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kCashier).totalAmount); }, "7.0"},
          {"report total_amount, 管理员",
           [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kAdmin).totalAmount); }, "10.0"},
          {"report chongzhi",
           [&](auto& c) { return T(MonthReportData(c, kDec1, kDec31, kCashier).chongzhi); }, "100.00"},
          // 前100名销售额 is its rows; the whole shop's lines beside it hold the bookings.
          {"top sum1", [&](auto& c) { return T(summed::TopSellers(c, kDec1, kDec31).sum1); }, "220.00"},
          {"top sum2", [&](auto& c) { return T(summed::TopSellers(c, kDec1, kDec31).sum2); }, "345.00"},
      });
  // Only days with sales get a row. The 16th (40.00), 17th (100.00) and 19th (70.00) leave 10.00
  // of the 220.00 to the 18th. Their commissions of 3.00 + 9.00 already make the month's 12.00.
  const MonthDays days = summed::MonthByDay(c(), kDec1, kDec31, kAll);
  ASSERT_EQ(days.rows.size(), 4u);
  EXPECT_EQ(days.rows[0].day, "2026-12-16");
  EXPECT_EQ(T(days.rows[0].totalMoney), "40.00");
  EXPECT_EQ(T(days.rows[0].ticheng), "3.00");
  EXPECT_EQ(T(days.rows[1].totalMoney), "100.00");
  EXPECT_EQ(T(days.rows[1].ticheng), "9.00");
  EXPECT_EQ(days.rows[2].day, "2026-12-18");
  EXPECT_EQ(days.rows[3].day, "2026-12-19");
  EXPECT_EQ(T(days.rows[3].totalMoney), "70.00");

  // The three classes add back to the month: 205 + 80 + 60 = 345.00. The 9.0 + 9.0 units leave 2.0
  // of the 20.0 to 美发.
  const ClassList classes = summed::MonthByClass(c(), kDec1, kDec31, kAll);
  ASSERT_EQ(classes.rows.size(), 3u);
  EXPECT_EQ(classes.rows[0].className, "未分类");  // nuts 80, card fees 25, recharge 100, count card 0
  EXPECT_EQ(T(classes.rows[0].subtotal), "205.00");
  EXPECT_EQ(T(classes.rows[0].amount), "9.0");
  EXPECT_EQ(classes.rows[1].className, "饮料");
  EXPECT_EQ(T(classes.rows[1].subtotal), "80.00");
  EXPECT_EQ(T(classes.rows[1].amount), "9.0");
  EXPECT_EQ(classes.rows[2].className, "美发");
  EXPECT_EQ(T(classes.rows[2].subtotal), "60.00");

  // One cashier's classes: P's tea is 收银员's, Q's nuts and haircut 管理员's.
  const ClassList cashier = summed::MonthByClass(c(), kDec1, kDec31, kCashier);
  // 收银员's two classes, 40.00 + 20.00, make the 60.00 of the per-class total checked above.
  ASSERT_EQ(cashier.rows.size(), 2u);
  EXPECT_EQ(cashier.rows[0].className, "饮料");
  EXPECT_EQ(T(cashier.rows[0].subtotal), "40.00");  // A 10 + B 20 - F 10 + P 20
  EXPECT_EQ(cashier.rows[1].className, "未分类");
  EXPECT_EQ(T(cashier.rows[1].subtotal), "20.00");  // K's nuts; H's count card 0

  // The four rows' sales, 80 + 80 + 0 + 60, make sum1's 220.00. The count-card row contributes
  // units but no money.
  const TopReport top = summed::TopSellers(c(), kDec1, kDec31);
  ASSERT_EQ(top.rows.size(), 4u);
  EXPECT_EQ(top.rows[0].name, "红茶");
  EXPECT_EQ(T(top.rows[0].sum3), "9.0");
  EXPECT_EQ(T(top.rows[0].sum4), "80.00");
  EXPECT_EQ(top.rows[1].name, "坚果");
  EXPECT_EQ(T(top.rows[1].sum4), "80.00");
  // The count-card uses have no goods row behind them, so their row carries goodsId -1.
  EXPECT_EQ(top.rows[2].goodsId, -1);  // the count-card uses, no goods row
  EXPECT_EQ(T(top.rows[2].sum3), "2.0");
  EXPECT_EQ(top.rows[3].name, "剪发");
  EXPECT_EQ(T(top.rows[3].sum4), "60.00");
}

// On the 19th, P (收银员, 20.00) and Q (管理员, 50.00) share one order number. Each filter must keep
// only its own order's lines.
TEST_P(GoldenStatisticsTest, TheSharedNumberOfTwoCashiers) {
  const QDate d19 = kGoldenTwoCashiersDay;
  Check(c(),
        {
            {"list, 收银员", [&](auto& c) { return T(DayOrders(c, d19, kCashier).totalMoney); }, "20.00"},
            {"list, 管理员", [&](auto& c) { return T(DayOrders(c, d19, kAdmin).totalMoney); }, "50.00"},
            {"report lines, 收银员", [&](auto& c) { return T(DayReportData(c, d19, kCashier).lines.size()); },
             "1"},
            {"report lines, 管理员", [&](auto& c) { return T(DayReportData(c, d19, kAdmin).lines.size()); },
             "2"},
            {"per class, 收银员",
             [&](auto& c) { return T(summed::MonthByClass(c, d19, d19, kCashier).totalSubtotal); }, "20.00"},
            {"per class, 管理员",
             [&](auto& c) { return T(summed::MonthByClass(c, d19, d19, kAdmin).totalSubtotal); }, "50.00"},
            {"per class units, 收银员",
             [&](auto& c) { return T(summed::MonthByClass(c, d19, d19, kCashier).totalAmount); }, "2.0"},
            {"total_amount, 收银员",
             [&](auto& c) { return T(MonthReportData(c, d19, d19, kCashier).totalAmount); }, "2.0"},
            {"total_amount, 管理员",
             [&](auto& c) { return T(MonthReportData(c, d19, d19, kAdmin).totalAmount); }, "2.0"},
        });
  // The report places P's line under P and Q's two under Q.
  const DayReport r = DayReportData(c(), d19, kAll);
  // The asserts rely on P being listed before Q. Q's two lines follow P's one.
  ASSERT_EQ(r.orders.size(), 2u);
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0].orderRowid, r.orders[0].rowid);
  EXPECT_EQ(r.lines[0].barcode, "T1");
  EXPECT_EQ(r.lines[1].orderRowid, r.orders[1].rowid);
  EXPECT_EQ(r.lines[2].orderRowid, r.orders[1].rowid);
  EXPECT_EQ(r.lines[2].barcode, "S1");
}

TEST_P(GoldenStatisticsTest, YearPageAndReport) {
  // This year summary goes through summed:: and so follows the parameter; the year report below
  // does too.
  const YearSummary y = summed::YearFigures(c(), 2026);
  EXPECT_EQ(y.orders, 15);
  EXPECT_EQ(T(y.totalMoney), "355.00");  // card fees and recharges included
  EXPECT_EQ(T(y.profit), "247.00");
  // The page's three figures on one base, and saying which.
  const YearTexts t = YearSummaryTexts(y);
  EXPECT_EQ(t.total, "年销售额（含办卡、充值）: ￥355.00");
  EXPECT_EQ(t.profit, "年毛利润（含办卡、充值）: ￥247.00");
  // The rate is profit over total: 247 / 355 = 0.69577, printed to two decimal places as 69.58%.
  EXPECT_EQ(t.rate, "年利润率（含办卡、充值）: 69.58%");  // 247 / 355
  EXPECT_EQ(t.orders, "销售单数（含办卡、充值）: 15");
  EXPECT_EQ(YearSummaryTexts(summed::YearFigures(c(), 2024)).rate, "年利润率（含办卡、充值）: 0.00%");
  EXPECT_EQ(T(y.recharge), "100.00");
  EXPECT_EQ(T(y.gifts), "20.00");
  EXPECT_EQ(y.members, 2);
  EXPECT_EQ(summed::YearFigures(c(), 2025).orders, 1);

  // The report lists only November and December. The total of 21.0 units is one more than
  // December's 20.0 counted per class.
  const YearReport r = summed::YearReportData(c(), 2026);
  ASSERT_EQ(r.months.size(), 2u);
  EXPECT_EQ(r.months[0].yue, "11");
  EXPECT_EQ(T(r.months[0].sum3), "4.00");
  EXPECT_EQ(r.months[1].yue, "12");
  EXPECT_EQ(T(r.months[1].sum1), "345.00");
  EXPECT_EQ(T(r.months[1].sum2), "102.00");
  // The report's profit total equals the summary's 247.00 above.
  EXPECT_EQ(T(r.sum3), "247.00");
  EXPECT_EQ(T(r.totalAmount), "21.0");
}

TEST_P(GoldenStatisticsTest, CommissionAndStockPages) {
  // The 8.00 commission total here differs from the month page's 12.00 per-day commission, so each
  // figure is pinned separately.
  const CommissionList l = summed::Commissions(c(), kDec1, kDec31);
  EXPECT_EQ(T(l.totalSales), "220.00");
  EXPECT_EQ(T(l.totalCommission), "8.00");
  EXPECT_EQ(T(l.totalAmount), "15.0");
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_EQ(l.rows[0].name, "红茶");
  EXPECT_EQ(T(l.rows[0].salemoney), "80.00");
  EXPECT_EQ(T(l.rows[0].tcmoney), "3.00");
  EXPECT_EQ(l.rows[0].barcode, "T1");
  EXPECT_EQ(l.rows[1].name, "坚果");
  EXPECT_EQ(l.rows[2].name, "剪发");

  // StockByClass takes only the connection, so it reads the same under every parameter.
  const StockList s = StockByClass(c());
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].className, "饮料");
  EXPECT_EQ(T(s.rows[0].sale), "200.00");
  EXPECT_EQ(s.rows[1].className, "未分类");
  EXPECT_EQ(T(s.totalCost), "180.00");
  EXPECT_EQ(T(s.totalGain), "120.00");
  // The numbers fit gain over cost plus gain: 120 / (180 + 120) = 40, which is EXPECT_DOUBLE_EQ
  // against a percentage.
  EXPECT_DOUBLE_EQ(s.totalRate, 40);
}

TEST_P(GoldenStatisticsTest, AnalysisAndSalespeople) {
  // None of these calls goes through summed::. The 16th's turnover of 50.00 matches the day
  // report's order total, card fee D included.
  const auto byDay = bo::analysis::TurnoverBy(c(), bo::analysis::Grouping::Day, kDec1, kDec31);
  EXPECT_EQ(T(byDay.at("2026-12-16")), "50.00");
  EXPECT_EQ(T(byDay.at("2026-12-17")), "215.00");
  const auto sold = bo::analysis::GoodsTotals(c(), kDec1, kDec31, true);
  ASSERT_FALSE(sold.empty());
  EXPECT_EQ(sold[0].name, "红茶");
  EXPECT_EQ(sold[0].value, 9);
  const auto sales = bo::SalesByPerson(c(), kDec1, kDec31);
  // xiaoWang comes from the GoldenShop returned in SetUp, so the key is the one the golden orders
  // were filed under.
  EXPECT_EQ(T(sales.at(g.xiaoWang)), "70.00");
}

// The third argument names each instantiation, so failures read as ReadNow, KeptAllClosed or
// KeptBefore18th instead of an index.
INSTANTIATE_TEST_SUITE_P(Readings, GoldenStatisticsTest,
                         ::testing::Values(Reading::Now, Reading::KeptAllClosed, Reading::KeptBefore18th),
                         [](const ::testing::TestParamInfo<Reading>& info) {
                           switch (info.param) {
                             case Reading::Now:
                               return "ReadNow";
                             case Reading::KeptAllClosed:
                               return "KeptAllClosed";
                             case Reading::KeptBefore18th:
                               return "KeptBefore18th";
                           }
                           // Reached only by a value outside the three listed, which the Values
                           // above never produce.
                           return "";
                         });

}  // namespace
}  // namespace shop::test
