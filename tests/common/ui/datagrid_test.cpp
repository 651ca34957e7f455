/*
 * Tests the data grid on a three-column QStandardItemModel whose cells hold a display text and
 * also keep the raw value under RawRole. Clicking a title sorts on that raw value, and only the
 * chosen columns sort. A footer strip shows texts, money sums and counts, and these follow row
 * changes. Footer cells must stay under their column titles through resizing and horizontal
 * scrolling, and must sit just below the rows' viewport. The fixture shows the grid and waits
 * until it is exposed, because header positions and geometry only hold once the grid is laid out.
 */
#include "common/ui/datagrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include "common/ui/display.h"
#include "common/ui/roles.h"

namespace shop::ui {
namespace {

// Columns: card number (text), amount (money, shown "9.00" but raw 9.0).
class DataGridTest : public ::testing::Test {
 protected:
  // Column indexes in the order addRow appends cells.
  enum Column { kCard, kAmount, kName };

  void SetUp() override {
    model.setColumnCount(3);
    // Sorting reads RawRole, so amounts compare as numbers, not as their two-decimal texts.
    model.setSortRole(RawRole);
    addRow("A1", 10.0, QStringLiteral("张三"));
    addRow("A2", 9.0, QStringLiteral("李四"));
    addRow("A3", 100.5, QStringLiteral("王五"));
    grid.setModel(&model);
    grid.resize(360, 220);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }

  // Each cell shows its text and keeps the raw value under RawRole; amounts show with two
  // decimals, so 9.0 shows as 9.00.
  void addRow(const char* card, double amount, const QString& name) {
    auto* c = new QStandardItem(QString::fromLatin1(card));
    c->setData(QString::fromLatin1(card), RawRole);
    auto* a = new QStandardItem(QString::number(amount, 'f', 2));
    a->setData(amount, RawRole);
    auto* n = new QStandardItem(name);
    n->setData(name, RawRole);
    model.appendRow({c, a, n});
  }

  void clickTitle(int column) {
    QHeaderView* h = grid.horizontalHeader();
    // Clicks the middle of the section, computed in the header viewport's coordinates, where
    // mouseClick delivers the click.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
  }

  // Reads the model's own row order, so the sort tests rely on the grid reordering this model
  // directly.
  QStringList cards() const {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, kCard).data().toString();
    return out;
  }

  // Left edge of a column's title in the grid's coordinates.
  int titleLeft(int column) {
    QHeaderView* h = grid.horizontalHeader();
    // Mapped from the header viewport, so the result includes that viewport's offset within the
    // grid and the current horizontal scroll.
    return h->viewport()->mapTo(&grid, QPoint(h->sectionViewportPosition(column), 0)).x();
  }

  QStandardItemModel model;
  DataGrid grid;
};

TEST_F(DataGridTest, TitleClickSortsOnTheRawValue) {
  clickTitle(kAmount);
  // As text "10.00" < "100.50" < "9.00"; on the value 9 comes first.
  EXPECT_EQ(cards(), (QStringList{"A2", "A1", "A3"}));
  // A second click on the same title reverses the order: 100.5, 10, 9.
  clickTitle(kAmount);
  EXPECT_EQ(cards(), (QStringList{"A3", "A1", "A2"}));
}

TEST_F(DataGridTest, OnlyChosenTitlesSort) {
  // kName is not among the sortable columns, so its click leaves the rows as added and sets no
  // sort indicator.
  grid.setSortableColumns({kAmount});
  clickTitle(kName);
  EXPECT_EQ(cards(), (QStringList{"A1", "A2", "A3"}));
  EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(DataGridTest, FooterCountsSumsAndFollowsChanges) {
  grid.setFooterText(kCard, QStringLiteral("合计:"));
  grid.setFooterMoneySum(kAmount);
  grid.setFooterCount(kName, QStringLiteral("会员数:%1"));
  EXPECT_EQ(grid.footerText(kCard), QStringLiteral("合计:"));
  // 10 + 9 + 100.5 = 119.50; removing A1's 10 leaves 109.50, and the count drops to two rows.
  EXPECT_EQ(grid.footerText(kAmount), QStringLiteral("￥119.50"));
  EXPECT_EQ(grid.footerText(kName), QStringLiteral("会员数:3"));
  model.removeRow(0);
  EXPECT_EQ(grid.footerText(kAmount), QStringLiteral("￥109.50"));
  EXPECT_EQ(grid.footerText(kName), QStringLiteral("会员数:2"));
}

// A total the page writes itself (a money text) stands where its column's
// cells stand, as a sum does; a label stays at the left.
TEST_F(DataGridTest, FooterTextsStandWhereTheirColumnsCellsStand) {
  // Only the amount cells are right aligned; the card and name cells keep the default.
  for (int r = 0; r < model.rowCount(); ++r)
    model.item(r, kAmount)->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  grid.setFooterText(kCard, QStringLiteral("合计:"));
  grid.setFooterText(kAmount, QStringLiteral("￥119.50"));
  grid.setFooterCount(kName, QStringLiteral("会员数:%1"));
  EXPECT_EQ(grid.footerAlignment(kCard), Qt::AlignLeft);
  EXPECT_EQ(grid.footerAlignment(kAmount), Qt::AlignRight);
  EXPECT_EQ(grid.footerAlignment(kName), Qt::AlignLeft);
  // A label stays left, a money text in the right-aligned amount column follows the cells, and an
  // alignment given to setFooter overrides both.
  grid.setFooter(kName, {FooterKind::Text, QStringLiteral("x"), -1, Qt::AlignHCenter});
  EXPECT_EQ(grid.footerAlignment(kName), Qt::AlignHCenter);
  // With no rows left, there is no cell alignment to follow, and the amount footer falls back to
  // the left.
  model.removeRows(0, model.rowCount());
  EXPECT_EQ(grid.footerAlignment(kAmount), Qt::AlignLeft);
}

TEST_F(DataGridTest, FooterStaysUnderItsColumnsAfterResizeAndScroll) {
  grid.setFooterMoneySum(kAmount);
  // Each footer cell must start at its title's left edge in grid coordinates and be exactly as
  // wide as its column.
  auto expectAligned = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int c : {kCard, kAmount, kName}) {
      const QRect cell = grid.footerCellRect(c);
      EXPECT_EQ(cell.left(), titleLeft(c)) << "column " << c;
      EXPECT_EQ(cell.width(), grid.columnWidth(c)) << "column " << c;
    }
  };
  expectAligned("at start");
  grid.setColumnWidth(kCard, grid.columnWidth(kCard) + 90);
  QApplication::processEvents();  // the view lays out on its next turn
  expectAligned("after widening the first column");
  // A 400-pixel name column makes the columns wider than the 360-pixel grid, so the scroll bar
  // gets a range and scrolling right shifts the titles.
  grid.setColumnWidth(kName, 400);
  QApplication::processEvents();
  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0);
  expectAligned("after scrolling right");

  // The strip lies under the rows, not over them.
  const QRect viewport = grid.viewport()->geometry();
  const QRect footer = grid.footer()->geometry();
  EXPECT_TRUE(grid.footer()->isVisible());
  // The footer starts on the pixel row after the viewport's bottom, so it sits below the rows
  // instead of covering them.
  EXPECT_EQ(footer.top(), viewport.bottom() + 1);
  EXPECT_GT(footer.height(), 0);

  // and the last row can still be scrolled fully into view above it.
  for (int i = 0; i < 40; ++i) addRow("B", i, QStringLiteral("赵六"));
  QApplication::processEvents();
  grid.scrollToBottom();
  const QRect lastRow = grid.visualRect(model.index(model.rowCount() - 1, kCard));
  EXPECT_LE(lastRow.bottom(), grid.viewport()->height() - 1);
  EXPECT_EQ(grid.footer()->geometry().top(), grid.viewport()->geometry().bottom() + 1);
}

TEST(DisplayTextTest, MoneyAndNullLooks) {
  struct Case {
    const char* name;
    QVariant raw;
    QString money;
    QString nullAsEmpty;
  };
  // Money text rounds to two places and puts the minus before the currency sign, and a result that
  // rounds to zero loses its sign. A null shows as zero money but as empty text, and other numbers
  // show in their shortest form.
  const Case cases[] = {
      {"rounded", 3.456, QStringLiteral("￥3.46"), QStringLiteral("3.456")},
      {"null", QVariant(), QStringLiteral("￥0.00"), QString()},
      {"negative", -12.0, QStringLiteral("-￥12.00"), QStringLiteral("-12")},
      {"tiny negative is zero", -0.001, QStringLiteral("￥0.00"), QStringLiteral("-0.001")},
      {"whole real", 100.0, QStringLiteral("￥100.00"), QStringLiteral("100")},
      {"integer", QVariant(qlonglong(7)), QStringLiteral("￥7.00"), QStringLiteral("7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MoneyGetText(c.raw), c.money);
    EXPECT_EQ(NullAsEmptyGetText(c.raw), c.nullAsEmpty);
  }
}

}  // namespace
}  // namespace shop::ui
