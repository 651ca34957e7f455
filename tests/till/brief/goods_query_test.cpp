// The till's goods query: which goods a text finds (barcode first, then goods
// number, then name; containing or equal, case ignored), the window's count
// line, and the goods taken from it reaching the sale as the till adds goods.
#include "cashier/brief/goods_query.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "cashier/brief/goods_query_dialog.h"
#include "common/ui/datagrid.h"
#include "common/ui/sqlrowmodel.h"
#include "tests/support/till/sale_window_fixture.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

namespace {

// A few goods whose codes and names overlap.
class GoodsQueryShop : public ::testing::Test {
 protected:
  // "12" occurs in the barcode XY12, the goods number K12, the name 橡皮12块, and in the hidden H12,
  // so the tests can tell which field wins. P%1 holds a LIKE wildcard as a plain character.
  void SetUp() override {
    auto& c = shop.conn();
    c.exec(
        "INSERT INTO goods (barcode, goods_no, name, price, price2, amount, hide, g_type) VALUES "
        "('ABC', 'N-1', '蓝笔', 1, 1, 5, 0, 1), ('XY12', 'N-2', '红笔', 1, 1, 5, 0, 1), "
        "('Q001', 'K12', '铅笔', 1, 1, 5, 0, 1), ('Q002', 'K99', '橡皮12块', 1, 1, 5, 0, 1), "
        "('H12', 'H12', '藏起来的12', 1, 1, 5, -1, 1), ('P%1', 'P1', '百分', 1, 1, 5, 0, 1)");
  }
  // Runs the query and reads barcodes through the same model the window uses. A None hit returns
  // an empty list without touching the model.
  QStringList barcodes(const QString& text, bool fuzzy) {
    const GoodsQueryHit hit = QueryGoods(shop.conn(), text, fuzzy);
    if (hit.field == GoodsQueryField::None) return {};
    ui::SqlRowModel m(&shop.conn());
    m.setColumns(GoodsQueryColumns());
    m.setSource(hit.source);
    m.refresh();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.fieldText(r, "barcode");
    // The hit's count must equal the rows listed, since the window's tip line shows that count.
    EXPECT_EQ(hit.count, m.rowCount());
    return out;
  }
  shop::test::TempShop shop;
};

struct QueryRow {
  const char* name;
  const char* text;
  bool fuzzy;
  QStringList found;
};

TEST_F(GoodsQueryShop, FindsByTheFirstFieldThatHasTheText) {
  // The first field holding the text decides: "12" is in XY12's barcode, so K12's number and
  // 橡皮12块's name are never reached. "%" finds only P%1 and "_" finds nothing, so neither acts as a
  // wildcard.
  const QueryRow rows[] = {
      {"barcode containing wins over number and name", "12", true, {"XY12"}},
      {"goods number when no barcode has it", "K1", true, {"Q001"}},
      {"name when neither code has it", "橡皮", true, {"Q002"}},
      {"fuzzy ignores letter case", "xy", true, {"XY12"}},
      {"exact barcode ignores letter case", "abc", false, {"ABC"}},
      {"exact goods number", "k99", false, {"Q002"}},
      {"exact name", "铅笔", false, {"Q001"}},
      {"exact does not take a part", "AB", false, {}},
      {"a typed % is a plain character", "%", true, {"P%1"}},
      {"a typed _ is a plain character", "_", true, {}},
      {"surrounding blanks are trimmed", "  ABC ", false, {"ABC"}},
      {"hidden goods are never listed", "H12", false, {}},
      {"the built-in service rows are hidden", "cz", false, {}},
  };
  // All cases run on the same six goods, and the failure message names the case.
  for (const QueryRow& r : rows) EXPECT_EQ(barcodes(r.text, r.fuzzy), r.found) << r.name;
}

TEST_F(GoodsQueryShop, AnEmptyTextSearchesNothing) {
  // A text of blanks trims to empty and searches nothing, rather than matching every goods.
  EXPECT_EQ(QueryGoods(shop.conn(), "   ", true).field, GoodsQueryField::None);
  // The tip line keeps its wording at zero.
  EXPECT_EQ(GoodsQueryTip(0), QStringLiteral("0项结果符合查询要求"));
}

TEST_F(GoodsQueryShop, TheWindowCountsAndSortsOnTheRawValue) {
  TgoodsqueryForm form(shop.conn());
  // The fuzzy box starts checked, so a typed text matches where it is contained.
  EXPECT_TRUE(Part<QCheckBox>(form, "mohuChk")->isChecked());
  EXPECT_EQ(form.size(), QSize(980, 513));
  auto* edit = Part<QLineEdit>(form, "queryEdit");
  auto* grid = Part<ui::DataGrid>(form, "goodsqeyGrid");
  edit->setText("笔");
  QTest::keyClick(edit, Qt::Key_Return);
  // 笔 is in no barcode or number but in three visible names (蓝笔, 红笔, 铅笔), so the name field
  // answers with 3.
  EXPECT_EQ(Part<QLabel>(form, "tipLbl")->text(), QStringLiteral("3项结果符合查询要求"));
  // Enter in the edit only runs the query: the dialog is neither accepted nor closed.
  EXPECT_TRUE(form.isVisible() == false && form.result() == 0);  // Enter queried, it did not close
  ASSERT_EQ(grid->model()->rowCount(), 3);
  // The price cell shows ￥ and two decimals, while sorting works on the raw value.
  EXPECT_EQ(grid->model()->index(0, kGqPrice).data().toString(), QStringLiteral("￥1.00"));
  EXPECT_FALSE(grid->isColumnSortable(kGqGuige));
  EXPECT_FALSE(grid->isColumnSortable(kGqIfdis));

  // Stock 10 sorts after 9, as a number would, not as its text does.
  shop.conn().exec("UPDATE goods SET amount = 10 WHERE barcode = 'ABC'");
  shop.conn().exec("UPDATE goods SET amount = 9 WHERE barcode = 'XY12'");
  QTest::keyClick(edit, Qt::Key_Return);
  // The three goods now hold 10, 9 and 5, so an ascending numeric sort puts ABC last at row 2,
  // where a text sort would put "10" first.
  grid->model()->sort(kGqAmount, Qt::AscendingOrder);
  EXPECT_EQ(grid->model()->index(2, kGqBarcode).data().toString(), "ABC");

  // A text matching nothing empties the grid and the tip shows 0.
  edit->setText("没有这种");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Part<QLabel>(form, "tipLbl")->text(), QStringLiteral("0项结果符合查询要求"));
  EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(GoodsQueryShop, CtrlFFindsTheNextRowWithTheText) {
  shop::test::ScriptedPrompter prompter;
  TgoodsqueryForm form(shop.conn());
  auto* edit = Part<QLineEdit>(form, "queryEdit");
  auto* grid = Part<ui::DataGrid>(form, "goodsqeyGrid");
  edit->setText("笔");
  QTest::keyClick(edit, Qt::Key_Return);
  // The prompter answers the input box that Ctrl+F opens. The grid then moves to the next row
  // whose name contains the answer.
  prompter.answerInput(QStringLiteral("红"));
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(grid->model()->index(grid->currentRow(), kGqName).data().toString(), QStringLiteral("红笔"));
  prompter.answerInput(QStringLiteral("没有"));
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  // A text found in no row is reported with the text quoted back.
  EXPECT_EQ(prompter.lastText(), QStringLiteral("未找到“没有”。"));
}

class GoodsQueryTill : public shop::test::SaleWindow {
 public:
  // Lets the till open its modal windows during the test instead of skipping them.
  GoodsQueryTill() { runTillDialogs = true; }
  // Runs the F3 window; `act` works in it once it is up.
  void withQueryWindow(const std::function<void(TgoodsqueryForm&)>& act) {
    bool ran = false;
    // The zero-delay timer fires inside the modal loop F3 starts, and finds the dialog as the
    // active modal widget. Rejecting it afterwards ends the loop if act left it open, so press
    // returns.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TgoodsqueryForm*>(QApplication::activeModalWidget());
      // If no query window is up when the timer fires, ran stays false and the check after press
      // fails.
      if (!form) return;
      ran = true;
      act(*form);
      if (form->isVisible()) form->reject();
    });
    press(Qt::Key_F3);
    EXPECT_TRUE(ran);
  }
};

TEST(GoodsQueryWindow, ADoubleClickOnThePriceColumnAddsThatGoods) {
  GoodsQueryTill t;
  t.open();
  t.withQueryWindow([](TgoodsqueryForm& form) {
    auto* edit = Part<QLineEdit>(form, "queryEdit");
    // The fixture's data has exactly one goods for YL002, its tea.
    edit->setText("YL002");
    QTest::keyClick(edit, Qt::Key_Return);
    auto* grid = Part<ui::DataGrid>(form, "goodsqeyGrid");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // visualRect gives the cell's place only in a window that is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect cell = grid->visualRect(grid->model()->index(0, kGqPrice));
    // The press that starts a double click, then the second click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The click on the price column is what must add the goods.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  });
  // The goods chosen in the window reaches the sale as one row after the window closes.
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), shop::test::kTea);
}

TEST(GoodsQueryWindow, EnterInTheGridAddsTheGoodsWithTheTillsStockLine) {
  GoodsQueryTill t;
  TmainForm& w = t.open();
  t.withQueryWindow([](TgoodsqueryForm& form) {
    auto* edit = Part<QLineEdit>(form, "queryEdit");
    edit->setText("薯片");
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter on the grid takes its current row, the first the query found.
    QTest::keyClick(Part<ui::DataGrid>(form, "goodsqeyGrid"), Qt::Key_Return);
  });
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), shop::test::kCrisps);
  // The stock status line comes from the till's own add, so goods taken from the query window go
  // the same way as a scanned barcode.
  EXPECT_EQ(w.status1Text(), QStringLiteral("商品6903456789012库存:2"));  // the till's own add
}

TEST(GoodsQueryWindow, EscapeClosesWithoutAddingAnything) {
  GoodsQueryTill t;
  t.open();
  t.withQueryWindow([](TgoodsqueryForm& form) {
    auto* edit = Part<QLineEdit>(form, "queryEdit");
    edit->setText("YL");
    QTest::keyClick(edit, Qt::Key_Return);
    // Escape closes the window with no goods chosen, even after a query listed some.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.chosenGoodsId());
  });
  EXPECT_EQ(t.rows(), 0);
}

}  // namespace
