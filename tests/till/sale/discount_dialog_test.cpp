// The discount dialog: the rate and amount boxes following each other, the
// lowest rate, and what OK and Escape hand back.
#include "cashier/sale/discount_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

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

// Drives the discount dialog TdiscountForm through real key presses on a shown window. It checks
// how the three boxes, the rate in discountEdit, the discount amount in disEdit2 and the amount to
// pay in realMoneyEdit, fill one another as text is typed. Open builds the whole-order
// DiscountOpen each form starts from. A ScriptedPrompter records the message boxes the form
// raises, so tests can count refusals and read their text. Table tests cover the boxes following
// each other and the refusals; the rest cover Enter moving focus towards OK, what result() holds
// after OK or Escape, and applying a line answer through ApplyLineDiscount.
const QString kTooLow = QStringLiteral("折扣过低，系统不允许，请修改");

Money M(const char* text) { return ParseMoneyValue(text); }

// The defaults give a whole order with no no-discount part, a lowest rate of 80 and no rounding.
DiscountOpen Open(const char* before, const char* noDiscount = "0", int minDiscount = 80,
                  RoundingOptions rounding = {}) {
  DiscountOpen o;
  o.ok = true;
  o.caption = "折扣[整单]";
  o.context.wholeOrder = true;
  o.context.before = M(before);
  o.context.noDiscount = M(noDiscount);
  o.context.minDiscount = minDiscount;
  o.context.rounding = rounding;
  return o;
}

// Finds a child widget by object name, the way the tests reach the form's boxes and OK button.
QWidget* W(QWidget& form, const char* name) { return Child<QWidget>(form, name); }

TEST(DiscountForm, NamesAndCaption) {
  TdiscountForm form(Open("100"));
  EXPECT_EQ(form.objectName(), "TdiscountForm");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("折扣[整单]"));
  EXPECT_EQ(Child<QPushButton>(form, "OKBtn")->text(), QStringLiteral("确认"));
  EXPECT_TRUE(form.zhengdan());
  EXPECT_EQ(form.zhekou_qian(), M("100"));
  // Each named box must exist, since every test below finds the boxes by these names.
  for (const char* n : {"discountEdit", "disEdit2", "realMoneyEdit", "infoLbl"})
    EXPECT_NE(W(form, n), nullptr);
}

// ---- the boxes following each other ----

struct FollowRow {
  const char* name;
  const char* before;
  const char* noDiscount;
  RoundingOptions rounding;
  const char* box;  // the box typed into
  const char* typed;
  const char* wantRate;      // discountEdit afterwards
  const char* wantDiscount;  // disEdit2
  const char* wantPay;       // realMoneyEdit
};

class Follow : public ::testing::TestWithParam<FollowRow> {};

TEST_P(Follow, BoxesFollow) {
  const FollowRow& r = GetParam();
  ScriptedPrompter prompter;
  TdiscountForm form(Open(r.before, r.noDiscount, 80, r.rounding));
  ShowActive(form);
  // Focus goes to the box under test before typing, so the keys land there whichever box the form
  // focuses first.
  W(form, r.box)->setFocus();
  // Typing a discount amount leaves the rate box empty. 12.5 gives 87.50 to pay, and letters are
  // dropped, so a1b counts as 1. An amount above the 100 clears the discount box and shows the
  // bare 100 to pay.
  Type(QString::fromUtf8(r.typed));
  EXPECT_EQ(TextOf(form, "discountEdit"), QString::fromUtf8(r.wantRate));
  EXPECT_EQ(TextOf(form, "disEdit2"), QString::fromUtf8(r.wantDiscount));
  EXPECT_EQ(TextOf(form, "realMoneyEdit"), QString::fromUtf8(r.wantPay));
  // Following never raises a message box.
  EXPECT_EQ(prompter.count(), 0);
}

// Worked rows: rate 85 on 100 leaves 15.00 off and 85.00 to pay, plus any no-discount part (20
// makes 105.00). The rate box keeps two digits and drops the point, so 905 and 9.5 read as 90 and
// 95. 99.5 at 85 % is 84.575, paid as 85.00 to the whole yuan with 14.50 off. 99.99 at 90 % is
// 89.991, paid as 90.00 to a tenth with 9.99 off.
INSTANTIATE_TEST_SUITE_P(
    Table, Follow,
    ::testing::Values(
        FollowRow{
            "rate_fills_discount_and_pay", "100", "0", {}, "discountEdit", "85", "85", "15.00", "85.00"},
        FollowRow{"no_discount_part_is_paid_in_full",
                  "100",
                  "20",
                  {},
                  "discountEdit",
                  "85",
                  "85",
                  "15.00",
                  "105.00"},
        FollowRow{"one_digit_rate_fills_nothing", "100", "0", {}, "discountEdit", "8", "8", "", ""},
        FollowRow{"rate_box_takes_two_digits", "100", "0", {}, "discountEdit", "905", "90", "10.00", "90.00"},
        FollowRow{"rate_box_takes_no_point", "100", "0", {}, "discountEdit", "9.5", "95", "5.00", "95.00"},
        FollowRow{"rounded_to_whole_yuan",
                  "99.5",
                  "0",
                  {false, true, false},
                  "discountEdit",
                  "85",
                  "85",
                  "14.50",
                  "85.00"},
        FollowRow{"rounded_to_a_tenth",
                  "99.99",
                  "0",
                  {true, false, false},
                  "discountEdit",
                  "90",
                  "90",
                  "9.99",
                  "90.00"},
        FollowRow{"discount_amount_gives_pay", "100", "0", {}, "disEdit2", "12.5", "", "12.5", "87.50"},
        FollowRow{"discount_above_amount_clears", "100", "0", {}, "disEdit2", "150", "", "", "100"},
        FollowRow{"letters_not_taken", "100", "0", {}, "disEdit2", "a1b", "", "1", "99.00"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DiscountForm, RateZeroFillsTheWholeAmountAndGoesToOk) {
  TdiscountForm form(Open("100", "20"));
  ShowActive(form);
  // Rate 0 fills the whole 100.00 as discount, leaves the 20.00 no-discount part to pay and jumps
  // straight to OK.
  Type("0");
  EXPECT_EQ(TextOf(form, "disEdit2"), "100.00");
  EXPECT_EQ(TextOf(form, "realMoneyEdit"), "20.00");
  EXPECT_EQ(Focused(), W(form, "OKBtn"));
}

TEST(DiscountForm, LeavingThePayBoxRewritesItAndSetsTheRate) {
  TdiscountForm form(Open("100", "20"));
  ShowActive(form);
  W(form, "realMoneyEdit")->setFocus();
  // Pay 110 less the 20 no-discount part is 90 of 100, so leaving the box sets a rate of 90 and
  // rewrites the pay with two decimals.
  Type("110");
  Press(Qt::Key_Return);
  EXPECT_EQ(Focused(), W(form, "OKBtn"));
  EXPECT_EQ(TextOf(form, "realMoneyEdit"), "110.00");
  EXPECT_DOUBLE_EQ(form.dis_rate(), 90);
}

TEST(DiscountForm, PresetRateFromThePointsLevels) {
  DiscountOpen o = Open("100");
  // A preset rate comes from the caller and is shown as given, with the info text in infoLbl.
  o.presetRate = "100";
  o.info = "说明：已根据积分政策自动设置折扣率";
  TdiscountForm form(o);
  EXPECT_EQ(TextOf(form, "discountEdit"), "100");  // not cut to the box's two typed digits
  EXPECT_EQ(Child<QLabel>(form, "infoLbl")->text(), QStringLiteral("说明：已根据积分政策自动设置折扣率"));
}

// ---- refusals ----

struct RefusalRow {
  const char* name;
  int minDiscount;
  const char* box;
  const char* typed;
  int enters;  // Enter presses after typing
  const char* wantRate;
  const char* wantDiscount;
  const char* wantPay;
  const char* wantFocus;
};

class Refused : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refused, TooLowIsShownAndTheDialogStays) {
  const RefusalRow& r = GetParam();
  ScriptedPrompter prompter;
  // Each row gets a fresh prompter, so exactly one message box means exactly one refusal.
  TdiscountForm form(Open("100", "0", r.minDiscount));
  ShowActive(form);
  W(form, r.box)->setFocus();
  Type(QString::fromUtf8(r.typed));
  for (int i = 0; i < r.enters; ++i) Press(Qt::Key_Return);

  // A refusal keeps the dialog open with no answer and leaves the boxes and focus as the row
  // expects.
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.result().has_value());
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info);
  EXPECT_EQ(prompter.lastText(), kTooLow);
  EXPECT_EQ(TextOf(form, "discountEdit"), QString::fromUtf8(r.wantRate));
  EXPECT_EQ(TextOf(form, "disEdit2"), QString::fromUtf8(r.wantDiscount));
  EXPECT_EQ(TextOf(form, "realMoneyEdit"), QString::fromUtf8(r.wantPay));
  EXPECT_EQ(Focused(), W(form, r.wantFocus));
}

// Pay 75 of 100 implies 75 %, and a discount of 30 leaves 70 to pay, which is 70 %. Both refusals
// empty all three boxes and focus the pay box.
INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    ::testing::Values(
        // Refused as soon as the second digit is up.
        RefusalRow{"typed_rate_below_lowest", 80, "discountEdit", "75", 0, "", "", "", "discountEdit"},
        // An amount implying 75 % is refused when its box is left.
        RefusalRow{"pay_implies_rate_below_lowest", 80, "realMoneyEdit", "75", 1, "", "", "",
                   "realMoneyEdit"},
        RefusalRow{"discount_implies_rate_below_lowest", 80, "disEdit2", "30", 1, "", "", "",
                   "realMoneyEdit"},
        // "0" skips the box checks but not OK, whatever the lowest rate.
        RefusalRow{"rate_zero_at_ok", 80, "discountEdit", "0", 1, "0", "100.00", "0.00", "realMoneyEdit"},
        RefusalRow{"rate_zero_at_ok_without_lowest_rate", 0, "discountEdit", "0", 1, "0", "100.00", "0.00",
                   "realMoneyEdit"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DiscountForm, RefusedAmountCanBePutRight) {
  ScriptedPrompter prompter;
  TdiscountForm form(Open("100"));
  ShowActive(form);
  W(form, "realMoneyEdit")->setFocus();
  // 75 is refused on Enter, with the boxes emptied and focus kept on the pay box, so 80 can be
  // typed straight in.
  Type("75");
  Press(Qt::Key_Return);
  ASSERT_EQ(prompter.count(), 1);
  Type("80");
  Press(Qt::Key_Return);
  // The first Enter leaves the pay box for OK, and the second presses OK.
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.result().has_value());
  EXPECT_EQ(form.result()->payText, "80.00");
  EXPECT_DOUBLE_EQ(form.result()->rate, 80);
}

// ---- answers ----

TEST(DiscountForm, KeyboardRunGivesRateAndPay) {
  ScriptedPrompter prompter;
  TdiscountForm form(Open("100", "20"));
  ShowActive(form);
  Type("85");
  Press(Qt::Key_Return);  // to the discount amount
  EXPECT_EQ(Focused(), W(form, "disEdit2"));
  Press(Qt::Key_Return);  // to the pay amount
  EXPECT_EQ(Focused(), W(form, "realMoneyEdit"));
  Press(Qt::Key_Return);  // to OK
  EXPECT_EQ(Focused(), W(form, "OKBtn"));
  Press(Qt::Key_Return);
  EXPECT_EQ(form.QDialog::result(), QDialog::Accepted);
  ASSERT_TRUE(form.result().has_value());
  EXPECT_TRUE(form.result()->ok);
  EXPECT_DOUBLE_EQ(form.result()->rate, 85);
  // Pay is 85 % of the 100 plus the 20 no-discount part, so 105.
  EXPECT_EQ(form.result()->pay, M("105"));
  EXPECT_EQ(form.result()->payText, "105.00");
  EXPECT_EQ(prompter.count(), 0);
}

TEST(DiscountForm, EscapeGivesNoAnswerAndNoCheck) {
  ScriptedPrompter prompter;
  TdiscountForm form(Open("100"));
  ShowActive(form);
  W(form, "realMoneyEdit")->setFocus();
  Type("10");  // would be refused on leaving the box
  // Escape closes without running the leave check, so no message box appears.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.result().has_value());
  EXPECT_EQ(prompter.count(), 0);
}

TEST(DiscountForm, OkWithEmptyPayClosesWithoutAnswer) {
  TdiscountForm form(Open("100"));
  ShowActive(form);
  Type("8");  // one digit: nothing filled
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  ASSERT_EQ(Focused(), W(form, "OKBtn"));
  // OK with an empty pay box closes the dialog but leaves result() empty.
  Press(Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.result().has_value());
}

TEST(DiscountForm, LineAnswerAppliesThroughTheRules) {
  Sale sale;
  SaleLine l;
  l.price = ParseMoneyValue("9.00");
  l.quantity = 3;
  l.subtotal = ParseMoneyValue("27.00");
  l.noDiscount = false;
  l.discount = 100;
  sale.lines = {l};
  TillSettings settings;
  settings.minDiscount = 80;
  // The line is 3 × 9.00 = 27.00 at full rate, and opening a line discount titles the form for a
  // single item.
  const DiscountOpen open = OpenLineDiscount(sale, 0, settings);
  ASSERT_TRUE(open.ok);
  TdiscountForm form(open);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("折扣[单品]"));
  ShowActive(form);
  W(form, "realMoneyEdit")->setFocus();
  Type("24");
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.result().has_value());
  ApplyLineDiscount(sale, 0, *form.result());
  // Paying 24 for 27 is a rate of 88.9 %, shown in the line's discount cell as 89.
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "24.00");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellDiscount], "89");
}

}  // namespace
}  // namespace shop::till::test
