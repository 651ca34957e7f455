// The grid's one rule for column widths: contents, titles and footers fit;
// figures are not pushed to the far edge; the page's widths are floors and
// the user's drags stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include "common/ui/datagrid.h"

namespace shop::ui {
namespace {

// The enumerators follow the order of the header labels set in SetUp, so kRate and kMoney are the
// fourth and fifth columns, the two that add() right-aligns.
enum Column { kCode, kDate, kName, kRate, kMoney };

// Two rows carry the widest texts. The first has a 13-digit code, a date with a time, and a
// five-figure money amount. The second has a name long enough to go past DataGrid::kFitMaxWidth,
// which the first test checks against.
class GridWidthsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("日期"), QStringLiteral("名称"),
                                     QStringLiteral("平均毛利率"), QStringLiteral("毛利润")});
    add("6901234567892", "2026-03-01 12:34:56", "矿泉水", "100.00%", "￥12,345.67");
    add("A1", "2026-03-02", "长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长的名字",
        "5.00%", "￥1.00");
    // The grid takes the model after both rows are in. Rows added later with add() reach the grid
    // through the same model, and the new-row tests depend on that.
    grid.setModel(&model);
  }
  void add(const char* code, const char* date, const char* name, const char* rate, const char* money) {
    QList<QStandardItem*> row;
    for (const char* t : {code, date, name, rate, money}) row << new QStandardItem(QString::fromUtf8(t));
    // Only the rate and money cells get right alignment. These are the figures the stretch test
    // means; the other three columns keep the default alignment.
    for (int c : {kRate, kMoney})
      row[c]->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    model.appendRow(row);
  }
  // The grid is resized and shown before the fit. It then waits for the window to be exposed and
  // flushes pending events, so fitColumns works against the real viewport width and not a size
  // from before the show.
  void showAt(int width) {
    grid.resize(width, 240);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QApplication::processEvents();
    grid.fitColumns();
  }
  // The width is measured in the grid's own font. The tests expect each column to be at least this
  // plus 8 pixels.
  int textWidth(const QString& t) const { return grid.fontMetrics().horizontalAdvance(t); }
  // Gives the right edge of a section in viewport coordinates, its position plus its size. A
  // section at 300 that is 120 wide ends at 420.
  int right(int column) const {
    const QHeaderView* h = grid.horizontalHeader();
    return h->sectionViewportPosition(column) + h->sectionSize(column);
  }

  // The model is declared before the grid, so the grid is destroyed first and never outlives the
  // model it shows.
  QStandardItemModel model;
  DataGrid grid;
};

TEST_F(GridWidthsTest, CellsTitlesAndFootersShowWhole) {
  // The footer is set before showAt, so the fit has a footer text to measure in the name column.
  grid.setFooterText(kName, QStringLiteral("会员数:100000"));
  showAt(1200);
  struct Row {
    const char* name;
    int column;
    QString text;
  };
  // Each row names a text that must fit whole in its column with 8 pixels to spare. The row's name
  // is printed when its check fails.
  for (const Row& r :
       {Row{"13-digit barcode", kCode, "6901234567892"}, Row{"date and time", kDate, "2026-03-01 12:34:56"},
        Row{"money", kMoney, QStringLiteral("￥12,345.67")},
        Row{"title", kRate, QStringLiteral("平均毛利率")},
        Row{"footer", kName, QStringLiteral("会员数:100000")}})
    EXPECT_GE(grid.columnWidth(r.column), textWidth(r.text) + 8) << r.name;
  // A long name stops at the cap; it is cut, not the grid.
  EXPECT_LE(grid.columnWidth(kName), DataGrid::kFitMaxWidth);
}

TEST_F(GridWidthsTest, AStretchedLastColumnOfFiguresStaysBesideItsNeighbours) {
  // The page asks for the last section to stretch. The fit turns this off when the last shown
  // column holds figures.
  grid.horizontalHeader()->setStretchLastSection(true);
  showAt(1400);
  EXPECT_FALSE(grid.horizontalHeader()->stretchLastSection());
  EXPECT_EQ(grid.columnWidth(kMoney), grid.fittedWidth(kMoney));
  // At 1400 wide, the fitted columns end more than 100 pixels short of the viewport's right edge,
  // so the money sits beside the rate and not at the far side.
  EXPECT_LT(right(kMoney), grid.viewport()->width() - 100);  // room left after it, not money at the edge

  // A last column of text stretches as the page asked.
  grid.setColumnHidden(kRate, true);
  // With rate and money hidden, name becomes the last shown column. It holds text, so the refit
  // gives back the stretch the page asked for.
  grid.setColumnHidden(kMoney, true);
  grid.fitColumns();
  EXPECT_TRUE(grid.horizontalHeader()->stretchLastSection());
}

TEST_F(GridWidthsTest, StretchedColumnsShareTheRoomLeftAndScrollWhenThereIsNone) {
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  showAt(300);
  // At 300 pixels the fitted widths add up to more than the viewport. Stretch mode then shrinks no
  // column below its fit, and the overflow shows as a horizontal scroll range.
  for (int c = kCode; c <= kMoney; ++c) EXPECT_EQ(grid.columnWidth(c), grid.fittedWidth(c)) << c;
  EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);

  // Wider: every column keeps what it needs and they share the rest, so a
  // date is not cut to an equal share.
  grid.resize(1500, 240);
  // The resize has to be processed before the refit, or the fit would still see the 300-pixel
  // viewport.
  QApplication::processEvents();
  grid.fitColumns();
  int total = 0;
  for (int c = kCode; c <= kMoney; ++c) {
    EXPECT_GE(grid.columnWidth(c), grid.fittedWidth(c)) << c;
    total += grid.columnWidth(c);
  }
  // The stretched columns fill the viewport exactly, with no gap and no overflow.
  EXPECT_EQ(total, grid.viewport()->width());
  // The surplus is shared out evenly on top of each fitted width. For example, fitted widths of
  // 100 and 160 with 40 each to spare become 140 and 200, not 170 apiece, so the date keeps its
  // extra width.
  EXPECT_EQ(grid.columnWidth(kDate) - grid.fittedWidth(kDate),
            grid.columnWidth(kCode) - grid.fittedWidth(kCode));
}

TEST_F(GridWidthsTest, APageWidthIsAFloorAndNewRowsOnlyWiden) {
  showAt(1200);
  // This width is set after the first fit. Because the check expects exactly 150, the rate
  // column's fitted width must be below that for the floor to win.
  grid.setColumnWidth(kRate, 150);  // the page's own width
  QApplication::processEvents();
  grid.fitColumns();
  EXPECT_EQ(grid.columnWidth(kRate), 150);
  const int code = grid.columnWidth(kCode);
  // The new 20-digit code is wider than any earlier one, so the refit must widen the code column.
  // Its rate of 1.00% is no wider than what is already there.
  add("69012345678901234567", "2026-03-03", "茶", "1.00%", "￥2.00");
  grid.fitColumns();
  EXPECT_GT(grid.columnWidth(kCode), code);
  EXPECT_GE(grid.columnWidth(kCode), textWidth("69012345678901234567") + 8);
  EXPECT_EQ(grid.columnWidth(kRate), 150);
}

TEST_F(GridWidthsTest, ARefitAfterNewRowsKeepsAColumnTheUserDragged) {
  showAt(1200);
  QHeaderView* h = grid.horizontalHeader();
  // One pixel inside the code section's right boundary is where the header's resize handle takes a
  // press.
  const int edge = h->sectionViewportPosition(kCode) + h->sectionSize(kCode) - 1;
  const int before = grid.columnWidth(kCode);
  // Press, move 60 pixels right and release: a drag that widens the code section.
  QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, h->height() / 2));
  QTest::mouseMove(h->viewport(), QPoint(edge + 60, h->height() / 2));
  QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, h->height() / 2));
  QApplication::processEvents();
  const int dragged = grid.columnWidth(kCode);
  // If the test mouse did not move the section there is no user width to keep, so the check below
  // is skipped instead of failed.
  if (dragged == before) GTEST_SKIP() << "this platform's test mouse does not drag header sections";
  add("6901234567893", "2026-03-04", "可乐", "2.00%", "￥3.00");
  grid.fitColumns();
  // The new row's code is no wider than the first row's, and the refit still leaves the dragged
  // width as it is.
  EXPECT_EQ(grid.columnWidth(kCode), dragged);
}

}  // namespace
}  // namespace shop::ui
