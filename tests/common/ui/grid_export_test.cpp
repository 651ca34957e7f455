// The shared grid export: the cells a grid shows, numbers as numbers, and
// the workbook read back from its sheet XML.
#include "common/ui/grid_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>

#include "common/ui/datagrid.h"
#include "common/ui/sqlrowmodel.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

namespace shop::test {
namespace {

using ui::ColumnKind;
using ui::ExportCell;

// Two goodschange rows go through a SqlRowModel into a DataGrid. Column 0 carries a footer caption
// and column 2 a footer sum.
class GridExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = shop.conn();
    // The rows are inserted before setQuery and refresh, so the model's first load sees both.
    c.exec(
        "INSERT INTO goodschange (barcode, name, amount, reason, change_date, remark) VALUES (?,?,?,?,?,?)",
        "690001", "矿泉水", 3.0, "损坏", "2026-03-01", "");
    c.exec(
        "INSERT INTO goodschange (barcode, name, amount, reason, change_date, remark) VALUES (?,?,?,?,?,?)",
        "690002", "薯片", 2.5, "赠送", "2026-03-02", "送客户");
    model.setConnection(&c);
    // The kinds Number, Money and Flag decide how a column's cells are exported. Columns given no
    // kind export as text.
    model.setColumns({{"barcode", "商品条码"},
                      {"name", "商品名称"},
                      {"amount", "异动数量", ColumnKind::Number},
                      {"price", "金额", ColumnKind::Money},
                      {"flag", "特价", ColumnKind::Flag},
                      {"remark", "备注"}});
    // Price works out to 3 × 4.125 = 12.375 and 2.5 × 4.125 = 10.3125. The flag is -1 for amount
    // 3, which is over 2.9, and 0 for 2.5.
    model.setQuery(
        "SELECT barcode, name, amount, amount * 4.125 AS price, "
        "CASE WHEN amount > 2.9 THEN -1 ELSE 0 END AS flag, remark FROM goodschange ORDER BY change_id");
    model.refresh();
    grid.setModel(&model);
    grid.setFooterText(0, QStringLiteral("合计:"));
    // The footer sums the amount column: 3 + 2.5 = 5.5.
    grid.setFooterSum(2);
  }

  TempShop shop;
  ui::SqlRowModel model;
  ui::DataGrid grid;
};

TEST_F(GridExportTest, ShownColumnsAndValuesWithNumbersAsNumbers) {
  // With the name column hidden, it is dropped from the captions, from every row and from the
  // footer.
  grid.setColumnHidden(1, true);
  const ui::ExportTable t = ui::GridExportTable(grid);
  EXPECT_EQ(t.captions, (QStringList{"商品条码", "异动数量", "金额", "特价", "备注"}));
  ASSERT_EQ(t.rows.size(), 2u);
  // A flag of -1 exports as the text "√". A flag of 0 and an empty remark both export as an empty
  // ExportCell.
  EXPECT_EQ(t.rows[0],
            (std::vector<ExportCell>{ExportCell::Text("690001"), ExportCell::Num(3),
                                     ExportCell::MoneyCell(12.375), ExportCell::Text("√"), ExportCell{}}));
  EXPECT_EQ(t.rows[1][4], ExportCell::Text("送客户"));
  EXPECT_EQ(t.rows[1][3], ExportCell{});
  // The footer keeps only the shown columns: the caption, the sum 5.5 as a number, then empties.
  EXPECT_EQ(t.footer, (std::vector<ExportCell>{ExportCell::Text("合计:"), ExportCell::Num(5.5), ExportCell{},
                                               ExportCell{}, ExportCell{}}));
}

TEST_F(GridExportTest, MovedColumnsExportInShownOrder) {
  // moveSection shows the name first, and the export follows the order shown, not the model's
  // order.
  grid.horizontalHeader()->moveSection(1, 0);
  EXPECT_EQ(ui::GridExportTable(grid).captions.mid(0, 2), (QStringList{"商品名称", "商品条码"}));
}

TEST_F(GridExportTest, WorkbookSheetHoldsTextsAndNumbers) {
  const QString path = QDir(shop.dir()).filePath("异动.xlsx");
  QString error;
  ASSERT_TRUE(ui::WriteXlsx(ui::GridExportTable(grid), path, &error)) << error.toStdString();
  // The sheet is read by running unzip on the written file, so this test needs an unzip program on
  // the path.
  QProcess unzip;
  unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
  ASSERT_TRUE(unzip.waitForFinished(10000));
  const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
  // Row 1 holds the captions, rows 2 and 3 the data, and row 4 the footer, with amount in column C
  // and price in D. So C2 is 3, D2 is 12.375 and C4 is the sum 5.5, each written as a bare value.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C2\"><v>3</v></c>"))) << sheet.toStdString();
  // The money cell carries a style index in its s attribute. The pattern accepts any index.
  EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>12.375</v></c>"))))
      << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C4\"><v>5.5</v></c>"))) << sheet.toStdString();
  // Texts go to the shared strings with their captions.
  QProcess strings;
  strings.start("unzip", {"-p", path, "xl/sharedStrings.xml"});
  ASSERT_TRUE(strings.waitForFinished(10000));
  const QString shared = QString::fromUtf8(strings.readAllStandardOutput());
  // Captions, cell texts and the footer caption all have to appear in the shared strings part.
  for (const char* s : {"商品条码", "矿泉水", "送客户", "合计:"})
    EXPECT_TRUE(shared.contains(QString::fromUtf8(s))) << s;
}

TEST_F(GridExportTest, UnwritablePathShowsAnErrorAndOffersNothing) {
  ScriptedPrompter prompter;
  // The save dialog is scripted to answer with a path inside a folder that does not exist.
  prompter.answerPath(shop.file("no-such-folder/out.xlsx"));
  bool opened = false;
  // The export returns false, and the callback that would open the file or folder is never called.
  EXPECT_FALSE(ui::ExportGridToExcel(grid, {}, [&](const QString&) { opened = true; }));
  EXPECT_EQ(prompter.count(ui::BoxKind::Error), 1);
  // The error names the path just as the dialog returned it.
  EXPECT_EQ(prompter.lastText(), "无法写入文件：" + shop.file("no-such-folder/out.xlsx"));
  EXPECT_EQ(prompter.count(ui::BoxKind::Info), 0);
  EXPECT_FALSE(opened);
}

TEST_F(GridExportTest, TheWrittenFileIsNamedWithItsFolderAndFileToOpen) {
  struct Row {
    const char* name;
    const char* button;  // nullptr: the box is closed
    QString opens;       // what the chosen button opens
  };
  // Each row scripts a different button of the final box. The closed row scripts none, so the box
  // ends without a choice and nothing is opened.
  for (const Row& r : {Row{"the file", "打开Excel文件", shop.file("out.xlsx")},
                       Row{"its folder", "打开文件夹", QFileInfo(shop.file("out.xlsx")).absolutePath()},
                       Row{"closed", nullptr, {}}}) {
    ScriptedPrompter prompter;
    // The path is answered without a suffix. The checks below expect the file to be written as
    // out.xlsx.
    prompter.answerPath(shop.file("out"));
    if (r.button) prompter.answerButton(QString::fromUtf8(r.button));
    QString opened;
    EXPECT_TRUE(ui::ExportGridToExcel(grid, {}, [&](const QString& p) { opened = p; })) << r.name;
    // The first recorded box is the save dialog, whose detail holds the file filter.
    EXPECT_EQ(prompter.boxes()[0].detail, QStringLiteral("Excel电子表格 (*.xlsx)")) << r.name;
    EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info) << r.name;
    // The message shows the path with the platform's native separators.
    EXPECT_EQ(prompter.lastText(), "已导出到 " + QDir::toNativeSeparators(shop.file("out.xlsx"))) << r.name;
    EXPECT_EQ(prompter.last().buttons, QStringList({"打开Excel文件", "打开文件夹", "关闭"})) << r.name;
    EXPECT_EQ(opened, r.opens) << r.name;
    // The file exists whichever button is chosen, since it is written before the box is shown.
    EXPECT_TRUE(QFile::exists(shop.file("out.xlsx"))) << r.name;
  }
}

}  // namespace
}  // namespace shop::test
