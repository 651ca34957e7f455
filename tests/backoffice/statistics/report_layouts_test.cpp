// The shipped report templates laid out over wide but ordinary figures (a
// 13-digit card, five-figure amounts, a return, a cashier named 收银员12), and
// measured on the laid-out pages as they are drawn: on every line no two
// texts come nearer each other than kLayoutMinGap, and no figure is cut by its box.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "backoffice/statistics/sales_record.h"
#include "backoffice/statistics/statistics_reports.h"
#include "common/report/report_print.h"
#include "common/report/report_template.h"
#include "common/services/statistics/statistics.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

// Millimetres of white between two texts of one line: less reads as one text
// ("￥203.76 收银员1").
constexpr double kLayoutMinGap = 2.0;

// This is the day that every fixture order falls on. The month and top reports read
// kLayoutDay.addDays(-9) to addDays(21), that is 1 to 31 March, and the year report reads all of
// 2026.
const QDate kLayoutDay(2026, 3, 10);

// The fixture is a temporary shop with one salesperson, one supplier and one goods item of wide
// figures, all dated kLayoutDay. It holds three sales, one return and one recharge, all on card
// 6200123456789 and the sales and return sold by 收银员12.
class ReportLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = shop.conn();
    // The id is kept for the saleReport layout; the three sales carry it, the return does not.
    salesId = AddSalesperson(c, "销售员小王");
    c.exec("INSERT INTO supplier (sup_id, sup_name) VALUES (7, '本地食品批发有限公司')");
    const int64_t milk = AddGoods(c, {.barcode = "6901234567892",
                                      .name = "进口特浓牛奶巧克力",
                                      .price = 1234.5,
                                      .costprice = 999.99,
                                      .className = "休闲零食",
                                      .guige = "500g×12",
                                      .amount = 2,
                                      .goodsNo = "YL-00123"});
    // This links the goods to supplier 7, inserted just above, so the long supplier name is there
    // for any report that joins goods to supplier.
    c.exec("INSERT INTO goodsIn (goods_id, pifa_id) VALUES (?, 7)", milk);
    // These are three like sales, ids 60310090000..60310090002 at 09:00:00..09:00:02. Each has two
    // lines of the same goods: 10 at 10580.67 and 1.5 at 1765.0.
    for (int i = 0; i < 3; ++i)
      AddOrder(c, {.orderId = "6031009000" + std::to_string(i),
                   .date = "2026-03-10 09:00:0" + std::to_string(i),
                   .seller = "收银员12",
                   .cardId = "6200123456789",
                   .salesId = salesId,
                   .totalCost = 9999.99,
                   .ticheng = 123.45,
                   .yinlian = 2345.67,
                   .lines = {{milk, "6901234567892", 10, 10580.67}, {milk, "6901234567892", 1.5, 1765.0}}});
    // A return: negative amounts are the widest figures.
    AddOrder(c, {.orderId = "60310100000",
                 .date = "2026-03-10 10:00:00",
                 .seller = "收银员12",
                 .cardId = "6200123456789",
                 .totalCost = -999.99,
                 .lines = {{milk, "6901234567892", -10, -12345.67}}});
    // This is a recharge on the same card. The day report test counts it among the orders that get
    // a 小计 heading.
    AddRecharge(c, "60310110000", "2026-03-10 11:00:00", "6200123456789", 10000, 500);
  }

  TempShop shop;
  int64_t salesId = 0;
};

// stem is both the trace label and the .xrpt file name; data builds that template's datasets from
// a connection and the salesperson id.
struct LayoutRow {
  const char* stem;
  std::function<report::ReportData(db::Connection&, int64_t salesId)> data;
};

// Figures, dates and numbers must show whole; a name may be cut with "…".
bool IsLaidOutFigure(const QString& text) {
  // The pattern takes an optional leading minus, an optional ￥, then only digits, '.', ',', ':',
  // '%', '-' or spaces. So "-￥12345.67" and "2026-03-10 09:00:02" are figures, while "收银员12" is
  // not.
  static const QRegularExpression figure(QStringLiteral("^-?￥?[-0-9.,:%\\s]+$"));
  return figure.match(text).hasMatch();
}

QString DescribeText(const report::DrawItem& d) {
  // The failure text gives the quoted text and its box's left and right edges, so a clash can be
  // found in the template.
  return QStringLiteral("“%1” at %2..%3 mm").arg(d.text).arg(d.rect.left()).arg(d.rect.right());
}

// Each layout's data is built, its template read from the source tree and prepared, then every
// page is measured.
TEST_F(ReportLayoutsTest, NoTwoTextsOfALineTouchAndNoFigureIsCut) {
  using namespace bo::stats;
  const QString all = QString::fromUtf8(kAllSellers);
  const LayoutRow layouts[] = {
      {"dayReport",
       [&](db::Connection& c, int64_t) {
         return bo::DayReportBinding(DayReportData(c, kLayoutDay, all), kLayoutDay);
       }},
      {"monthReport",
       [&](db::Connection& c, int64_t) {
         return bo::MonthReportBinding(
             MonthReportData(c, kLayoutDay.addDays(-9), kLayoutDay.addDays(21), all), kLayoutDay.addDays(-9),
             kLayoutDay.addDays(21));
       }},
      {"topReport",
       [&](db::Connection& c, int64_t) {
         return bo::TopReportBinding(TopSellers(c, kLayoutDay.addDays(-9), kLayoutDay.addDays(21)),
                                     kLayoutDay.addDays(-9), kLayoutDay.addDays(21));
       }},
      {"yearReport",
       [&](db::Connection& c, int64_t) { return bo::YearReportBinding(YearReportData(c, 2026), 2026); }},
      {"alarmReport", [&](db::Connection& c, int64_t) { return bo::AlarmReportBinding(LowStockList(c)); }},
      {"saleReport",
       [&](db::Connection& c, int64_t id) {
         // saleReport is the only layout that uses the salesperson id, reading that salesperson's
         // orders for March.
         return bo::SalesRecordData(c, id, kLayoutDay.addDays(-9), kLayoutDay.addDays(21));
       }},
  };
  for (const LayoutRow& l : layouts) {
    SCOPED_TRACE(l.stem);
    report::ReportData data = l.data(shop.conn(), salesId);
    // Every layout also gets the setting dataset, as the day report test below does.
    data.add(bo::SettingDataset(shop.conn()));
    const report::TemplateResult t = report::ReadTemplate(
        QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/%1.xrpt").arg(QLatin1String(l.stem)));
    ASSERT_TRUE(t.ok()) << t.error.text().toStdString();
    const report::PrepareResult r = report::Prepare(*t.tmpl, data);
    ASSERT_TRUE(r.ok()) << r.error.text().toStdString();
    // With no pages, every check below would pass with nothing measured.
    ASSERT_FALSE(r.doc->pages.empty());
    // texts counts non-blank text items over all pages. The check at the end needs more than 10,
    // so a layout that draws almost nothing fails.
    int texts = 0;
    for (const report::ReportPage& page : r.doc->pages) {
      std::vector<const report::DrawItem*> items;
      for (const report::DrawItem& d : page.items)
        if (d.kind == report::DrawItem::Kind::Text && !d.text.trimmed().isEmpty()) items.push_back(&d);
      texts += static_cast<int>(items.size());
      // What is drawn: the letters, cut to the box less its half millimetre each side.
      auto drawn = [&](const report::DrawItem& d) {
        // drawn clips the ink to the box less 0.5 mm per side. For example, box 10..40 with ink
        // 9.8..41 gives 10.5..39.5.
        const QRectF ink = report::TextInk(*r.doc, d);
        return std::pair(std::max(ink.left(), d.rect.left() + 0.5),
                         std::min(ink.right(), d.rect.right() - 0.5));
      };
      for (const report::DrawItem* a : items) {
        const QRectF ink = report::TextInk(*r.doc, *a);
        if (IsLaidOutFigure(a->text)) {
          // The 1e-6 slack lets ink that ends exactly at the inset pass despite floating rounding.
          EXPECT_GE(ink.left(), a->rect.left() + 0.5 - 1e-6) << "cut: " << DescribeText(*a).toStdString();
          EXPECT_LE(ink.right(), a->rect.right() - 0.5 + 1e-6) << "cut: " << DescribeText(*a).toStdString();
        }
        for (const report::DrawItem* b : items) {
          if (a == b) continue;
          // Two texts share a line only when their vertical spans overlap by more than 1e-6. Boxes
          // stacked edge to edge are two lines.
          const bool sameLine =
              a->rect.top() < b->rect.bottom() - 1e-6 && b->rect.top() < a->rect.bottom() - 1e-6;
          const auto [al, ar] = drawn(*a);
          const auto [bl, br] = drawn(*b);
          // Only a pair whose a starts no further right than b is measured, as b's left minus a's
          // right. For example, a drawn 10.5..30 and b drawn 33..50 gives 3 ≥ 2.
          if (!sameLine || al > bl) continue;  // each pair once, left one first
          EXPECT_GE(bl - ar, kLayoutMinGap)
              << DescribeText(*a).toStdString() << " and " << DescribeText(*b).toStdString();
        }
      }
    }
    EXPECT_GT(texts, 10);
  }
}

// The day report's lines sit under their order with headings of their own,
// and a line's amount ends under the order's 金额, not under 毛利润.
TEST_F(ReportLayoutsTest, TheDayReportsLinesCarryTheirOwnHeadings) {
  // This builds the same day data as the dayReport row of the test above.
  report::ReportData data = bo::DayReportBinding(
      bo::stats::DayReportData(shop.conn(), kLayoutDay, QString::fromUtf8(bo::stats::kAllSellers)),
      kLayoutDay);
  data.add(bo::SettingDataset(shop.conn()));
  const report::TemplateResult t =
      report::ReadTemplate(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/dayReport.xrpt"));
  ASSERT_TRUE(t.ok());
  const report::PrepareResult r = report::Prepare(*t.tmpl, data);
  ASSERT_TRUE(r.ok());
  // A single page puts every heading and amount in one coordinate space, so their edges compare
  // directly.
  ASSERT_EQ(r.doc->pages.size(), 1u);
  const std::vector<report::DrawItem>& items = r.doc->pages[0].items;
  auto find = [&](const QString& text) {
    std::vector<const report::DrawItem*> out;
    for (const report::DrawItem& d : items)
      if (d.kind == report::DrawItem::Kind::Text && d.text == text) out.push_back(&d);
    return out;
  };
  const auto amountHeading = find(QStringLiteral("金额")), profitHeading = find(QStringLiteral("毛利润"));
  // Each of these column headings must appear exactly once, since they are the reference edges
  // below.
  ASSERT_EQ(amountHeading.size(), 1u);
  ASSERT_EQ(profitHeading.size(), 1u);
  // One heading per order with lines (the recharge's "cz" line included), right above its first line.
  const auto headings = find(QStringLiteral("小计"));
  // The five headings are the three sales, the return and the recharge. On failure, every text of
  // the page is printed, joined by '|'.
  EXPECT_EQ(headings.size(), 5u) << r.doc->pages[0].texts().join('|').toStdString();
  for (const report::DrawItem* h : headings) {
    EXPECT_GT(h->rect.left(), amountHeading[0]->rect.left());
    EXPECT_DOUBLE_EQ(h->rect.right(), amountHeading[0]->rect.right());
    // A line amount counts as under the heading when a text starts exactly at the heading's bottom
    // and shares its right edge.
    const bool lineBelow = std::any_of(items.begin(), items.end(), [&](const report::DrawItem& l) {
      return l.kind == report::DrawItem::Kind::Text && std::abs(l.rect.top() - h->rect.bottom()) < 1e-6 &&
             std::abs(l.rect.right() - h->rect.right()) < 1e-6;
    });
    EXPECT_TRUE(lineBelow) << "a heading with no line amount right under it at " << h->rect.top();
  }
  int lineAmounts = 0;
  for (const report::DrawItem& d : items) {
    // ￥10580.67 is the first line of each of the three sales, hence three hits.
    if (d.text != QStringLiteral("￥10580.67")) continue;
    ++lineAmounts;
    // The amount's right edge must be at or left of 毛利润's left edge, within 1e-6.
    EXPECT_LT(d.rect.right(), profitHeading[0]->rect.left() + 1e-6);
  }
  EXPECT_EQ(lineAmounts, 3);
}

}  // namespace
}  // namespace shop::test
