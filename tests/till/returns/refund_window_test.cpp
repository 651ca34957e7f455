// The return window and the till taking its lines.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "cashier/returns/refund_dialog.h"
#include "cashier/sale/entry_rules.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till/sale_window_fixture.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;
using shop::test::SaleWindow;

namespace {

// Looks up the goods id for a barcode. std::stoll throws when the query finds no row and gives
// empty text.
int64_t GoodsId(db::Connection& c, const char* barcode) {
  return std::stoll(c.scalarText("SELECT goods_id FROM goods WHERE barcode = ?", barcode));
}

}  // namespace

TEST(RefundWindow, AReceiptsTickedRowsGoBackWithItsCardAndSalesperson) {
  SaleWindow t;
  const int64_t water = GoodsId(t.conn(), shop::test::kWater), tea = GoodsId(t.conn(), shop::test::kTea);
  // Order 60301100000 sold three waters for 6 (2.00 each) and one tea for 3.5, on card 8001 with
  // salesperson 1.
  shop::test::AddOrder(t.conn(),
                       {.orderId = "60301100000",
                        .date = "2026-03-01 10:00:00",
                        .cardId = "8001",
                        .salesId = 1,
                        .lines = {{water, shop::test::kWater, 3, 6}, {tea, shop::test::kTea, 1, 3.5}}});
  TrefundForm f(t.conn(), Sale{});
  f.show();
  Part<QLineEdit>(f, "liushuhaoEdit")->setText("60301100000");
  // Return on the receipt-number box loads that order's lines along with its card and salesperson.
  QTest::keyClick(Part<QLineEdit>(f, "liushuhaoEdit"), Qt::Key_Return);
  auto* list = Part<QTreeWidget>(f, "ListView");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // OK stays off until at least one row is ticked.
  EXPECT_FALSE(Part<QPushButton>(f, "OKbtn")->isEnabled());
  EXPECT_EQ(Part<QLineEdit>(f, "cardNoEdit")->text(), "8001");
  // Salesperson id 1 is shown in two digits.
  EXPECT_EQ(Part<QLineEdit>(f, "salesNoEdit")->text(), "01");

  // The first row is current, so Right ticks it. The amount box then shows its full quantity of 3.
  QTest::keyClick(list, Qt::Key_Right);  // ticks the first row
  EXPECT_TRUE(Part<QPushButton>(f, "OKbtn")->isEnabled());
  EXPECT_EQ(Part<QLineEdit>(f, "amountEdit")->text(), "3");
  // Opens the quantity editor on the current row. Edit1Exit stores the new quantity and prices it:
  // 6 / 3 × 1 = 2.00.
  f.ListViewClick();
  auto* editor = Part<QLineEdit>(f, "Edit1");
  editor->setText("1");
  f.Edit1Exit();
  EXPECT_EQ(list->topLevelItem(0)->text(5), "2.00");
  EXPECT_EQ(Part<QLineEdit>(f, "moneyEdit")->text(), "2.00");
  f.ListViewClick();
  shop::test::ScriptedPrompter prompter;
  editor->setText("4");
  f.Edit1Exit();
  // 4 is more than the 3 sold, so the quantity stays at the 1 entered before.
  EXPECT_EQ(prompter.lastText(), kAboveSold);
  EXPECT_EQ(list->topLevelItem(0)->text(4), "1");

  Part<QPushButton>(f, "OKbtn")->click();
  ASSERT_EQ(f.result().lines.size(), 1u);
  // Returned lines carry negative subtotals.
  EXPECT_EQ(f.result().lines[0].subtotal, Money::FromDouble(-2));

  // The till takes the result as the window hands it over.
  RefundResult handed = f.result();
  till::TillWindowOptions o = t.options();
  // The till's return window is replaced by one that hands back the saved result. handed is
  // captured by reference and outlives every call in this test.
  o.refundDialog = [&](QWidget*, db::Connection&, const Sale&) {
    return std::optional<RefundResult>(handed);
  };
  TmainForm& w = t.open(std::move(o));
  w.refundBtnClick();
  ASSERT_EQ(w.sale().lines.size(), 1u);
  EXPECT_EQ(w.sale().lines[0].returnOf, "60301100000");
  EXPECT_EQ(w.sale().lines[0].subtotal, Money::FromDouble(-2));  // what was paid, not the member price
  // The order's card 8001 makes the till sale a member sale, and the order's salesperson 1 becomes
  // the shell's.
  EXPECT_TRUE(w.sale().ismember);
  EXPECT_EQ(w.shell().sales_id, 1);
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "-2.00");
}

// A click on another row's tick box ticks that row and opens the quantity
// editor on it, not on the row that was current.
TEST(RefundWindow, AClickOnATickBoxEditsThatRow) {
  SaleWindow t;
  const int64_t water = GoodsId(t.conn(), shop::test::kWater), tea = GoodsId(t.conn(), shop::test::kTea);
  // Here tea sold two for 7, 3.50 each, so one returned prices at 3.50.
  shop::test::AddOrder(t.conn(),
                       {.orderId = "60301100000",
                        .date = "2026-03-01 10:00:00",
                        .lines = {{water, shop::test::kWater, 3, 6}, {tea, shop::test::kTea, 2, 7}}});
  TrefundForm f(t.conn(), Sale{});
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  Part<QLineEdit>(f, "liushuhaoEdit")->setText("60301100000");
  QTest::keyClick(Part<QLineEdit>(f, "liushuhaoEdit"), Qt::Key_Return);
  auto* list = Part<QTreeWidget>(f, "ListView");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // The first row is current before the click, so the later checks show the editor moving to the
  // clicked row.
  ASSERT_EQ(list->currentItem(), list->topLevelItem(0));

  // Where the style draws the second row's tick box.
  QStyleOptionViewItem opt;
  opt.initFrom(list);
  opt.rect = list->visualRect(list->model()->index(1, 0));
  opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  opt.text = list->topLevelItem(1)->text(0);
  const QRect tick = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tick.center());

  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
  auto* editor = Part<QLineEdit>(f, "Edit1");
  ASSERT_TRUE(editor->isVisible());
  // The editor sits over column 4 of the clicked row and starts with its sold quantity, 2.
  EXPECT_EQ(editor->geometry(), list->visualRect(list->model()->index(1, 4)));
  EXPECT_EQ(editor->text(), "2");
  editor->setText("1");
  f.Edit1Exit();
  EXPECT_EQ(list->topLevelItem(1)->text(4), "1");
  EXPECT_EQ(list->topLevelItem(1)->text(5), "3.50");
  EXPECT_EQ(list->topLevelItem(0)->text(4), "3");  // the other row as it was
  EXPECT_EQ(Part<QLineEdit>(f, "moneyEdit")->text(), "3.50");
}

TEST(RefundWindow, ByCodeAQuantityAboveTheBoundIsToldTooLarge) {
  SaleWindow t;
  shop::test::ScriptedPrompter prompter;
  TrefundForm f(t.conn(), Sale{});
  f.show();
  Part<QLineEdit>(f, "barcodeinputEdit")->setText(shop::test::kTea);
  f.barcodeinputEditExit();
  // 100000 is refused and nothing is added; 99999, just below it, is accepted.
  Part<QLineEdit>(f, "goodsNumEdit")->setText("100000");
  f.goodsOkBtnClick();
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(kQuantityTooLarge));
  EXPECT_TRUE(f.rows().empty());
  Part<QLineEdit>(f, "goodsNumEdit")->setText("99999");
  f.goodsOkBtnClick();
  ASSERT_EQ(f.rows().size(), 1u);

  // The same words in the list's quantity editor.
  f.ListViewClick(0);
  Part<QLineEdit>(f, "Edit1")->setText("100000");
  f.Edit1Exit();
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(kQuantityTooLarge));
  // The refused edit leaves the row's quantity at 99999.
  EXPECT_EQ(f.rows()[0].row.quantity, "99999");
}

TEST(RefundWindow, ByCodeTheAmountFollowsTheQuantityAndUnknownCodesAreTold) {
  SaleWindow t;
  shop::test::ScriptedPrompter prompter;
  TrefundForm f(t.conn(), Sale{});
  f.show();
  auto* code = Part<QLineEdit>(f, "barcodeinputEdit");
  // An unknown code is reported and the code box is emptied.
  code->setText("nothing");
  f.barcodeinputEditExit();
  EXPECT_EQ(prompter.lastText(), kNoSuchGoods);
  EXPECT_EQ(code->text(), "");

  code->setText(shop::test::kTea);
  f.barcodeinputEditExit();
  EXPECT_TRUE(Part<QPushButton>(f, "goodsOkBtn")->isEnabled());
  Part<QLineEdit>(f, "goodsNumEdit")->setText("2");
  f.goodsNumEditExit();
  // A second exit leaves the amount at 2 × 3.50 = 7.00.
  f.goodsNumEditExit();
  EXPECT_EQ(Part<QLineEdit>(f, "goodstotalEdit")->text(), "7.00");
  f.goodsOkBtnClick();
  ASSERT_EQ(f.rows().size(), 1u);
  // A row added by code starts ticked, so the money box shows 7.00 without a tick.
  EXPECT_TRUE(f.rows()[0].ticked);
  EXPECT_EQ(Part<QLineEdit>(f, "moneyEdit")->text(), "7.00");
  f.OKbtnClick();
  ASSERT_EQ(f.result().lines.size(), 1u);
  EXPECT_EQ(f.result().lines[0].kind, LineKind::ReturnCode);
  // The kind marks the line as returned by code. No salesperson was entered, so sales_id stays 0.
  EXPECT_EQ(f.result().sales_id, 0);
}
