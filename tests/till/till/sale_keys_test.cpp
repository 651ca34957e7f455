// Key flows of the till window over the sample shop: codes typed with Enter,
// the pick grid, the sale list's keys, the dialogs the keys open (answered
// by the test) and the view password.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/entry_rules.h"
#include "cashier/till/sale_view.h"
#include "common/core/clock.h"
#include "common/core/text/password.h"
#include "common/core/text/scrambler.h"
#include "common/ui/moneyedit.h"
#include "platform/customer_display.h"
#include "tests/support/till/sale_window_fixture.h"

using namespace shop;
using namespace shop::till;
using shop::test::kChoc;
using shop::test::kCrisps;
using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;
using shop::test::SaleWindow;

namespace {

// Inserts a goods row with stock 10, no special price and g_type 1. The tests below show that hide
// -1 makes the row unfindable by both barcode and goods number.
void AddGoods(db::Connection& c, const char* barcode, const char* goodsNo, const char* name, double price,
              int hide = 0) {
  c.exec(
      "INSERT INTO goods (barcode, goods_no, name, price, price2, costprice, amount, addup_rate, ifdis, "
      "hide, "
      "g_type) VALUES (?, ?, ?, ?, 0, 0, 10, 10, 0, ?, 1)",
      barcode, goodsNo, name, price, hide);
}

}  // namespace

// Scanning one barcode twice raises a single line to quantity 2. A non-member pays the unit price,
// 2 × 2.00 = 4.00 rather than the 1.80 special price, and the star in the unit-price header marks
// the column in use.
TEST(SaleKeys, ScanningABarcodeTwiceGivesOneLineOfTwo) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  t.scan(kWater);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColBarcode), kWater);
  EXPECT_EQ(t.cell(0, kColName), "矿泉水");
  EXPECT_EQ(t.cell(0, kColPrice), "2.00");
  EXPECT_EQ(t.cell(0, kColPrice2), "1.80");
  EXPECT_EQ(t.cell(0, kColDiscount), "100");
  EXPECT_EQ(t.cell(0, kColQuantity), "2");
  EXPECT_EQ(t.cell(0, kColSubtotal), "4.00");
  EXPECT_EQ(t.cell(0, kColLineKind), "1");
  EXPECT_EQ(Part<QLabel>(w, "goodscountLbl")->text(), "2");
  EXPECT_EQ(Part<QLabel>(w, "totalMoneyLbl")->text(), "共:￥4.00");
  EXPECT_EQ(Part<QLineEdit>(w, "totalMoneyEdit")->text(), "4.00");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "4.00");
  EXPECT_EQ(Part<QLineEdit>(w, "changeMoneyEdit")->text(), "");  // no cash typed: no change
  // The status line names the scanned code and its stock in the sample shop.
  EXPECT_EQ(w.status1Text(), QStringLiteral("商品") + kWater + "库存:120");
  // Printing is enabled once the sale has a line.
  EXPECT_TRUE(Part<QPushButton>(w, "printBtn")->isEnabled());
  EXPECT_EQ(Part<QTableWidget>(w, "ListView")->horizontalHeaderItem(kColPrice)->text(), "*单价￥");
  EXPECT_EQ(Part<QTableWidget>(w, "ListView")->horizontalHeaderItem(kColPrice2)->text(), "特价￥");
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "barcodeinputEdit"));
  EXPECT_EQ(w.shell().EntryStage, 1);
  EXPECT_EQ(w.sale().selected, 0);
  EXPECT_EQ(t.prompter.count(), 0);

  // Tea at 3.50 raises the amount due to 7.50 and selects the new bottom line.
  t.scan(kTea);
  ASSERT_EQ(t.rows(), 2);
  EXPECT_EQ(t.cell(1, kColName), "绿茶");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "7.50");
  EXPECT_EQ(Part<QLabel>(w, "goodscountLbl")->text(), "3");
  EXPECT_EQ(w.sale().selected, 1);
}

// "YL002" is no barcode, so after trimming the lookup falls back to goods numbers.
TEST(SaleKeys, ACodeIsLookedUpAsGoodsNumberWhenNoBarcodeHasIt) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan("  YL002 ");  // the text is trimmed
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColName), "绿茶");
  EXPECT_EQ(t.cell(0, kColSubtotal), "3.50");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "3.50");
}

// The new row's barcode equals a sample goods number; barcodes are searched first, so the new row
// wins.
TEST(SaleKeys, ABarcodeWinsOverTheSameTextAsAnotherGoodsNumber) {
  SaleWindow t;
  AddGoods(t.conn(), "YL001", "X1", "冒名商品", 9);
  t.open();
  t.scan("YL001");
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColName), "冒名商品");
}

// Each code ends in one "not found" box and an emptied code box, including a hidden row's barcode
// and goods number, and no line is added.
TEST(SaleKeys, UnknownHiddenAndBuiltInCodesAreNotFound) {
  SaleWindow t;
  AddGoods(t.conn(), "H001", "HN1", "下架商品", 5, -1);
  TmainForm& w = t.open();
  for (const char* code : {"bk", "cz", "H001", "HN1", "000"}) {
    t.prompter.clear();
    t.scan(code);
    EXPECT_EQ(t.prompter.count(), 1) << code;
    EXPECT_EQ(t.prompter.last().caption, "提示") << code;
    EXPECT_EQ(t.prompter.lastText(), "未找到此编号的商品") << code;
    EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "") << code;
  }
  EXPECT_EQ(t.rows(), 0);
  EXPECT_FALSE(Part<QPushButton>(w, "printBtn")->isEnabled());
}

// With mohu=1 a partial code fills the pick grid instead of prompting. The grid shows the name in
// column 1 and the price with its sign in column 2, takes the focus, and the code stays in the
// box.
TEST(SaleKeys, FuzzySearchShowsThePickGridAndEnterThereAddsTheChosenRow) {
  SaleWindow t;
  t.writeIni("mohu=1\r\n");
  TmainForm& w = t.open();
  t.scan("YL00");
  EXPECT_EQ(t.prompter.count(), 0);
  ASSERT_TRUE(Part<QTableView>(w, "listGrid")->isVisible());
  ASSERT_EQ(Part<QTableView>(w, "listGrid")->model()->rowCount(), 2);
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->index(1, 1).data().toString(), "绿茶");
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->index(1, 2).data().toString(), "￥3.50");
  EXPECT_EQ(QApplication::focusWidget(), Part<QTableView>(w, "listGrid"));
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "YL00");  // kept until a row is added

  // Down moves within the grid and adds nothing; Enter then adds the current row, the second one.
  t.press(Qt::Key_Down);  // the grid's own key
  EXPECT_EQ(t.rows(), 0);
  t.press(Qt::Key_Return);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColName), "绿茶");
  // Once a row is added, the grid hides and empties, the code box clears and gets the focus back.
  EXPECT_FALSE(Part<QTableView>(w, "listGrid")->isVisible());
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->rowCount(), 0);
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "barcodeinputEdit"));
}

// Moving the focus out of the grid hides and empties it without adding a line.
TEST(SaleKeys, LeavingThePickGridAddsNothing) {
  SaleWindow t;
  t.writeIni("mohu=1\r\n");
  TmainForm& w = t.open();
  t.scan("YL00");
  ASSERT_TRUE(Part<QTableView>(w, "listGrid")->isVisible());
  Part<QLineEdit>(w, "cardNoEdit")->setFocus();
  EXPECT_FALSE(Part<QTableView>(w, "listGrid")->isVisible());
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->rowCount(), 0);
  EXPECT_EQ(t.rows(), 0);
}

// Two rows sharing a barcode open the grid even without fuzzy search, and a double click adds the
// clicked row.
TEST(SaleKeys, TwoGoodsWithOneCodeOpenThePickGridEvenWithoutFuzzySearch) {
  SaleWindow t;
  AddGoods(t.conn(), "777", "D1", "甲", 1);
  AddGoods(t.conn(), "777", "D2", "乙", 2);
  TmainForm& w = t.open();
  t.scan("777");
  ASSERT_TRUE(Part<QTableView>(w, "listGrid")->isVisible());
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->rowCount(), 2);
  QTableView* grid = Part<QTableView>(w, "listGrid");
  // A double click on the first row: the press that starts it, then the second click.
  const QPoint first = grid->visualRect(grid->model()->index(0, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColName), "甲");
}

// % and _ are matched as plain characters. "0%" finds only the name that contains "100%", and
// "L_0" finds nothing, so the grid stays hidden and the code box is emptied.
TEST(SaleKeys, FuzzySearchTakesWildcardsLiterally) {
  SaleWindow t;
  t.writeIni("mohu=1\r\n");
  AddGoods(t.conn(), "6905000000001", "GZ001", "100%果汁", 8);
  TmainForm& w = t.open();

  // As a pattern "0%" would match every goods number with a 0 in it.
  t.scan("0%");
  ASSERT_TRUE(Part<QTableView>(w, "listGrid")->isVisible());
  ASSERT_EQ(Part<QTableView>(w, "listGrid")->model()->rowCount(), 1);
  EXPECT_EQ(Part<QTableView>(w, "listGrid")->model()->index(0, 1).data().toString(), "100%果汁");
  // Moving the focus away closes the grid before the second search.
  Part<QLineEdit>(w, "cardNoEdit")->setFocus();

  // As a pattern "L_0" would match LS001.
  Part<QLineEdit>(w, "barcodeinputEdit")->setFocus();
  t.scan("L_0");
  EXPECT_FALSE(Part<QTableView>(w, "listGrid")->isVisible());
  EXPECT_EQ(t.prompter.count(), 0);  // fuzzy search says nothing when it finds nothing
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");
  EXPECT_EQ(t.rows(), 0);
}

// Hidden rows never fill the grid, whether searched by name, number or barcode, and neither do the
// other codes tried here; a fuzzy search that finds nothing raises no box.
TEST(SaleKeys, FuzzySearchNeverFindsHiddenRows) {
  SaleWindow t;
  t.writeIni("mohu=1\r\n");
  AddGoods(t.conn(), "H001", "HN1", "下架商品", 5, -1);
  TmainForm& w = t.open();
  for (const char* code : {"下架", "HN", "b", "充值"}) {
    t.scan(code);
    EXPECT_FALSE(Part<QTableView>(w, "listGrid")->isVisible()) << code;
  }
  EXPECT_EQ(t.prompter.count(), 0);
}

// The keypad's * is a command: with no line selected it changes nothing and is not typed into the
// box, while the main keyboard's * is typed.
TEST(SaleKeys, KeypadStarWithoutALineDoesNothingAndIsSwallowed) {
  SaleWindow t;
  TmainForm& w = t.open();
  QTest::keyClicks(Part<QLineEdit>(w, "barcodeinputEdit"), "12");
  t.press(Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "12");
  EXPECT_TRUE(t.quantityAsked.empty());

  // The main keyboard's "*" is only a character.
  t.press(Qt::Key_Asterisk, Qt::ShiftModifier);
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "12*");
}

// The quantity dialog receives the line's name and current quantity. Answering 3 gives 3 × 2.00 =
// 6.00, and both the amount due and the item count follow.
TEST(SaleKeys, KeypadStarOnALineAsksTheQuantity) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  t.quantityAnswers.push_back(CheckQuantityText("3"));
  t.press(Qt::Key_Asterisk, Qt::KeypadModifier);
  ASSERT_EQ(t.quantityAsked.size(), 1u);
  EXPECT_EQ(t.quantityAsked[0].name, "矿泉水");
  EXPECT_EQ(t.quantityAsked[0].quantity, "1");
  EXPECT_EQ(t.cell(0, kColQuantity), "3");
  EXPECT_EQ(t.cell(0, kColSubtotal), "6.00");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "6.00");
  EXPECT_EQ(Part<QLabel>(w, "goodscountLbl")->text(), "3");

  // F7 too; closing the dialog changes nothing and empties the code box.
  QTest::keyClicks(Part<QLineEdit>(w, "barcodeinputEdit"), "9");
  // With no answer queued, the dialog closes without OK.
  t.press(Qt::Key_F7);
  EXPECT_EQ(t.quantityAsked.size(), 2u);
  EXPECT_EQ(t.cell(0, kColQuantity), "3");
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");

  // Quantity 0 removes the line.
  t.quantityAnswers.push_back(CheckQuantityText("0"));
  t.press(Qt::Key_F7);
  EXPECT_EQ(t.rows(), 0);
  EXPECT_FALSE(Part<QPushButton>(w, "printBtn")->isEnabled());
}

// With a line and an empty code box, Enter enters stage 2 at the salesperson box. A code typed
// afterwards is still added: the focus first passes to the cash box, then the code box takes the
// code and returns to stage 1.
TEST(SaleKeys, EnterInStageTwoBothMovesAndRunsTheBoxHandler) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  // Enter in the empty code box: on to payment (the sample shop has salespeople).
  t.press(Qt::Key_Return);
  EXPECT_EQ(w.shell().EntryStage, 2);
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "salesEdit"));

  Part<QLineEdit>(w, "barcodeinputEdit")->setFocus();
  std::vector<QWidget*> focused;
  // Records each focus change during the scan, so the order of moves can be checked.
  auto spy = QObject::connect(qApp, &QApplication::focusChanged, &w,
                              [&](QWidget*, QWidget* now) { focused.push_back(now); });
  t.scan(kTea);
  QObject::disconnect(spy);
  // The key map moved to the cash box, then the code box took the code.
  ASSERT_FALSE(focused.empty());
  EXPECT_EQ(focused.front(), Part<QLineEdit>(w, "receivemoneyEdit"));
  ASSERT_EQ(t.rows(), 2);
  EXPECT_EQ(t.cell(1, kColName), "绿茶");
  EXPECT_EQ(w.shell().EntryStage, 1);
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "barcodeinputEdit"));
}

// Which box Enter in an empty code box moves to depends on lines, salespeople and onlyhotkey. The
// blank code is trimmed to nothing, so there is no search and no box.
TEST(SaleKeys, EnterInTheEmptyCodeBox) {
  struct Case {
    const char* name;
    QByteArray ini;
    bool salespeople;
    bool lines;
    const char* focus;  // objectName of the box that ends with the focus
    int stage;
  };
  const Case cases[] = {
      {"no lines: nothing", "", true, false, "barcodeinputEdit", 1},
      {"lines: the salesperson box", "", true, true, "salesEdit", 2},
      {"lines, no salespeople: the cash box", "", false, true, "receivemoneyEdit", 2},
      {"lines, keys only: the cash box", "onlyhotkey=1\r\n", true, true, "receivemoneyEdit", 2},
  };
  for (const Case& c : cases) {
    SaleWindow t;
    t.writeIni(c.ini);
    // The sample shop has salespeople; this case deletes them.
    if (!c.salespeople) t.conn().exec("DELETE FROM sales");
    TmainForm& w = t.open();
    if (c.lines) t.scan(kWater);
    t.scan("   ");
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.name;
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus) << c.name;
    EXPECT_EQ(w.shell().EntryStage, c.stage) << c.name;
    EXPECT_EQ(t.prompter.count(), 0) << c.name;
  }
}

// The focus leaving the code box enters stage 2 only when the sale has lines.
TEST(SaleKeys, LeavingTheCodeBoxWithLinesGoesOnToPayment) {
  SaleWindow t;
  TmainForm& w = t.open();
  Part<QLineEdit>(w, "cardNoEdit")->setFocus();
  EXPECT_EQ(w.shell().EntryStage, 1);  // no lines yet
  Part<QLineEdit>(w, "barcodeinputEdit")->setFocus();
  t.scan(kWater);
  Part<QLineEdit>(w, "receivemoneyEdit")->setFocus();
  EXPECT_EQ(w.shell().EntryStage, 2);
  // Enter in the cash box in stage 2 keeps the focus there.
  t.press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "receivemoneyEdit"));
}

// Delete removes the selected line and clears the selection. Up with no selection picks the last
// line and stops at the first. Removing the sale's last line resets the totals, disables printing
// and disables the bank-card box.
TEST(SaleKeys, DeleteRemovesTheSelectedLineDownToTheLastOne) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  t.scan(kTea);
  t.scan(kCrisps);
  ASSERT_EQ(t.rows(), 3);
  ASSERT_EQ(w.sale().selected, 2);  // the line added last

  t.press(Qt::Key_Delete);  // the bottom line
  ASSERT_EQ(t.rows(), 2);
  EXPECT_EQ(t.cell(1, kColName), "绿茶");
  // With the crisps gone, 2.00 + 3.50 = 5.50.
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "5.50");
  EXPECT_EQ(Part<QLabel>(w, "goodscountLbl")->text(), "2");
  EXPECT_EQ(w.sale().selected, -1);

  t.press(Qt::Key_Delete);  // nothing selected: nothing goes
  EXPECT_EQ(t.rows(), 2);

  t.press(Qt::Key_Up);  // without a selection: the last line
  EXPECT_EQ(w.sale().selected, 1);
  t.press(Qt::Key_Up);
  EXPECT_EQ(w.sale().selected, 0);
  t.press(Qt::Key_Up);  // stays on the first
  EXPECT_EQ(w.sale().selected, 0);
  t.press(Qt::Key_Down);
  EXPECT_EQ(w.sale().selected, 1);
  // The list widget's own selection follows the sale's selected index.
  ASSERT_EQ(Part<QTableWidget>(w, "ListView")->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(Part<QTableWidget>(w, "ListView")->selectionModel()->selectedRows().front().row(), 1);
  t.press(Qt::Key_Delete);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_TRUE(Part<QPushButton>(w, "printBtn")->isEnabled());

  t.press(Qt::Key_Down);
  t.press(Qt::Key_Delete);  // the last line of the sale
  EXPECT_EQ(t.rows(), 0);
  EXPECT_FALSE(Part<QPushButton>(w, "printBtn")->isEnabled());
  EXPECT_EQ(Part<QLabel>(w, "totalMoneyLbl")->text(), "共:￥0.00");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "0.00");
  EXPECT_EQ(Part<QLabel>(w, "goodscountLbl")->text(), "0");
  EXPECT_FALSE(Part<QLineEdit>(w, "yinlianEdit")->isEnabled());
}

// Selecting a row with the mouse sets the sale's selection, and the list menu's N3 action deletes
// that line.
TEST(SaleKeys, TheListMenuDeletesTheLineTheMouseSelected) {
  SaleWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  t.scan(kTea);
  Part<QTableWidget>(w, "ListView")->selectRow(0);
  EXPECT_EQ(w.sale().selected, 0);
  w.findChild<QAction*>("N3")->trigger();
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColName), "绿茶");
}

// zeromsg -1 asks for a warning when a scanned goods has zero stock; the line is added either way,
// and the status line differs between the two settings.
TEST(SaleKeys, EmptyStockIsWarnedAboutWhenTheShopAsksForIt) {
  struct Case {
    const char* name;
    int zeromsg;
    const char* barcode;
    bool warned;
    const char* status;
  };
  const Case cases[] = {
      {"warning on", -1, kCrisps, true, "6903456789012负库存！"},
      {"warning off", 0, kCrisps, false, "商品6903456789012库存:0"},
      // No stock line: the status is what leaving the empty card box for the code box said.
      {"a service is never warned about", -1, "S001", false, "无会员卡收银"},
  };
  for (const Case& c : cases) {
    SaleWindow t;
    // Each case sets the stock of its own code to 0.
    t.conn().exec("UPDATE setting SET zeromsg=?", c.zeromsg);
    t.conn().exec("UPDATE goods SET amount=0 WHERE barcode=?", c.barcode);
    TmainForm& w = t.open();
    t.scan(c.barcode);
    EXPECT_EQ(t.rows(), 1) << c.name;  // the sale goes on
    EXPECT_EQ(w.status1Text(), c.status) << c.name;
    if (c.warned) {
      ASSERT_EQ(t.prompter.count(), 1) << c.name;
      EXPECT_EQ(t.prompter.last().kind, ui::BoxKind::Info) << c.name;
      EXPECT_EQ(t.prompter.lastText(), "提示：此商品库存为0,请及时补充库存") << c.name;
    } else {
      EXPECT_EQ(t.prompter.count(), 0) << c.name;
    }
  }
}

// A price of 0 asks for price and quantity only when a new line would be made, and closing without
// OK adds nothing. Once the line exists, a scan raises its quantity at the price entered: 5.00 × 3
// = 15.00.
TEST(SaleKeys, GoodsPricedZeroAskThePriceForANewLineOnly) {
  SaleWindow t;
  AddGoods(t.conn(), "2000000000001", "ZJ001", "散装糖", 0);
  TmainForm& w = t.open();

  t.scan("2000000000001");  // closed without OK
  EXPECT_EQ(t.priceAsked, 1);
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");

  t.priceAnswers.push_back(ReadPriceEntry("5", "2"));
  t.scan("2000000000001");
  EXPECT_EQ(t.priceAsked, 2);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColPrice), "5.00");
  EXPECT_EQ(t.cell(0, kColQuantity), "2");
  EXPECT_EQ(t.cell(0, kColSubtotal), "10.00");

  t.scan("2000000000001");  // raising the line asks nothing
  EXPECT_EQ(t.priceAsked, 2);
  EXPECT_EQ(t.cell(0, kColQuantity), "3");
  EXPECT_EQ(t.cell(0, kColSubtotal), "15.00");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "15.00");
}

// The change is the cash typed minus the amount due, 10 − 3.50 = 6.50. An empty cash box shows no
// change even though 7.00 is then due.
TEST(SaleKeys, TheChangeFollowsTheCashTyped) {
  SaleWindow t;
  TmainForm& w = t.open();
  Part<QLineEdit>(w, "receivemoneyEdit")->setText("10");
  // The focus goes back to the code box so that scan types there after the cash box was edited.
  Part<QLineEdit>(w, "barcodeinputEdit")->setFocus();
  t.scan(kTea);
  EXPECT_EQ(Part<QLineEdit>(w, "changeMoneyEdit")->text(), "6.50");
  Part<QLineEdit>(w, "receivemoneyEdit")->clear();
  Part<QLineEdit>(w, "barcodeinputEdit")->setFocus();
  t.scan(kTea);
  EXPECT_EQ(Part<QLineEdit>(w, "changeMoneyEdit")->text(), "");  // an empty cash box shows no change
}

// After each change the display gets the amount due: 2.00, 4.00, then 0.00 once Delete removes the
// only line. The first check only needs the bytes to contain the amount, and the later ones match
// exactly.
TEST(SaleKeys, TheCustomerDisplayShowsTheAmountDue) {
  SaleWindow t;
  t.writeIni("guxian=1\r\n");
  t.open();
  // Clears what the display received at creation so that only the scan's bytes are compared.
  t.display->sends.clear();
  t.scan(kWater);
  EXPECT_TRUE(t.display->Bytes().contains(QByteArray("\x1bs2\x1bQA2.00\r")));
  t.display->sends.clear();
  t.scan(kWater);
  EXPECT_EQ(t.display->Bytes(), QByteArray("\x1bs2\x1bQA4.00\r"));
  t.display->sends.clear();
  t.press(Qt::Key_Delete);
  EXPECT_EQ(t.display->Bytes(), QByteArray("\x1bs2\x1bQA0.00\r"));
}

TEST(SaleKeys, TheDisplayStaysQuietWhenOff) {
  SaleWindow t;
  t.open();
  t.scan(kWater);
  EXPECT_TRUE(t.display->sends.isEmpty());
}

// SaleRowLookOf takes the special-price flag first and the selection second. Selection sets the
// blue background and white text, and a special price sets the teal text, which wins over white.
TEST(SaleKeys, SpecialPriceRowsAreTealAndSelectedRowsBlue) {
  EXPECT_EQ(SaleRowLookOf(false, false), SaleRowLook{});
  EXPECT_EQ(SaleRowLookOf(false, true), (SaleRowLook{kSelectedRowBackground, Qt::white}));
  EXPECT_EQ(SaleRowLookOf(true, false), (SaleRowLook{QColor(), kSpecialPriceText}));
  EXPECT_EQ(SaleRowLookOf(true, true), (SaleRowLook{kSelectedRowBackground, kSpecialPriceText}));
  EXPECT_EQ(kSelectedRowBackground, QColor(3, 168, 248));
  EXPECT_EQ(kSpecialPriceText, QColor(0, 128, 128));

  // The list as the window fills it, for a member of the class that has a
  // special price for the crisps.
  SaleWindow t;
  DbPricingData data(t.conn());
  TillSettings settings;
  SaleEngine engine(data, settings);
  Sale sale;
  sale.ismember = true;
  sale.mtype = "金卡";
  engine.Scan(sale, kCrisps, CurrentClock().nowLocal());
  engine.Scan(sale, kWater, CurrentClock().nowLocal());
  QTableWidget list(0, kSaleLineCells);
  ShowSaleLines(&list, sale);
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.item(0, kColPrice2)->text(), "3.00");
  EXPECT_EQ(list.item(0, kColSpecialFlag)->text(), "-1");
  EXPECT_EQ(list.item(0, kColSubtotal)->text(), "3.00");
  EXPECT_EQ(list.item(0, kColBarcode)->data(Qt::UserRole).toInt(), kMarkSpecial);
  // For members the star moves to the special-price caption.
  EXPECT_EQ(PriceCaptionsFor(sale.ismember, "￥").price2, "*特价￥");
  EXPECT_EQ(PriceCaptionsFor(sale.ismember, "￥").price, "单价￥");

  // Probe exposes the protected initStyleOption, so the test can read the colours the delegate
  // picks for each row.
  struct Probe : SaleRowDelegate {
    using SaleRowDelegate::initStyleOption;
    using SaleRowDelegate::SaleRowDelegate;
  } probe;
  auto look = [&](int row, bool selected) {
    QStyleOptionViewItem o;
    o.initFrom(&list);
    if (selected) o.state |= QStyle::State_Selected;
    probe.initStyleOption(&o, list.model()->index(row, kColName));
    return std::pair{o.backgroundBrush.color(), o.palette.color(QPalette::Text)};
  };
  EXPECT_EQ(look(0, true), (std::pair{kSelectedRowBackground, kSpecialPriceText}));
  EXPECT_EQ(look(0, false).second, kSpecialPriceText);
  EXPECT_EQ(look(1, true), (std::pair{kSelectedRowBackground, QColor(Qt::white)}));
}

TEST(SaleKeys, DiscountKeysOpenTheDiscountDialogs) {
  SaleWindow t;
  auto o = t.options();
  // The replacement dialog records what it was opened with and answers 19.10 for a whole-order
  // discount or 3.15 for a single line.
  o.discountDialog = [&](QWidget*, const DiscountOpen& open) {
    t.discountAsked.push_back(open);
    return std::optional<PayCheck>(
        CheckDiscountAtOk(open.context, open.context.wholeOrder ? "19.10" : "3.15"));
  };
  TmainForm& w = t.open(std::move(o));
  t.scan(kTea);
  t.scan(kTea);
  t.scan(kChoc);

  // The chocolate takes no discount: no dialog.
  t.press(Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_TRUE(t.discountAsked.empty());
  EXPECT_EQ(t.prompter.lastText(), "本商品不参与打折。");

  // Up selects the tea line: 2 × 3.50 = 7.00, passed as 70000 units. 3.15 is 45% of it, so the
  // discount column shows 45 and the amount due is 3.15 + 12.80 = 15.95.
  t.press(Qt::Key_Up);
  t.press(Qt::Key_Slash, Qt::KeypadModifier);
  ASSERT_EQ(t.discountAsked.size(), 1u);
  EXPECT_EQ(t.discountAsked[0].caption, "折扣[单品]");
  EXPECT_EQ(t.discountAsked[0].context.before, Money::FromUnits(70000));
  EXPECT_EQ(t.cell(0, kColSubtotal), "3.15");
  EXPECT_EQ(t.cell(0, kColDiscount), "45");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "15.95");

  // Keypad - discounts the whole order, still over the tea's 7.00. The tea line gets 6.30 and the
  // chocolate keeps 12.80, for a total of 19.10.
  t.press(Qt::Key_Minus, Qt::KeypadModifier);
  ASSERT_EQ(t.discountAsked.size(), 2u);
  EXPECT_EQ(t.discountAsked[1].caption, "折扣[整单]");
  EXPECT_EQ(t.discountAsked[1].context.before, Money::FromUnits(70000));  // the chocolate takes none
  EXPECT_EQ(t.cell(0, kColSubtotal), "6.30");
  EXPECT_EQ(t.cell(1, kColSubtotal), "12.80");
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "19.10");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "receivemoneyEdit"));  // no cash typed yet
}

// Enter in the salesperson box looks up the code: "01" finds the sample's salesperson and moves on
// to the cash box. "99" finds nobody, resets the salesperson to -1 and "N/A", empties the box and
// keeps the focus there.
TEST(SaleKeys, SalespersonByCodeInTheBoxAndByTheDialog) {
  SaleWindow t;
  TmainForm& w = t.open();
  Part<QLineEdit>(w, "salesEdit")->setFocus();
  QTest::keyClicks(Part<QLineEdit>(w, "salesEdit"), "01");
  t.press(Qt::Key_Return);
  EXPECT_GT(w.shell().sales_id, 0);
  EXPECT_EQ(w.shell().sales_name, "小王");
  EXPECT_EQ(Part<QLabel>(w, "salesLbl")->text(), "小王");
  EXPECT_EQ(Part<QLabel>(w, "status3")->text(), "销售:小王");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "receivemoneyEdit"));

  Part<QLineEdit>(w, "salesEdit")->setFocus();
  Part<QLineEdit>(w, "salesEdit")->setText("99");
  t.press(Qt::Key_Return);
  EXPECT_EQ(t.prompter.lastText(), "无此销售人员，请重新输入");
  EXPECT_EQ(w.shell().sales_id, -1);
  EXPECT_EQ(Part<QLabel>(w, "salesLbl")->text(), "N/A");
  EXPECT_EQ(Part<QLabel>(w, "status3")->text(), "销售:");
  EXPECT_EQ(Part<QLineEdit>(w, "salesEdit")->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "salesEdit"));

  // F5 opens the picker, which here answers with one salesperson; the second F5 has no answer
  // queued and resets the salesperson.
  t.salesAnswers.push_back(SalesPerson{7, "01", "小王"});
  t.press(Qt::Key_F5);
  EXPECT_EQ(t.salesAsked, 1);
  EXPECT_EQ(w.shell().sales_id, 7);
  EXPECT_EQ(Part<QLineEdit>(w, "salesEdit")->text(), "01");
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "receivemoneyEdit"));
  t.press(Qt::Key_F5);  // closed with nobody found
  EXPECT_EQ(w.shell().sales_id, -1);
  EXPECT_EQ(Part<QLineEdit>(w, "salesEdit")->text(), "");
}

// F11 on an empty sale asks nothing; once the sale has a line it asks whether to hold it.
TEST(SaleKeys, HoldingAsksOnlyForASaleWithLines) {
  SaleWindow t;
  t.open();
  t.press(Qt::Key_F11);
  EXPECT_EQ(t.prompter.count(), 0);
  t.scan(kWater);
  t.press(Qt::Key_F11);
  ASSERT_EQ(t.prompter.count(), 1);
  EXPECT_EQ(t.prompter.last().kind, ui::BoxKind::Question);
  EXPECT_EQ(t.prompter.last().caption, "提示");
  EXPECT_EQ(t.prompter.lastText(), "是否进行挂单操作？");
}

// needpsw -1 guards the day statistics with a view password stored in the old scrambled form. A
// wrong entry gives an input box, then an error, and leaves the stored value alone. A right entry
// rewrites the value as a hash, which later checks accept.
TEST(SaleKeys, TheViewPasswordGuardsTheDayStatistics) {
  SaleWindow t;
  t.conn().exec("UPDATE setting SET needpsw=-1, viewpsw=?", ShowStr("8866"));
  TmainForm& w = t.open();

  t.press(Qt::Key_F4, Qt::AltModifier);  // the window's close key, not the statistics
  EXPECT_EQ(t.prompter.count(), 0);

  // The answer is queued before the key, because the input box opens during the key press.
  t.prompter.answerInput(QStringLiteral("1234"));
  t.press(Qt::Key_F4);
  ASSERT_EQ(t.prompter.count(), 2);
  EXPECT_EQ(t.prompter.boxes()[0].kind, ui::BoxKind::Input);
  EXPECT_EQ(t.prompter.boxes()[0].caption, "请输入查看密码   ");
  EXPECT_EQ(t.prompter.boxes()[0].text, "密码：  ");
  EXPECT_TRUE(t.prompter.boxes()[0].password);
  EXPECT_EQ(t.prompter.lastText(), "密码错误！");
  EXPECT_EQ(t.conn().scalarText("SELECT viewpsw FROM setting"), ShowStr("8866"));

  t.prompter.clear();
  t.prompter.answerInput(QStringLiteral("8866"));
  // The menu action F41 leads to the same password check as F4.
  w.findChild<QAction*>("F41")->trigger();
  ASSERT_EQ(t.prompter.count(), 1);
  EXPECT_EQ(t.prompter.last().caption, "请输入查看密码  ");
  // The old scrambled form is stored as a hash from now on.
  const std::string stored = t.conn().scalarText("SELECT viewpsw FROM setting");
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_TRUE(CheckPassword("8866", stored));

  t.prompter.clear();
  t.prompter.answerInput(QStringLiteral("8866"));
  // The toolbar button checks the new hash and accepts the same password.
  Part<QToolButton>(w, "tongjiBtn")->click();
  EXPECT_EQ(t.prompter.count(), 1);  // the hash is checked: no error
  EXPECT_EQ(t.prompter.last().caption, "请输入查看密码   ");

  t.prompter.clear();
  t.press(Qt::Key_F4);  // cancelled: nothing opens, nothing said
  EXPECT_EQ(t.prompter.count(), 1);
}

// The till checks against the value it read when it opened. 8866 passes although the table now
// holds a hash of 5577, and that newer value is not overwritten.
TEST(SaleKeys, AViewPasswordChangedSinceTheTillOpenedStaysAsItIs) {
  SaleWindow t;
  t.conn().exec("UPDATE setting SET needpsw=-1, viewpsw=?", ShowStr("8866"));
  t.open();
  const std::string changed = HashPassword("5577");
  t.conn().exec("UPDATE setting SET viewpsw=?", changed);
  t.prompter.answerInput(QStringLiteral("8866"));
  t.press(Qt::Key_F4);
  EXPECT_EQ(t.prompter.count(), 1);  // the password the till read passed
  EXPECT_EQ(t.conn().scalarText("SELECT viewpsw FROM setting"), changed);
}

// With needpsw 0 the statistics open without any password box.
TEST(SaleKeys, NoViewPasswordWhenTheShopAsksForNone) {
  SaleWindow t;
  t.conn().exec("UPDATE setting SET needpsw=0, viewpsw=?", ShowStr("8866"));
  t.open();
  t.press(Qt::Key_F4);
  EXPECT_EQ(t.prompter.count(), 0);
}
