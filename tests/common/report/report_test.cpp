// Report templates: reading, laying out over bound data, formats, PDF output.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include "backoffice/statistics/statistics_reports.h"
#include "common/report/report_print.h"
#include "common/report/report_template.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using namespace report;
namespace stats = bo::stats;

const char* const kGood = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="t" margin="10">
  <band type="title" height="10"><text x="0" y="0" width="100" height="10">[title]</text></band>
  <band type="masterData" dataset="Dataset1" height="6">
    <text x="0" y="0" width="40" height="6">[Dataset1."order_id"]</text>
    <text x="40" y="0" width="40" height="6" format="￥0.00">[Dataset1."total_money"]</text>
    <line x1="0" y1="6" x2="190" y2="6"/>
  </band>
  <band type="detailData" dataset="lines" master="Dataset1" key="order_id" height="5">
    <text x="5" y="0" width="40" height="5">[lines."name"]</text>
  </band>
  <band type="summary" height="6"><text x="0" y="0" width="80" height="6" format="￥0.00">合计[SUM(Dataset1."total_money")]</text></band>
  <band type="pageFooter" height="6"><text x="0" y="0" width="80" height="6">[Page#]/[TotalPages#]</text></band>
</report>
)";

// Builds one master row per order with a total of 1.5, plus two lines rows that share its id, so
// with kGood each order takes 6 + 2 × 5 = 16 mm of page. The only variable answered is title,
// matched without regard to case; every other name gets nullopt.
ReportData SampleData(int orders) {
  ReportData d;
  ReportDataset o{"Dataset1", {"order_id", "total_money"}, {}};
  ReportDataset l{"lines", {"order_id", "name"}, {}};
  for (int i = 0; i < orders; ++i) {
    const QString id = QStringLiteral("A%1").arg(i);
    o.addRow({id, QVariant::fromValue(Money::FromDouble(1.5))});
    l.addRow({id, QStringLiteral("甲%1").arg(i)});
    l.addRow({id, QStringLiteral("乙%1").arg(i)});
  }
  d.add(o);
  d.add(l);
  d.variables = [](const QString& name, const ReportCursor&) -> std::optional<QVariant> {
    if (name.compare("TITLE", Qt::CaseInsensitive) == 0) return QStringLiteral("标题");
    return std::nullopt;
  };
  return d;
}

// One row of the reader table: message is a fragment the error text must contain, and line is the
// line the error must report, 0 where there is none.
struct ReaderCase {
  const char* name;
  QByteArray xml;  // empty: the file is missing
  bool ok;
  const char* message;  // part of the error text
  int line;
};

// Every case writes the same file name, so each error can be checked for naming dayReport.xrpt.
TEST(ReportTemplate, ReaderTable) {
  const ReaderCase cases[] = {
      {"good", kGood, true, "", 0},
      {"unknown band", "<report>\n<band type=\"groupHeader\" height=\"5\"/>\n</report>", false,
       "未知的带区类型", 2},
      {"data band without dataset", "<report>\n<band type=\"masterData\" height=\"5\"/>\n</report>", false,
       "dataset", 2},
      // Qt's English words stay in the log; the user reads ours.
      {"broken XML", "<report>\n<band type=\"title\" height=\"5\">\n</report>", false,
       "报表模板 dayReport.xrpt 第 3 行：文件格式已损坏（标记不成对，或含有不允许的字符）", 3},
      {"cut short", "<report>\n<band type=\"title\" height=\"5\">\n", false,
       "报表模板 dayReport.xrpt 第 3 行：文件不完整，内容在结尾之前就中断了", 3},
      {"bad number", "<report>\n<band type=\"title\" height=\"abc\"/>\n</report>", false, "abc", 2},
      {"missing file", "", false, "文件不存在", 0},
  };
  QTemporaryDir dir;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("dayReport.xrpt"));
    // Removed first so that a case with empty xml finds no file left over from the case before it;
    // that is how the missing-file case is made.
    QFile::remove(path);
    if (!c.xml.isEmpty()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.xml);
    }
    const TemplateResult r = ReadTemplate(path);
    EXPECT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(r.error.text().contains(QString::fromUtf8(c.message))) << r.error.text().toStdString();
      EXPECT_TRUE(r.error.text().contains("dayReport.xrpt"));
      EXPECT_EQ(r.error.line, c.line);
    }
  }
}

TEST(ReportTemplate, UnknownDatasetOrFieldIsAnErrorWithItsLine) {
  const TemplateResult t = ParseTemplate(kGood, "t.xrpt");
  ASSERT_TRUE(t.ok());
  ReportData noLines;
  noLines.add({"Dataset1", {"order_id", "total_money"}, {}});
  PrepareResult r = Prepare(*t.tmpl, noLines);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error.text().contains("未知的数据集“lines”"));
  EXPECT_EQ(r.error.line, 9);
  ReportData noField;
  noField.add({"Dataset1", {"order_id"}, {}});
  noField.add({"lines", {"order_id", "name"}, {}});
  r = Prepare(*t.tmpl, noField);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error.text().contains("total_money"));
}

TEST(ReportLayout, DetailLinesUnderTheirMasterAndPageNumbers) {
  const TemplateResult t = ParseTemplate(kGood, "t.xrpt");
  // Two orders fit on one page, so the footer reads 1/1 and the summary adds the two totals of 1.5
  // to 3.00.
  const PrepareResult r = Prepare(*t.tmpl, SampleData(2));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.doc->pages.size(), 1u);
  const QStringList texts = r.doc->pages[0].texts();
  EXPECT_EQ(texts, QStringList({"标题", "A0", "￥1.50", "甲0", "乙0", "A1", "￥1.50", "甲1", "乙1",
                                "合计￥3.00", "1/1"}));
  // The first line of the first order sits right below its master row.
  const auto& items = r.doc->pages[0].items;
  // items also holds the master band's line, which texts() leaves out, so the order is title, id,
  // money, line, and the first detail text at index 4. Its top is margin 10 + title 10 + master
  // row 6 = 26.
  EXPECT_DOUBLE_EQ(items[0].rect.top(), 10);
  EXPECT_DOUBLE_EQ(items[4].rect.top(), 26);
}

TEST(ReportLayout, BreaksPagesAndNumbersThem) {
  const TemplateResult t = ParseTemplate(kGood, "t.xrpt");
  // 297 - 10 - 10 - 6 footer: 271 mm; title 10; each order 16 mm.
  const PrepareResult r = Prepare(*t.tmpl, SampleData(40));
  ASSERT_TRUE(r.ok());
  ASSERT_GE(r.doc->pages.size(), 3u);
  const QString last = QString::number(r.doc->pages.size());
  EXPECT_EQ(r.doc->pages[0].texts().last(), "1/" + last);
  EXPECT_EQ(r.doc->pages.back().texts().last(), last + "/" + last);
  // No item may run past the bottom margin at 297 − 10 = 287 mm; the 1e-6 absorbs rounding in the
  // layout's sums.
  for (const ReportPage& p : r.doc->pages)
    for (const DrawItem& i : p.items) EXPECT_LE(i.rect.bottom(), 297 - 10 + 1e-6);
}

// Money rounds 2.675 up to 2.68, a result that rounds to zero loses its sign, and #0.00 puts the
// minus before the currency sign. A null formats as zero, text that is no number passes through
// unchanged, 0.## drops trailing zeros and 0.0# keeps at least one decimal.
TEST(ReportFormat, Table) {
  struct Case {
    QVariant value;
    const char* format;
    const char* expected;
  } cases[] = {
      {QVariant::fromValue(Money::FromDouble(2.675)), "￥0.00", "￥2.68"},
      {QVariant::fromValue(Money::FromDouble(-0.004)), "￥0.00", "￥0.00"},
      {QVariant::fromValue(Money::FromDouble(-3.456)), "￥#0.00", "-￥3.46"},
      {QVariant(), "￥0.00", "￥0.00"},
      {1234567.891, "%2.2m", "￥1,234,567.89"},
      {12.5, "0.0", "12.5"},
      {-0.04, "0.0", "0.0"},
      {7, "%d", "7"},
      {64.8275, "%.2n", "64.83"},
      {"2026-03-10 09:05:00", "hh:mm:ss", "09:05:00"},
      {"2026-03-10 09:05:00", "yyyy年MM月", "2026年03月"},
      {"abc", "￥0.00", "abc"},
      {QVariant::fromValue(Money::FromYuan(5)), "", "5.00"},
      // Up to two decimals, none where there are none: a count reads "281", never "281.0".
      {281.0, "0.##", "281"},
      {85.714285, "0.##", "85.71"},
      {1.5, "0.##", "1.5"},
      {-0.004, "0.##", "0"},
      {12.0, "0.0#", "12.0"},
      {12.345, "0.0#", "12.35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatValue(c.value, QString::fromUtf8(c.format)).toStdString(), c.expected);
  }
}

// Counts page objects by finding each /Type /Page and skipping those followed by s, which are
// /Pages tree nodes. The pattern is 11 bytes long, so i + 11 is the byte after it. Returns −1 if
// the file cannot be opened.
int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray b = f.readAll();
  int n = 0;
  for (qsizetype i = b.indexOf("/Type /Page"); i >= 0; i = b.indexOf("/Type /Page", i + 1))
    if (b.mid(i + 11, 1) != "s") ++n;
  return n;
}

// The title heads the first page above the column headings; later pages
// start with the headings.
TEST(ReportLayout, TitleAboveTheColumnHeadingsOnTheFirstPageOnly) {
  // No summary or footer here, so sixty master rows of 6 mm overflow one page and the second page
  // opens with the heading band.
  const QByteArray xml = R"(<report name="t" margin="10">
  <band type="title" height="10"><text x="0" y="0" width="100" height="10">[title]</text></band>
  <band type="pageHeader" height="8"><text x="0" y="1" width="40" height="6">流水号</text></band>
  <band type="masterData" dataset="Dataset1" height="6">
    <text x="0" y="0" width="40" height="6">[Dataset1."order_id"]</text>
  </band>
</report>)";
  const TemplateResult t = ParseTemplate(xml, "t.xrpt");
  ASSERT_TRUE(t.ok()) << t.error.text().toStdString();
  const PrepareResult r = Prepare(*t.tmpl, SampleData(60));
  ASSERT_TRUE(r.ok());
  ASSERT_GE(r.doc->pages.size(), 2u);
  const auto& first = r.doc->pages[0].items;
  EXPECT_EQ(r.doc->pages[0].texts().mid(0, 3), QStringList({"标题", "流水号", "A0"}));
  // The title sits at the 10 mm margin.
  EXPECT_DOUBLE_EQ(first[0].rect.top(), 10);
  EXPECT_DOUBLE_EQ(first[1].rect.top(), 21);  // below the title's 10 mm, 1 mm into the headings
  // The first row starts at margin 10 + title 10 + the heading band's 8 = 28.
  EXPECT_DOUBLE_EQ(first[2].rect.top(), 28);
  const auto& second = r.doc->pages[1];
  EXPECT_FALSE(second.texts().contains("标题"));
  EXPECT_EQ(second.texts().front(), "流水号");
  // Without the title, the heading band starts at the margin, so its text is at 10 + 1 = 11.
  EXPECT_DOUBLE_EQ(second.items[0].rect.top(), 11);
}

TEST(ReportPdf, PageCountAndUnwritablePath) {
  const TemplateResult t = ParseTemplate(kGood, "t.xrpt");
  const PrepareResult r = Prepare(*t.tmpl, SampleData(40));
  ASSERT_TRUE(r.ok());
  QTemporaryDir dir;
  const QString path = dir.filePath("r.pdf");
  QString error;
  ASSERT_TRUE(ExportPdf(*r.doc, path, &error)) << error.toStdString();
  // One PDF page per laid-out page.
  EXPECT_EQ(PdfPages(path), static_cast<int>(r.doc->pages.size()));
  // A path under a folder that does not exist makes ExportPdf return false, and its error text
  // says it cannot write.
  EXPECT_FALSE(ExportPdf(*r.doc, dir.filePath("no/such/folder/r.pdf"), &error));
  EXPECT_TRUE(error.contains("无法写入")) << error.toStdString();
}

// The shipped day report over the shop's orders.
TEST(ShippedTemplates, DayReportListsEachOrdersLinesUnderIt) {
  TempShop shop;
  auto& c = shop.conn();
  AddSalesperson(c, "小王");
  const int64_t tea = AddGoods(c, {.barcode = "T1", .name = "红茶", .price = 10, .guige = "500ml"});
  // Thirty orders of two lines each overflow the first page. Each id is 603101 followed by i
  // padded to five digits, so the first is 60310100000, and only that first order carries a
  // salesperson.
  for (int i = 0; i < 30; ++i)
    AddOrder(c, {.orderId = QStringLiteral("603101%1").arg(i, 5, 10, QLatin1Char('0')).toStdString(),
                 .date = "2026-03-10 10:00:00",
                 .seller = "管理员",
                 .salesId = i == 0 ? 1 : 0,
                 .lines = {{tea, "T1", 1, 10}, {tea, "T1", 2, 18}}});
  const stats::DayReport data = stats::DayReportData(c, QDate(2026, 3, 10), QString());
  report::ReportData bound = bo::DayReportBinding(data, QDate(2026, 3, 10));
  bound.add(bo::SettingDataset(c));
  const TemplateResult tmpl =
      ReadTemplate(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/dayReport.xrpt"));
  ASSERT_TRUE(tmpl.ok()) << tmpl.error.text().toStdString();
  const PrepareResult r = Prepare(*tmpl.tmpl, bound);
  ASSERT_TRUE(r.ok()) << r.error.text().toStdString();
  ASSERT_GE(r.doc->pages.size(), 2u);
  const QStringList first = r.doc->pages[0].texts();
  EXPECT_TRUE(first.contains("日期：2026-03-10"));
  const qsizetype order = first.indexOf("60310100000");
  ASSERT_GE(order, 0);
  EXPECT_EQ(first[order + 3], "小王");  // Sales_name
  // The lines under their own headings; discounts as the percent they are.
  EXPECT_EQ(first.mid(order + 7, 7),
            QStringList({"条码", "商品名称", "规格", "数量", "单价", "折扣%", "小计"}));
  // The discount reads as a percent of the full price: 10 for one at 10 gives 100, and 18 for two
  // at 10 gives 18 / 20 = 90.
  EXPECT_EQ(first.mid(order + 14, 7), QStringList({"T1", "红茶", "500ml", "1", "￥10.00", "100", "￥10.00"}));
  EXPECT_EQ(first.mid(order + 21, 7), QStringList({"T1", "红茶", "500ml", "2", "￥10.00", "90", "￥18.00"}));
  EXPECT_TRUE(r.doc->pages.back().texts().contains("合计："));
}

// With no orders, each shipped report still reads, binds its fields and fits on one page.
TEST(ShippedTemplates, EveryStemReadsAndLaysOutEmpty) {
  TempShop shop;
  auto& c = shop.conn();
  const QDate d(2026, 3, 10);
  struct Stem {
    const char* stem;
    report::ReportData data;
  } stems[] = {
      {bo::kDayReport, bo::DayReportBinding(stats::DayReportData(c, d, {}), d)},
      {bo::kMonthReport, bo::MonthReportBinding(stats::MonthReportData(c, d, d, {}), d, d)},
      {bo::kTopReport, bo::TopReportBinding(stats::TopSellers(c, d, d), d, d)},
      {bo::kYearReport, bo::YearReportBinding(stats::YearReportData(c, 2026), 2026)},
      {bo::kAlarmReport, bo::AlarmReportBinding(stats::LowStockList(c))},
  };
  for (Stem& s : stems) {
    SCOPED_TRACE(s.stem);
    // The loop takes each stem by reference, so the settings dataset is added to that stem's own
    // data before Prepare.
    s.data.add(bo::SettingDataset(c));
    const TemplateResult t =
        ReadTemplate(TemplatePath(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/"), s.stem));
    ASSERT_TRUE(t.ok()) << t.error.text().toStdString();
    const PrepareResult r = Prepare(*t.tmpl, s.data);
    ASSERT_TRUE(r.ok()) << r.error.text().toStdString();
    EXPECT_EQ(r.doc->pages.size(), 1u);
  }
}

TEST(ShippedTemplates, EveryTitleStandsAboveItsColumnHeadings) {
  TempShop shop;
  auto& c = shop.conn();
  const QDate d(2026, 3, 10);
  struct Stem {
    const char* stem;
    report::ReportData data;
  } stems[] = {
      {bo::kDayReport, bo::DayReportBinding(stats::DayReportData(c, d, {}), d)},
      {bo::kMonthReport, bo::MonthReportBinding(stats::MonthReportData(c, d, d, {}), d, d)},
      {bo::kTopReport, bo::TopReportBinding(stats::TopSellers(c, d, d), d, d)},
      {bo::kYearReport, bo::YearReportBinding(stats::YearReportData(c, 2026), 2026)},
      {bo::kAlarmReport, bo::AlarmReportBinding(stats::LowStockList(c))},
  };
  for (Stem& s : stems) {
    SCOPED_TRACE(s.stem);
    s.data.add(bo::SettingDataset(c));
    const TemplateResult t =
        ReadTemplate(TemplatePath(QStringLiteral(SHOP_SOURCE_DIR "/resources/reports/"), s.stem));
    ASSERT_TRUE(t.ok()) << t.error.text().toStdString();
    const TemplateBand* title = t.tmpl->band(BandType::Title);
    const TemplateBand* header = t.tmpl->band(BandType::PageHeader);
    ASSERT_TRUE(title && header);
    const PrepareResult r = Prepare(*t.tmpl, s.data);
    ASSERT_TRUE(r.ok()) << r.error.text().toStdString();
    // The title's items come first, then the headings', each heading below the title's band.
    const auto& items = r.doc->pages[0].items;
    ASSERT_GE(items.size(), title->items.size() + header->items.size());
    // A page's header items follow its title items, so the first title->items.size() items must
    // end within margin + title height, and the next header->items.size() items must start at or
    // below it.
    const double titleBottom = t.tmpl->margin + title->height;
    for (size_t i = 0; i < title->items.size(); ++i)
      EXPECT_LE(items[i].rect.bottom(), titleBottom + 1e-6) << i;
    for (size_t i = 0; i < header->items.size(); ++i)
      EXPECT_GE(items[title->items.size() + i].rect.top(), titleBottom - 1e-6) << i;
  }
}

TEST(ShippedTemplates, BuiltInWhereTheFolderHasNoneAndTheFoldersOwnWins) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  // An empty program folder still has every report.
  for (const char* stem :
       {bo::kDayReport, bo::kMonthReport, bo::kTopReport, bo::kYearReport, bo::kAlarmReport, "saleReport"}) {
    // With no template file in the folder, ReadReportTemplate still yields a layout with bands for
    // every stem listed.
    const TemplateResult t = ReadReportTemplate(folder, QString::fromLatin1(stem));
    ASSERT_TRUE(t.ok()) << stem << ": " << t.error.text().toStdString();
    EXPECT_FALSE(t.tmpl->bands.empty()) << stem;
  }
  // The shop's own layout is used when it has one.
  QFile own(TemplatePath(folder, "dayReport"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write(kGood);
  own.close();
  const TemplateResult t = ReadReportTemplate(folder, "dayReport");
  ASSERT_TRUE(t.ok());
  // Writing kGood as dayReport in the folder overrides the built-in layout, as the name t read
  // back shows.
  EXPECT_EQ(t.tmpl->name, "t");
  // A stem the program does not know names the folder's file.
  const TemplateResult none = ReadReportTemplate(folder, "noSuchReport");
  EXPECT_FALSE(none.ok());
  // The error names only the file, as stem plus .xrpt, with no line in it.
  EXPECT_EQ(none.error.text(), "报表模板 noSuchReport.xrpt：文件不存在");
}

TEST(ShippedTemplates, AReportRunsFromAnEmptyFolder) {
  TempShop shop;
  QTemporaryDir dir;
  const QDate d(2026, 3, 10);
  ReportData data = bo::DayReportBinding(stats::DayReportData(shop.conn(), d, {}), d);
  data.add(bo::SettingDataset(shop.conn()));
  QString shown;
  // The folder is empty, so the built-in day report runs; the callback receives the preview
  // dialog, whose object name is the stem followed by Preview.
  EXPECT_TRUE(RunReport(dir.path() + QLatin1Char('/'), bo::kDayReport, data, nullptr,
                        [&](QDialog& dialog) { shown = dialog.objectName(); }));
  EXPECT_EQ(shown, "dayReportPreview");
}

}  // namespace
}  // namespace shop::test
