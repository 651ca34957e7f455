// The quantity dialog and the price dialog, driven by keys.
#include "cashier/sale/quantity_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "cashier/sale/price_dialog.h"
#include "common/core/text/numbers.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till/dialog_driver.h"

namespace shop::till::test {
namespace {

using shop::test::Child;
using shop::test::Focused;
using shop::test::Press;
using shop::test::PrintTo;
using shop::test::ScriptedPrompter;
using shop::test::ShowActive;
using shop::test::TextOf;
using shop::test::Type;
using V = QuantityCheck::Verdict;

// Exact texts the prompter must show, compared after UTF-8 conversion.
const char kBadQuantity[] = "数量格式不对，请重新填写";
const char kTooLarge[] = "数量不能超过99999";

// Name, price text and quantity text; ShowsTheLine expects all three in the label.
QuantityInput ColaLine() { return {"可乐", "3.00", "2"}; }

TEST(QuantityForm, ShowsTheLine) {
  TgoodsNumForm form(ColaLine());
  EXPECT_EQ(form.objectName(), "TgoodsNumForm");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("商品数量"));
  EXPECT_EQ(Child<QLabel>(form, "goodsinfoLbl")->text(), QStringLiteral("商品：可乐\n单价：3.00\n数量：2"));
  EXPECT_EQ(Child<QPushButton>(form, "Okbtn")->text(), QStringLiteral("确认"));
}

struct QuantityRow {
  const char* name;
  const char* typed;
  // With a verdict, the dialog must accept and hide.
  std::optional<V> verdict;  // none: the dialog stays open
  double quantity;
  // Every row expects an empty box: refused or untaken text leaves nothing behind.
  const char* boxAfter;  // what the box holds when the dialog stays open
  const char* refusal;   // the box's words; none: no box
};

class QuantityTyped : public ::testing::TestWithParam<QuantityRow> {};

TEST_P(QuantityTyped, EnterActsAsOk) {
  const QuantityRow& r = GetParam();
  // Catches message boxes so tests can count them and read the last one's kind and text.
  ScriptedPrompter prompter;
  TgoodsNumForm form(ColaLine());
  ShowActive(form);
  Type(QString::fromUtf8(r.typed));
  Press(Qt::Key_Return);

  if (r.verdict) {
    // Qualified because the form's own result() returns the optional answer and hides QDialog's
    // int result.
    EXPECT_EQ(form.QDialog::result(), QDialog::Accepted);
    ASSERT_TRUE(form.result().has_value());
    EXPECT_EQ(form.result()->verdict, *r.verdict);
    if (*r.verdict == V::Set) {
      EXPECT_DOUBLE_EQ(form.result()->quantity, r.quantity);
    }
    EXPECT_FALSE(form.isVisible());
  } else {
    EXPECT_FALSE(form.result().has_value());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(TextOf(form, "goodNumEdit"), QString::fromUtf8(r.boxAfter));
  }
  // Exactly one box on a refusal, none otherwise.
  EXPECT_EQ(prompter.count(), r.refusal ? 1 : 0);
  if (r.refusal) {
    EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info);
    EXPECT_EQ(prompter.lastText(), QString::fromUtf8(r.refusal));
  }
}

// Zero gives Delete, not Set. 99999 is accepted and 100000 refused as too large. Letters and the
// minus sign are not taken, so "-3" reads as 3 and "ab" leaves an empty box with no refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, QuantityTyped,
    ::testing::Values(QuantityRow{"whole", "4", V::Set, 4, "", nullptr},
                      QuantityRow{"fraction", "2.5", V::Set, 2.5, "", nullptr},
                      QuantityRow{"zero_deletes_the_line", "0", V::Delete, 0, "", nullptr},
                      QuantityRow{"empty_does_nothing", "", std::nullopt, 0, "", nullptr},
                      QuantityRow{"lone_point_refused", ".", std::nullopt, 0, "", kBadQuantity},
                      QuantityRow{"two_points_refused", "1.2.3", std::nullopt, 0, "", kBadQuantity},
                      QuantityRow{"letters_not_taken", "ab", std::nullopt, 0, "", nullptr},
                      QuantityRow{"minus_not_taken", "-3", V::Set, 3, "", nullptr},
                      QuantityRow{"the_bound_taken", "99999", V::Set, 99999, "", nullptr},
                      QuantityRow{"above_the_bound_told_too_large", "100000", std::nullopt, 0, "",
                                  kTooLarge}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(QuantityForm, RefusalKeepsTheDialogForAnotherTry) {
  ScriptedPrompter prompter;
  TgoodsNumForm form(ColaLine());
  ShowActive(form);
  Type("1..");
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.isVisible());
  // After a refusal, focus returns to the quantity box.
  EXPECT_EQ(Focused(), Child<QWidget>(form, "goodNumEdit"));
  Type("5");
  // The box was cleared, so "5" alone is read, not "1..5".
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.result().has_value());
  EXPECT_DOUBLE_EQ(form.result()->quantity, 5);
}

TEST(QuantityForm, EscapeGivesNoAnswer) {
  TgoodsNumForm form(ColaLine());
  ShowActive(form);
  Type("7");
  // Escape rejects, discarding the typed 7.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.QDialog::result(), QDialog::Rejected);
  EXPECT_FALSE(form.result().has_value());
}

TEST(QuantityForm, AnswerChangesTheLineThroughTheRules) {
  // 3 units at 9.00 discounted to 24.00, then 4 units: 32.00.
  Sale sale;
  SaleLine l;
  l.name = "可乐";
  l.price = ParseMoneyValue("9.00");
  l.quantity = 3;
  l.subtotal = ParseMoneyValue("24.00");
  l.costprice = ParseMoneyValue("5");
  l.ticheng = ParseMoneyValue("0.00");
  sale.lines = {l};
  // QuantityInputFor builds the dialog's input from the line itself.
  TgoodsNumForm form(QuantityInputFor(sale.lines[0]));
  ShowActive(form);
  Type("4");
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.result().has_value());
  // The new quantity keeps the line's ratio of subtotal to list price: 24 / 27 of 4 x 9.00 is
  // 32.00.
  ApplyQuantity(sale, 0, *form.result());
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellQuantity], "4");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "32.00");
}

// ---- price dialog ----

struct PriceRow {
  const char* name;
  const char* price;     // typed into the (empty) price box
  const char* quantity;  // typed over the selected "1"; nullptr keeps it
  const char* wantPrice;
  const char* wantQuantity;
};

class PriceTyped : public ::testing::TestWithParam<PriceRow> {};

TEST_P(PriceTyped, EnterMovesOnThenOk) {
  const PriceRow& r = GetParam();
  TinputPriceForm form;
  // reset() clears the price box and puts "1" in the quantity box.
  form.reset();
  ShowActive(form);
  EXPECT_EQ(Focused(), Child<QWidget>(form, "priceEdit"));
  Type(QString::fromUtf8(r.price));
  // Each Return moves focus one field on, from price to quantity to OK, and the last one accepts.
  Press(Qt::Key_Return);
  EXPECT_EQ(Focused(), Child<QWidget>(form, "amountEdit"));
  if (r.quantity) Type(QString::fromUtf8(r.quantity));
  Press(Qt::Key_Return);
  EXPECT_EQ(Focused(), Child<QWidget>(form, "OKbtn"));
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.result().has_value());
  EXPECT_EQ(form.result()->price.text2(), r.wantPrice);
  EXPECT_EQ(form.result()->quantityText, r.wantQuantity);
}

// An empty price reads as 0.00. Letters are not taken ("4x" is 4, "2y" is 2). An unreadable
// quantity such as "1.2." falls back to 1.
INSTANTIATE_TEST_SUITE_P(Table, PriceTyped,
                         ::testing::Values(PriceRow{"price_and_quantity", "12.5", "3", "12.50", "3"},
                                           PriceRow{"quantity_kept_at_one", "8", nullptr, "8.00", "1"},
                                           PriceRow{"empty_price_reads_0", "", nullptr, "0.00", "1"},
                                           PriceRow{"letters_not_taken", "4x", "2y", "4.00", "2"},
                                           PriceRow{"unreadable_quantity_is_1", "5", "1.2.", "5.00", "1"},
                                           PriceRow{"fractional_quantity", "5", "0.5", "5.00", "0.5"}),
                         [](const auto& i) { return std::string(i.param.name); });

// A price that does not read is said in words where it was typed and the
// window stays: the goods is not added at 0.00.
TEST(PriceForm, AMistypedPriceIsRefusedAndAddsNothing) {
  for (const char* typed : {"1.2.3", "..", ".", "12345678901234"}) {
    ScriptedPrompter prompter;
    TinputPriceForm form;
    form.reset();
    ShowActive(form);
    Type(QString::fromUtf8(typed));
    Press(Qt::Key_Return);
    // The refusal box appears as soon as Return leaves the price box.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("价格格式不对，请重新填写")) << typed;
    EXPECT_EQ(Focused(), Child<QWidget>(form, "priceEdit")) << typed;
    // The bad text is cleared, so the retry below types into an empty box.
    EXPECT_EQ(TextOf(form, "priceEdit"), "") << typed;
    EXPECT_FALSE(form.result().has_value()) << typed;
    EXPECT_TRUE(form.isVisible()) << typed;

    // OK reached with the bad price still in the box refuses as well.
    Child<QLineEdit>(form, "priceEdit")->setText(QString::fromUtf8(typed));
    // Clicking OK directly still refuses the bad price, giving the second box.
    form.OKbtnClick();
    EXPECT_EQ(prompter.count(), 2) << typed;
    EXPECT_FALSE(form.result().has_value()) << typed;
    EXPECT_TRUE(form.isVisible()) << typed;

    // The price typed again goes through.
    Type("4.5");
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    ASSERT_TRUE(form.result().has_value()) << typed;
    EXPECT_EQ(form.result()->price.text2(), "4.50") << typed;
  }
}

// The same window is asked twice; the second ask must not show the first answer.
TEST(PriceForm, KeptWindowStartsEmptyEachTime) {
  TinputPriceForm form;
  EXPECT_EQ(form.objectName(), "TinputPriceForm");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("输入价格/数量"));
  std::optional<PriceEntry> first, second;
  QString priceAtSecond, quantityAtSecond;

  // The zero-delay timer fires inside ask()'s modal loop, once the window is active. ASSERT here
  // only leaves the lambda.
  QTimer::singleShot(0, &form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Type("6");
    Press(Qt::Key_Return);
    Type("2");
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
  });
  // Price 6, quantity 2, then OK.
  first = form.ask();
  QTimer::singleShot(0, &form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    priceAtSecond = TextOf(form, "priceEdit");
    quantityAtSecond = TextOf(form, "amountEdit");
    Press(Qt::Key_Escape);
  });
  second = form.ask();

  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->price.text2(), "6.00");
  EXPECT_EQ(first->quantityText, "2");
  EXPECT_EQ(priceAtSecond, "");
  EXPECT_EQ(quantityAtSecond, "1");
  EXPECT_FALSE(second.has_value());
}

}  // namespace
}  // namespace shop::till::test
