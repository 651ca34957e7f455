// The rules of the quantity, price and discount dialogs and of the payment check.
#include "cashier/sale/entry_rules.h"

#include <gtest/gtest.h>

#include "common/core/text/numbers.h"

namespace shop::till::test {
namespace {

// Failing rows are named by their name, not dumped as bytes.
template <typename Row>
requires requires(const Row& r) { r.name; }
// Tests the rules behind the till's entry dialogs without any window. CheckQuantityText and
// ApplyQuantity serve the quantity dialog, and ReadPriceText and ReadPriceEntry serve the price
// dialog. For the discount dialog, OnRateTyped, OnDiscountAmountChanged, CheckPayAmount and
// CheckDiscountAtOk give each box's reaction, and the tests also cover opening the dialog for a
// whole order or a line. CheckPayment covers settling. Most checks are tables run as parameterised
// tests, and this PrintTo makes gtest report a failing row by its name.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

Money M(const char* text) { return ParseMoneyValue(text); }

// ---- quantity ----

struct QuantityRow {
  const char* name;
  const char* text;
  QuantityCheck::Verdict verdict;
  double quantity;
  const char* refusal = "数量格式不对，请重新填写";  // the words of an Invalid verdict
};

class Quantity : public ::testing::TestWithParam<QuantityRow> {};

TEST_P(Quantity, Checked) {
  const QuantityRow& r = GetParam();
  const QuantityCheck c = CheckQuantityText(r.text);
  EXPECT_EQ(c.verdict, r.verdict) << r.text;
  if (r.verdict == QuantityCheck::Verdict::Set) {
    EXPECT_DOUBLE_EQ(c.quantity, r.quantity);
  }
  // Only an Invalid verdict carries words; Set, Delete and Ignore carry none.
  EXPECT_EQ(c.message, r.verdict == QuantityCheck::Verdict::Invalid ? r.refusal : "");
}

using V = QuantityCheck::Verdict;
// Empty or blank text is ignored, and 0 in either spelling deletes the line. Anything that is not
// a plain unsigned decimal is invalid. 99999 is the largest quantity allowed; above it the refusal
// words change to name the bound.
INSTANTIATE_TEST_SUITE_P(
    Table, Quantity,
    ::testing::Values(QuantityRow{"empty", "", V::Ignore, 0}, QuantityRow{"blank", "  ", V::Ignore, 0},
                      QuantityRow{"whole", "4", V::Set, 4}, QuantityRow{"fraction", "2.5", V::Set, 2.5},
                      QuantityRow{"zero_deletes", "0", V::Delete, 0},
                      QuantityRow{"zero_point_zero_deletes", "0.0", V::Delete, 0},
                      QuantityRow{"two_points", "1.2.3", V::Invalid, 0},
                      QuantityRow{"letters", "abc", V::Invalid, 0}, QuantityRow{"sign", "-1", V::Invalid, 0},
                      QuantityRow{"just_a_point", ".", V::Invalid, 0},
                      QuantityRow{"largest", "99999", V::Set, 99999},
                      QuantityRow{"above_largest", "99999.5", V::Invalid, 0, "数量不能超过99999"},
                      QuantityRow{"a_trillion", "1000000000000", V::Invalid, 0, "数量不能超过99999"}),
    [](const auto& i) { return std::string(i.param.name); });

// One bound, and the words that refuse a quantity beyond it name it.
TEST(QuantityBound, TheTooLargeWordsNameTheBound) {
  // The too-large words must contain the bound as NumberText prints it, so changing
  // kMaxLineQuantity without the words fails here.
  EXPECT_NE(std::string(kQuantityTooLarge).find(NumberText(kMaxLineQuantity)), std::string::npos);
}

TEST(QuantityDialog, KeepsAmountPerUnitCostAndCommission) {
  Sale sale;
  SaleLine l;
  l.price = ParseMoneyValue("9.00");
  l.quantity = 3;
  l.subtotal = ParseMoneyValue("24.00");
  l.costprice = ParseMoneyValue("5");
  l.ticheng = ParseMoneyValue("3.00");
  sale.lines = {l};
  // The line keeps its amount per unit, 24 / 3 = 8, so 4 units make 32.00. Cost is 5 × 4 = 20.00,
  // and commission of 3.00 / 3 = 1 per unit gives 4.00.
  ApplyQuantity(sale, 0, CheckQuantityText("4"));
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellQuantity], "4");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "32.00");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellCostTotal], "20.00");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellTicheng], "4.00");
  // A quantity of 0 removes the line from the sale.
  ApplyQuantity(sale, 0, CheckQuantityText("0"));
  EXPECT_TRUE(sale.lines.empty());
}

TEST(QuantityDialog, LineWithoutUnitsTakesItsRate) {
  Sale sale;
  SaleLine l;
  l.price = ParseMoneyValue("10.00");
  l.quantity = 0;
  l.subtotal = ParseMoneyValue("0.00");
  l.rate = 80;
  l.ticheng = ParseMoneyValue("1.00");
  sale.lines = {l};
  // With no units to take a per-unit amount from, the subtotal is 2 × 10.00 at rate 80, which is
  // 16.00.
  ApplyQuantity(sale, 0, CheckQuantityText("2"));
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "16.00");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellTicheng], "1.00");  // no quantity to scale from
}

TEST(KeysOfNumberBoxes, DigitsPointAndBackspace) {
  // Backspace counts as a decimal key; minus, plus, comma, letters and space do not.
  for (char c : std::string("0123456789.\b")) EXPECT_TRUE(IsDecimalKey(c)) << int(c);
  for (char c : std::string("-+,a ")) EXPECT_FALSE(IsDecimalKey(c)) << c;
}

TEST(PriceDialog, QuantityOneWhenNotANumber) {
  // A quantity that is not a number becomes 1, and blanks around a number are trimmed.
  std::optional<PriceEntry> e = ReadPriceEntry("12.5", "x");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->price.text2(), "12.50");
  EXPECT_EQ(e->quantityText, "1");
  e = ReadPriceEntry("3", " 2.5 ");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->quantityText, "2.5");
}

TEST(PriceDialog, APriceReadsWithinTheBoundOrNotAtAll) {
  struct Row {
    const char* name;
    const char* typed;
    const char* price;  // nullptr: refused
  };
  // A price takes at most two decimals, may start or end with the point and may not exceed
  // 1000000000000.00. An empty box reads as 0.00.
  const Row rows[] = {
      {"two decimals", "12.5", "12.50"},
      {"empty box is 0", "", "0.00"},
      {"blanks around", " 8 ", "8.00"},
      {"point last", "5.", "5.00"},
      {"point first", ".5", "0.50"},
      {"zero", "0", "0.00"},
      {"the bound itself", "1000000000000.00", "1000000000000.00"},
      {"two points", "1.2.3", nullptr},
      {"points only", "..", nullptr},
      {"one point", ".", nullptr},
      {"a fen beyond the bound", "1000000000000.01", nullptr},
      {"13 digits beyond the bound", "9999999999999", nullptr},
      {"20 digits", "12345678901234567890", nullptr},
      {"three decimals", "1.234", nullptr},
      {"letters", "abc", nullptr},
      {"sign", "-5", nullptr},
  };
  for (const Row& r : rows) {
    const std::optional<Money> p = ReadPriceText(r.typed);
    if (!r.price) {
      EXPECT_FALSE(p) << r.name << ": " << p.value_or(Money()).text2();
      // A price that does not read also makes the whole price entry fail.
      EXPECT_FALSE(ReadPriceEntry(r.typed, "1")) << r.name;
    } else {
      ASSERT_TRUE(p) << r.name;
      EXPECT_EQ(p->text2(), r.price) << r.name;
    }
  }
}

// ---- discount dialog ----

DiscountContext Ctx(const char* before, const char* noDiscount, int minDiscount, RoundingOptions r = {}) {
  DiscountContext c;
  c.wholeOrder = true;
  c.before = M(before);
  c.noDiscount = M(noDiscount);
  c.minDiscount = minDiscount;
  c.rounding = r;
  return c;
}

struct RateRow {
  const char* name;
  const char* before;
  int minDiscount;
  bool s4r5;
  const char* typed;
  RateTyped::Kind kind;
  const char* discountAmount;
};

class RateBox : public ::testing::TestWithParam<RateRow> {};

TEST_P(RateBox, AfterEachKey) {
  const RateRow& r = GetParam();
  // Only the s4r5 rounding option varies here; the no-discount part is always 0.
  const RateTyped t = OnRateTyped(Ctx(r.before, "0", r.minDiscount, {.s4r5 = r.s4r5}), r.typed);
  EXPECT_EQ(t.kind, r.kind);
  EXPECT_EQ(t.discountAmount, r.discountAmount);
  EXPECT_EQ(t.message, r.kind == RateTyped::Kind::Refused ? kDiscountTooLow : "");
}

using K = RateTyped::Kind;
// A one-digit rate, or one that is not all digits, neither fills nor refuses. 80 of 100 leaves
// 20.00 off. With s4r5, 33.33 at 85 % is 28.3305, paid as 28.30, so 5.03 is off. Rate 0 makes the
// whole 100.00 the discount.
INSTANTIATE_TEST_SUITE_P(
    Table, RateBox,
    ::testing::Values(RateRow{"below_lowest", "100", 80, false, "75", K::Refused, ""},
                      RateRow{"at_lowest", "100", 80, false, "80", K::Filled, "20.00"},
                      RateRow{"rounded_pay", "33.33", 0, true, "85", K::Filled, "5.03"},
                      RateRow{"one_digit_not_checked", "100", 80, false, "8", K::Nothing, ""},
                      RateRow{"zero_fills_all", "100", 80, false, "0", K::Full, "100.00"},
                      RateRow{"not_digits", "100", 0, false, "8a", K::Nothing, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DiscountAmountBox, PayFollowsOrBothClear) {
  const DiscountContext c = Ctx("100", "20", 0);
  // An empty discount pays the whole 100 plus the 20 no-discount part, given unformatted as 120,
  // and a discount of 121 clears both boxes.
  EXPECT_EQ(OnDiscountAmountChanged(c, "").pay, "120");
  EXPECT_EQ(OnDiscountAmountChanged(c, "15").pay, "105.00");
  EXPECT_TRUE(OnDiscountAmountChanged(c, "121").clearBoth);
  const DiscountContext q = Ctx("100", "0", 0, {.quzheng = true});
  // With quzheng, 100 - 12.5 = 87.5 is paid as 88.00.
  EXPECT_EQ(OnDiscountAmountChanged(q, "12.5").pay, "88.00");
}

struct PayRow {
  const char* name;
  const char* before;
  const char* noDiscount;
  int minDiscount;
  const char* pay;
  bool okOnLeave;
  bool okAtOk;
  double rate;
};

class PayBox : public ::testing::TestWithParam<PayRow> {};

TEST_P(PayBox, LeavingAndOk) {
  const PayRow& r = GetParam();
  const DiscountContext c = Ctx(r.before, r.noDiscount, r.minDiscount);
  const PayCheck leave = CheckPayAmount(c, r.pay);
  // The rate is (pay - no-discount part) / before × 100. So 21.60 of 27 is exactly 80, 130 less 50
  // over 100 is 80, and 40 less 50 is -10.
  const PayCheck ok = CheckDiscountAtOk(c, r.pay);
  EXPECT_EQ(leave.ok, r.okOnLeave);
  EXPECT_EQ(ok.ok, r.okAtOk);
  // An empty pay fails both checks with no message, so its rate is not compared.
  if (*r.pay) {
    EXPECT_DOUBLE_EQ(ok.rate, r.rate);
    EXPECT_EQ(ok.message, r.okAtOk ? "" : kDiscountTooLow);
  } else {
    EXPECT_EQ(ok.message, "");
  }
}

// The leave check and the OK check differ only for rate 0, which the pay box lets through and OK
// refuses. With nothing to discount (before 0) the rate is 100 and passes.
INSTANTIATE_TEST_SUITE_P(
    Table, PayBox,
    ::testing::Values(PayRow{"at_lowest", "100", "0", 80, "80", true, true, 80},
                      PayRow{"below_lowest", "100", "0", 80, "75.00", false, false, 75},
                      PayRow{"implied_whole_rate_exact", "27", "0", 80, "21.60", true, true, 80},
                      PayRow{"no_discount_part_left_out", "100", "50", 80, "130", true, true, 80},
                      PayRow{"rate_zero_refused_at_ok", "100", "0", 0, "0", true, false, 0},
                      PayRow{"less_than_no_discount_part", "100", "50", 0, "40", false, false, -10},
                      PayRow{"nothing_to_discount", "0", "30", 80, "30", true, true, 100},
                      PayRow{"empty_does_nothing", "100", "0", 80, "", false, false, 100}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DiscountDialog, OpenedForWholeOrderAndLine) {
  TillSettings s;
  s.minDiscount = 70;
  s.discountPolicyOn = true;
  Sale sale;
  sale.zhekou = "95";
  sale.totals.unitTotal = M("58");
  sale.totals.noDiscount = M("38");
  SaleLine plain;
  plain.price = ParseMoneyValue("9.00");
  plain.quantity = 3;
  plain.noDiscount = false;
  SaleLine fixed = plain;
  fixed.noDiscount = true;
  sale.lines = {plain, fixed};

  // Before is the unit total less the no-discount part, 58 - 38 = 20.00. With the discount policy
  // on, the sale's zhekou of 95 becomes the preset rate, with its info text.
  const DiscountOpen whole = OpenWholeOrderDiscount(sale, s);
  EXPECT_TRUE(whole.ok);
  EXPECT_EQ(whole.caption, "折扣[整单]");
  EXPECT_EQ(whole.context.before.text2(), "20.00");
  EXPECT_EQ(whole.context.noDiscount.text2(), "38.00");
  EXPECT_EQ(whole.context.minDiscount, 70);
  EXPECT_EQ(whole.presetRate, "95");
  EXPECT_EQ(whole.info, "说明：已根据积分政策自动设置折扣率");

  const DiscountOpen line = OpenLineDiscount(sale, 0, s);
  EXPECT_TRUE(line.ok);
  EXPECT_EQ(line.caption, "折扣[单品]");
  // A line's before is its 3 × 9.00 = 27.00, and a line discount has no no-discount part.
  EXPECT_EQ(line.context.before.text2(), "27.00");
  EXPECT_TRUE(line.context.noDiscount.isZero());

  // A line marked noDiscount cannot open the dialog; the refusal carries its message.
  const DiscountOpen refused = OpenLineDiscount(sale, 1, s);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "本商品不参与打折。");
}

// ---- payment check ----

struct PaymentRow {
  const char* name;
  const char* cash;
  const char* other;
  const char* stored;
  const char* due;
  bool hasLines;
  bool ok;
  const char* change;  // "" none
  bool resetOther;
  const char* message;
};

class Payment : public ::testing::TestWithParam<PaymentRow> {};

TEST_P(Payment, Checked) {
  const PaymentRow& r = GetParam();
  const PaymentCheck c = CheckPayment({r.cash, r.other, r.stored}, M(r.due), r.hasLines);
  EXPECT_EQ(c.ok, r.ok);
  EXPECT_EQ(c.change ? c.change->text2() : "", r.change);
  EXPECT_EQ(c.resetOther, r.resetOther);
  EXPECT_EQ(c.message, r.message);
  // stage is 3 when the payment passes, 2 when it fails with words, and 0 when it fails without
  // any.
  EXPECT_EQ(c.stage, r.ok ? 3 : (*r.message ? 2 : 0));
}

constexpr const char* kShort = "金额不够，请确认是否是输入错误！";
// 0.70 + 0.10 meets 0.80 exactly, while 0.70 + 0.09 is a fen short. resetOther is set when cash
// alone covers the amount due, as with 80 of 80 and 100 of 80.50 (change 19.50), but not when cash
// and card share it. Empty cash, or a sale with no lines, fails without words.
INSTANTIATE_TEST_SUITE_P(
    Table, Payment,
    ::testing::Values(
        PaymentRow{"exact_sum_of_parts", "0.70", "0.10", "", "0.80", true, true, "0.00", false, ""},
        PaymentRow{"cash_exact", "80", "30", "", "80", true, true, "0.00", true, ""},
        PaymentRow{"cash_and_card", "50", "30", "", "80", true, true, "0.00", false, ""},
        PaymentRow{"cash_change", "100", "", "", "80.50", true, true, "19.50", true, ""},
        PaymentRow{"stored_value", "0", "", "80", "80", true, true, "0.00", false, ""},
        PaymentRow{"short", "10", "", "", "80", true, false, "", false, kShort},
        PaymentRow{"short_by_a_fen", "0.70", "0.09", "", "0.80", true, false, "", false, kShort},
        PaymentRow{"nothing_typed", "", "80", "", "80", true, false, "", false, ""},
        PaymentRow{"no_lines", "80", "", "", "80", false, false, "", false, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PaymentCheck, NothingTypedGoesBackToTheCodeBox) {
  // With every box empty, the cash box is cleared and focus returns to the barcode box.
  const PaymentCheck c = CheckPayment({"", "", ""}, M("10"), true);
  EXPECT_TRUE(c.clearCash);
  EXPECT_TRUE(c.focusBarcode);
}

}  // namespace
}  // namespace shop::till::test
