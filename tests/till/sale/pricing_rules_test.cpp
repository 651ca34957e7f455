// Tables over the pure parts of the engine: rounding, commission rules, the
// fields of a new line, points, moneyopt, and recomputing again and again.
#include <gtest/gtest.h>

#include <ctime>

#include "cashier/sale/pricing.h"
#include "cashier/sale/rounding.h"
#include "cashier/sale/sale_edit.h"
#include "common/core/text/commission_rule.h"
#include "common/core/text/numbers.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/till/fake_pricing_data.h"

namespace shop::till::test {
namespace {

// Failing rows are named by their name, not dumped as bytes.
template <typename Row>
requires requires(const Row& r) { r.name; }
// The requires clause limits this PrintTo to types with a name member, so googletest prints every
// row struct below by its name and no other type in this namespace is affected.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Shorthand for ParseMoneyValue, used for both inputs and expected amounts so both go through the
// same parsing.
Money M(const char* text) { return ParseMoneyValue(text); }

// A line from the texts given; the others as a plain sold line of one unit.
SaleLine LineOf(std::initializer_list<std::pair<SaleCell, std::string>> texts) {
  // Defaults are one unit, discount cell "100" (full price), no gift units and line kind "1", the
  // kind the fixture below calls a plain sold line.
  SaleLineCellList c;
  c[kCellQuantity] = "1";
  c[kCellDiscount] = "100";
  c[kCellGiftUnits] = "0";
  c[kCellLineKind] = "1";
  // Given cells overwrite the defaults in list order, so a cell named twice keeps its last text.
  for (const auto& [cell, text] : texts) c[cell] = text;
  // No rate or member price is passed, so the line's rate comes from its cells, as the round-trip
  // test further down shows.
  return SaleLineFromCells(c, kMarkPlain);
}

// ---- rounding ----

struct RoundingRow {
  const char* name;
  // Applied to the parsed input; the result is compared as two-decimal text, so an input of "0" is
  // expected as "0.00".
  Money (*round)(Money);
  const char* in;
  const char* out;
};

class Rounding : public ::testing::TestWithParam<RoundingRow> {};

TEST_P(Rounding, MagnitudeRoundedSignKept) {
  const RoundingRow& r = GetParam();
  EXPECT_EQ(r.round(M(r.in)).text2(), r.out) << r.in;
}

INSTANTIATE_TEST_SUITE_P(Table, Rounding,
                         ::testing::Values(RoundingRow{"s4r5_1234", RoundS4r5, "12.34", "12.30"},
                                           RoundingRow{"s4r5_1235", RoundS4r5, "12.35", "12.40"},
                                           RoundingRow{"s4r5_neg1234", RoundS4r5, "-12.34", "-12.30"},
                                           RoundingRow{"s4r5_neg1235", RoundS4r5, "-12.35", "-12.40"},
                                           RoundingRow{"s4r5_tie_up_to_even", RoundS4r5, "12.345", "12.40"},
                                           RoundingRow{"s4r5_tie_down_to_even", RoundS4r5, "12.245", "12.20"},
                                           RoundingRow{"quzheng_1245", RoundQuzheng, "12.45", "12.00"},
                                           RoundingRow{"quzheng_1246", RoundQuzheng, "12.46", "13.00"},
                                           RoundingRow{"quzheng_neg1245", RoundQuzheng, "-12.45", "-12.00"},
                                           RoundingRow{"quzheng_neg1246", RoundQuzheng, "-12.46", "-13.00"},
                                           RoundingRow{"quzheng_tie_to_even", RoundQuzheng, "13.45", "14.00"},
                                           RoundingRow{"round1_1299", DropFraction, "12.99", "12.00"},
                                           RoundingRow{"round1_neg1299", DropFraction, "-12.99", "-12.00"},
                                           RoundingRow{"zero", RoundS4r5, "0", "0.00"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RoundingOptions, AppliedInOrderOnlyWhenSet) {
  // Empty options leave the amount untouched.
  EXPECT_EQ(ApplyRounding(M("12.34"), {}).text2(), "12.34");
  // s4r5 then quzheng: 12.44 -> 12.40 -> 12.00.
  EXPECT_EQ(ApplyRounding(M("12.44"), {.s4r5 = true, .quzheng = true}).text2(), "12.00");
  // Only round1 is exercised here: 12.99 drops to 12.00, the same as DropFraction in the table.
  EXPECT_EQ(ApplyRoundingInForce(M("12.99"), {.round1 = true}).text2(), "12.00");
}

// ---- commission rules ----

struct CommissionRow {
  const char* name;
  // Text as typed, parsed by ParseCommissionRule before use.
  const char* rule;
  const char* amount;
  // Units of the line, negative on a return, so a per-unit commission takes the sign of the
  // quantity.
  double quantity;
  const char* commission;
};

class Commission : public ::testing::TestWithParam<CommissionRow> {};

TEST_P(Commission, OfALine) {
  const CommissionRow& r = GetParam();
  // Percent rules take a share of the amount (10% of 58 is 5.80). Per-unit rules ignore the amount
  // and multiply by quantity (2.5 x 3 = 7.50, 1.5 x -2 = -3.00).
  EXPECT_EQ(LineCommission(ParseCommissionRule(r.rule), M(r.amount), r.quantity).text2(), r.commission)
      << r.rule;
}

INSTANTIATE_TEST_SUITE_P(Table, Commission,
                         ::testing::Values(CommissionRow{"none", "", "58", 1, "0.00"},
                                           CommissionRow{"percent", "10%", "58", 1, "5.80"},
                                           CommissionRow{"percent_trimmed", " 10% ", "58", 1, "5.80"},
                                           CommissionRow{"per_unit",
                                                         "\xEF\xBF\xA5"
                                                         "2.5",
                                                         "99", 3, "7.50"},
                                           CommissionRow{"per_unit_as_written",
                                                         "\xEF\xBF\xA5"
                                                         "5.00",
                                                         "1", 2, "10.00"},
                                           CommissionRow{"per_unit_on_return",
                                                         "\xEF\xBF\xA5"
                                                         "1.5",
                                                         "-3", -2, "-3.00"},
                                           CommissionRow{"percent_unreadable", "x%", "58", 1, "0.00"},
                                           CommissionRow{"per_unit_wins_when_both",
                                                         "\xEF\xBF\xA5"
                                                         "5%",
                                                         "100", 2, "0.00"},
                                           CommissionRow{"other_text", "abc", "58", 1, "0.00"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CommissionRuleText, WrittenAsTheBackOfficeStoresIt) {
  // Percent is written without decimals, per-unit with two.
  EXPECT_EQ(CommissionRuleText({CommissionRule::Kind::Percent, 10}), "10%");
  EXPECT_EQ(CommissionRuleText({CommissionRule::Kind::PerUnit, 5}),
            "\xEF\xBF\xA5"
            "5.00");
  // A default rule writes as the empty text, which parses back to no commission per the "none"
  // row.
  EXPECT_EQ(CommissionRuleText({}), "");
  // Round trip: a per-unit rule written out and parsed back keeps its kind and its fractional
  // value.
  const auto back = ParseCommissionRule(CommissionRuleText({CommissionRule::Kind::PerUnit, 3.5}));
  EXPECT_EQ(back.kind, CommissionRule::Kind::PerUnit);
  EXPECT_DOUBLE_EQ(back.value, 3.5);
}

TEST(CommissionRule, PerUseOfACountCardService) {
  // Percent is taken of the price given (10% of 80 is 8.00). The per-unit rule gives its fixed
  // 5.00 whatever the price.
  EXPECT_EQ(CommissionPerUse(ParseCommissionRule("10%"), M("80")).text2(), "8.00");
  EXPECT_EQ(CommissionPerUse(ParseCommissionRule("\xEF\xBF\xA5"
                                                 "5"),
                             M("80"))
                .text2(),
            "5.00");
}

// ---- the fields of a new line ----

struct NewLineRow {
  const char* name;
  // Sets sale.ismember.
  bool member;
  // The goods' no-discount flag, which also drives the Ifdis cell.
  bool noDiscount;
  // Turns on the store-wide discount, fixed at 90 by the test.
  bool allDiscount;
  bool discountOnDiscount;
  // Member rate text put in sale.zhekou; empty means no rate.
  const char* memberRate;
  // Also parsed and compared to the line's numeric rate.
  const char* discount;  // expected cell
  const char* subtotal;  // of one unit at 10.00 without member price
};

class NewLine : public ::testing::TestWithParam<NewLineRow> {};

TEST_P(NewLine, DiscountCellAndAmount) {
  const NewLineRow& r = GetParam();
  TillSettings s;
  s.allDiscountOn = r.allDiscount;
  // Every store-wide row runs at 90, so the expected 90 and 9.00 come from here.
  s.allDiscountRate = 90;
  s.discountOnDiscount = r.discountOnDiscount;
  Sale sale;
  sale.ismember = r.member;
  sale.zhekou = r.memberRate;
  GoodsRow g;
  g.goods_id = 7;
  g.barcode = "6907";
  g.name = "毛巾";
  g.price = M("10");
  g.costprice = "6";
  g.addup_rate = "10";
  g.noDiscount = r.noDiscount;
  g.ticheng = "10%";
  // One unit at the goods' list price, given as quantity text "1".
  const SaleLine l = NewSaleLine(sale, g, s, g.price, "1");
  EXPECT_EQ(SaleLineCells(l)[kCellDiscount], r.discount);
  // The numeric rate must equal the cell, so a combined rate rounded for the cell (76.5 to 77) is
  // also the rate the line keeps.
  EXPECT_DOUBLE_EQ(l.rate, ParseDecimal(r.discount).value());
  EXPECT_EQ(SaleLineCells(l)[kCellSubtotal], r.subtotal);
  // The cells every new line has.
  EXPECT_EQ(SaleLineCells(l)[kCellBarcode], "6907");
  EXPECT_EQ(SaleLineCells(l)[kCellName], "毛巾");
  EXPECT_EQ(SaleLineCells(l)[kCellPrice], "10.00");
  EXPECT_EQ(SaleLineCells(l)[kCellPrice2], "");
  EXPECT_EQ(SaleLineCells(l)[kCellQuantity], "1");
  EXPECT_EQ(SaleLineCells(l)[kCellCostprice], "6");
  // Cost total is cost price times quantity written with three decimals: 6 x 1 gives 6.000.
  EXPECT_EQ(SaleLineCells(l)[kCellCostTotal], "6.000");
  EXPECT_EQ(SaleLineCells(l)[kCellIfdis], r.noDiscount ? "-1" : "0");
  // With a points rate of 10 this is "-1". Compare NewLineMemberPrice, where rate 0.5 gives "0".
  EXPECT_EQ(SaleLineCells(l)[kCellEarnsPoints], "-1");
  EXPECT_EQ(SaleLineCells(l)[kCellAddupRate], "10");
  EXPECT_EQ(SaleLineCells(l)[kCellGoodsId], "7");
  EXPECT_EQ(SaleLineCells(l)[kCellSpecialFlag], "0");
  // Commission follows the discounted subtotal: 10% of 7.70 is 0.77.
  EXPECT_EQ(SaleLineCells(l)[kCellTicheng], l.subtotal.times(0.1).text2());
  EXPECT_EQ(SaleLineCells(l)[kCellGiftUnits], "0");
  EXPECT_EQ(SaleLineCells(l)[kCellLineKind], "1");
  EXPECT_EQ(l.lineMark, kMarkPlain);
}

// Without discount-on-discount, a member with a store-wide discount gets the lower of the two
// rates (85 against 90 gives 85; 95 against 90 gives 90). With it, the rates multiply: 85 x 90 /
// 100 = 76.5, written as 77, and the subtotal follows the 77 (10.00 x 0.77 = 7.70). No-discount
// goods stay at 100 in every case.
INSTANTIATE_TEST_SUITE_P(
    Matrix, NewLine,
    ::testing::Values(
        NewLineRow{"guest", false, false, false, false, "", "100", "10.00"},
        NewLineRow{"guest_store_wide", false, false, true, false, "", "90", "9.00"},
        NewLineRow{"guest_store_wide_disdis", false, false, true, true, "", "90", "9.00"},
        NewLineRow{"guest_no_discount_goods", false, true, false, false, "", "100", "10.00"},
        NewLineRow{"guest_no_discount_goods_store_wide", false, true, true, false, "", "100", "10.00"},
        NewLineRow{"member", true, false, false, false, "85", "85", "8.50"},
        NewLineRow{"member_store_wide_lower_of_both", true, false, true, false, "85", "85", "8.50"},
        NewLineRow{"member_store_wide_better_for_member", true, false, true, false, "95", "90", "9.00"},
        NewLineRow{"member_store_wide_disdis", true, false, true, true, "85", "77", "7.70"},
        NewLineRow{"member_no_discount_goods", true, true, false, false, "85", "100", "10.00"},
        NewLineRow{"member_no_discount_goods_store_wide_disdis", true, true, true, true, "85", "100",
                   "10.00"},
        NewLineRow{"member_without_rate", true, false, false, false, "", "100", "10.00"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(NewLineMemberPrice, WinsOverTheRate) {
  TillSettings s;
  Sale sale;
  sale.ismember = true;
  sale.zhekou = "80";
  GoodsRow g;
  g.price = M("10");
  g.price2 = M("9");
  g.addup_rate = "0.5";
  // Two units: member price 9 x 2 = 18.00, not the 80 rate's 16.00.
  const SaleLine l = NewSaleLine(sale, g, s, g.price, "2");
  EXPECT_EQ(SaleLineCells(l)[kCellPrice2], "9.00");
  EXPECT_EQ(MemberPriceText(l.memberPrice), "9.00");
  EXPECT_EQ(SaleLineCells(l)[kCellSubtotal], "18.00");
  EXPECT_EQ(SaleLineCells(l)[kCellEarnsPoints], "0");  // a points rate below 1 earns nothing
}

// ---- points ----

struct PointsRow {
  const char* name;
  const char* subtotal;
  const char* addupRate;
  // "-1" marks a line that earns points, "0" one that does not.
  const char* earns;
  bool holiday;
  bool birthday;
  // The setting that allows birthday doubling; the birthday flag alone is not enough.
  bool birthdayDouble;
  double points;
};

class Points : public ::testing::TestWithParam<PointsRow> {};

TEST_P(Points, OfASale) {
  const PointsRow& r = GetParam();
  TillSettings s;
  // Holiday doubling is on in every row; whether it applies depends only on the day picked below.
  s.holidayDoubleOn = true;
  s.holidayFrom = QDate(2024, 10, 1);
  s.holidayTo = QDate(2024, 10, 7);
  s.birthdayDoubleOn = r.birthdayDouble;
  Sale sale;
  sale.isbirthday = r.birthday;
  sale.lines = {
      LineOf({{kCellSubtotal, r.subtotal}, {kCellAddupRate, r.addupRate}, {kCellEarnsPoints, r.earns}})};
  // Either the last day of the holiday range or the day after it.
  const QDate today = r.holiday ? QDate(2024, 10, 7) : QDate(2024, 10, 8);
  EXPECT_DOUBLE_EQ(ComputeSalePoints(sale, s, today), r.points);
  // ComputeSalePoints also stores its result in the sale's jf_addup.
  EXPECT_DOUBLE_EQ(sale.jf_addup, r.points);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Points,
    ::testing::Values(PointsRow{"plain", "25.00", "10", "-1", false, false, true, 2.5},
                      PointsRow{"holiday_last_day", "25.00", "10", "-1", true, false, true, 5},
                      PointsRow{"birthday", "25.00", "10", "-1", false, true, true, 5},
                      PointsRow{"birthday_and_holiday_still_double", "25.00", "10", "-1", true, true, true,
                                5},
                      PointsRow{"birthday_without_doubling", "25.00", "10", "-1", false, true, false, 2.5},
                      PointsRow{"return", "-25.00", "10", "-1", false, false, true, -2.5},
                      PointsRow{"return_on_holiday", "-25.00", "10", "-1", true, false, true, -5},
                      PointsRow{"rate_zero", "25.00", "0", "-1", false, false, true, 0},
                      PointsRow{"rate_empty", "25.00", "", "-1", false, false, true, 0},
                      PointsRow{"goods_earn_nothing", "25.00", "10", "0", false, false, true, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PointsHoliday, FirstDayCountsAndNoHolidayWithoutDates) {
  TillSettings s;
  s.holidayDoubleOn = true;
  s.holidayFrom = QDate(2024, 10, 1);
  s.holidayTo = QDate(2024, 10, 7);
  Sale sale;
  SaleLine l;
  l.subtotal = ParseMoneyValue("10.00");
  l.addup_rate = 10;
  l.earnsPoints = true;
  sale.lines = {l};
  // 10.00 / 10 = 1 point, doubled on the first day of the range, so the start is inclusive.
  EXPECT_DOUBLE_EQ(ComputeSalePoints(sale, s, QDate(2024, 10, 1)), 2);
  EXPECT_DOUBLE_EQ(ComputeSalePoints(sale, s, QDate(2024, 9, 30)), 1);
  // A null start date disables holiday doubling even inside the old range.
  s.holidayFrom = QDate();
  EXPECT_DOUBLE_EQ(ComputeSalePoints(sale, s, QDate(2024, 10, 1)), 1);
}

// ---- moneyopt ----

struct MoneyOptRow {
  const char* name;
  bool round1;
  // Line subtotals before MoneyOpt, each on a plain one-unit line.
  std::vector<const char*> in;
  // The amount due that the lines must add up to afterwards.
  const char* due;
  std::vector<const char*> out;
};

class MoneyOptTable : public ::testing::TestWithParam<MoneyOptRow> {};

TEST_P(MoneyOptTable, LinesAddUpToTheAmountDue) {
  const MoneyOptRow& r = GetParam();
  TillSettings s;
  s.round1 = r.round1;
  Sale sale;
  for (const char* a : r.in) {
    sale.lines.push_back(LineOf({{kCellSubtotal, a}}));
  }
  sale.totals.due = M(r.due);
  // MoneyOpt rewrites line subtotals so they sum to the amount due, putting the difference on one
  // line.
  MoneyOpt(sale, s);
  std::vector<std::string> got;
  for (const auto& l : sale.lines) got.push_back(SaleLineCells(l)[kCellSubtotal]);
  EXPECT_EQ(got, std::vector<std::string>(r.out.begin(), r.out.end()));
}

// largest_takes_it: 1.00 + 5.00 = 6.00, so the 0.50 short goes to the 5.00 line. With round1,
// lines become whole units (3 + 3 + 3 = 9) and the 1.00 left goes to the first of the equal lines.
// With no line above zero, the first line takes the +1.00 needed to turn -2.00 into -1.00.
INSTANTIATE_TEST_SUITE_P(
    Table, MoneyOptTable,
    ::testing::Values(
        MoneyOptRow{
            "first_of_equal_largest", false, {"3.33", "3.33", "3.34"}, "10.00", {"3.40", "3.30", "3.30"}},
        MoneyOptRow{"largest_takes_it", false, {"1.00", "5.00"}, "6.50", {"1.00", "5.50"}},
        MoneyOptRow{
            "whole_yuan_with_round1", true, {"3.33", "3.33", "3.34"}, "10.00", {"4.00", "3.00", "3.00"}},
        MoneyOptRow{"none_above_zero_first_line", false, {"0.00", "-2.00"}, "-1.00", {"1.00", "-2.00"}},
        MoneyOptRow{"already_adding_up", false, {"2.50", "2.50"}, "5.00", {"2.50", "2.50"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MoneyOptReturns, ReturnOfAnEarlierOrderKeepsWhatWasPaid) {
  Sale sale;
  SaleLine sold;
  sold.subtotal = ParseMoneyValue("5.00");
  sold.kind = LineKind::Sold;
  SaleLine returned;
  returned.subtotal = ParseMoneyValue("-3.33");
  returned.kind = LineKind::ReturnOrder;
  // The return comes first, so taking the first line would alter it. The test shows the sold line
  // takes the difference instead.
  sale.lines = {returned, sold};
  sale.totals.due = M("1.70");
  MoneyOpt(sale, TillSettings{});
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "-3.33");
  // 5.00 - 3.33 = 1.67, and 0.03 more reaches the 1.70 due.
  EXPECT_EQ(SaleLineCells(sale.lines[1])[kCellSubtotal], "5.03");
}

// ---- recomputing again and again ----

// A sale with a line of every kind the engine prices differently.
struct KindsFixture {
  // Fake data source whose tables (t) the fixture fills and whose question counter the Recount
  // test reads.
  FakePricingData data;
  Sale sale;

  // The discount cell holds the rate rounded to a whole number, but the exact rate is also passed
  // in. For example 24 / 27 x 100 is about 88.89: the cell reads "89" while the line keeps the
  // fraction.
  static SaleLine Line(const char* id, const char* price, const char* q, const char* subtotal,
                       const char* kind, double rate = 100, const char* memberPrice = "",
                       const char* ifdis = "0") {
    SaleLineCellList c;
    // Barcode and name are "B" plus the goods id, so each line can be told apart in traces.
    c[kCellBarcode] = std::string("B") + id;
    c[kCellName] = c[kCellBarcode];
    c[kCellPrice] = price;
    c[kCellPrice2] = memberPrice;
    c[kCellDiscount] = std::to_string(std::lround(rate));
    c[kCellQuantity] = q;
    c[kCellSubtotal] = subtotal;
    c[kCellCostprice] = "1";
    c[kCellCostTotal] = "0.00";
    c[kCellIfdis] = ifdis;
    c[kCellEarnsPoints] = "-1";
    c[kCellAddupRate] = "10";
    c[kCellGoodsId] = id;
    c[kCellSpecialFlag] = "0";
    c[kCellTicheng] = "0.00";
    c[kCellGiftUnits] = "0";
    c[kCellLineKind] = kind;
    return SaleLineFromCells(c, kMarkPlain, rate, memberPrice);
  }

  explicit KindsFixture(bool member) {
    data.t.classes = {{1, "金卡", 90}};
    // KindsOnce expects goods 3 at 4.40 for this member's class: 2 x 4.40 = 8.80.
    data.t.specials = {{3, 1, "4.40"}, {3, 0, "4.60"}};
    data.t.schemes = {{"G1", ""}};
    // Scheme G1 grants two units of goods 4 and five of goods 5. Card 8001 has already used 0.5 of
    // goods 4, leaving 1.5.
    data.t.gifts = {{"G1", 4, 2}, {"G1", 5, 5}};
    data.t.used = {{"8001", 4, 0.5}};
    // An all-day slot for goods 10. KindsOnce expects the member to get the second price, 6.66.
    data.t.timeSlots = {{10, "7.77", "6.66", "00:00:00", "23:59:59"}};
    if (member) {
      sale.ismember = true;
      // Card, batch and class here tie the member to the class, gift and used rows above.
      sale.card_id = "8001";
      sale.mtype = "金卡";
      sale.mbatch = "G1";
      sale.zhekou = "90";
    }
    // Kind "1" is sold, "2" a return of an order, "3" a return by code.
    sale.lines = {
        Line("1", "10.00", "1", "10.00", "1"),                    // plain
        Line("2", "10.00", "3", "27.00", "1", 90, "8.80"),        // member price
        Line("3", "10.00", "2", "20.00", "1"),                    // special price
        Line("4", "12.34", "3", "37.02", "1", 90),                // part free
        Line("5", "12.34", "2", "24.68", "1"),                    // all free
        Line("6", "10.00", "2", "20.00", "1", 100, "", "-1"),     // no discount
        Line("7", "9.99", "-2", "-17.98", "2", 90),               // return of an order
        Line("8", "9.99", "-1", "-8.99", "3", 90),                // return by code
        Line("9", "9.00", "3", "24.00", "1", 24.0 / 27.0 * 100),  // discounted to an amount
        Line("10", "10.00", "2.5", "25.00", "1", 95),             // time slot, fractional
        Line("11", "10.00", "0", "0.00", "1", 90),                // no units
    };
    // Count-card line; KindsOnce expects a 0.00 subtotal and a commission cell of "16".
    sale.lines.push_back(MakeCountCardLine("2", Money::FromYuan(16)));
  }
};

struct IdempotenceRow {
  const char* name;
  bool member;
  TillSettings settings;
};

// Starts from default settings and changes only what f sets. f is a plain function pointer, so the
// table's lambdas must not capture.
TillSettings With(void (*f)(TillSettings&)) {
  TillSettings s;
  f(s);
  return s;
}

class Idempotence : public ::testing::TestWithParam<IdempotenceRow> {};

TEST_P(Idempotence, RecountingChangesNothing) {
  const IdempotenceRow& r = GetParam();
  KindsFixture fx(r.member);
  // A fixed instant inside the all-day slot, so every recount sees the same time and prices.
  const QDateTime now = QDateTime::fromString("2024-05-01T15:00:00+08:00", Qt::ISODate);
  GoodsCount(fx.sale, fx.data, r.settings, now);
  // Snapshot after the first recount; later recounts must reproduce it exactly.
  const Sale first = fx.sale;
  for (int i = 0; i < 5; ++i) GoodsCount(fx.sale, fx.data, r.settings, now);
  ASSERT_EQ(fx.sale.lines.size(), first.lines.size());
  for (size_t i = 0; i < first.lines.size(); ++i) {
    SCOPED_TRACE("line " + first.lines[i].barcode);
    EXPECT_EQ(SaleLineCells(fx.sale.lines[i]), SaleLineCells(first.lines[i]));
    EXPECT_EQ(fx.sale.lines[i].lineMark, first.lines[i].lineMark);
    // The rate is compared as well, since cells show it only rounded.
    EXPECT_EQ(fx.sale.lines[i].rate, first.lines[i].rate);
  }
  EXPECT_EQ(fx.sale.totals.due, first.totals.due);
  EXPECT_EQ(fx.sale.totals.unitTotal, first.totals.unitTotal);
  EXPECT_EQ(fx.sale.totals.listTotal, first.totals.listTotal);
  EXPECT_EQ(fx.sale.totals.noDiscount, first.totals.noDiscount);
  EXPECT_EQ(fx.sale.totals.specialSum, first.totals.specialSum);
  EXPECT_EQ(fx.sale.totals.quantityText, first.totals.quantityText);
  // moneyopt in between does not make later recounts drift either.
  MoneyOpt(fx.sale, r.settings);
  // A recount after MoneyOpt must come back to the same due as before.
  GoodsCount(fx.sale, fx.data, r.settings, now);
  EXPECT_EQ(fx.sale.totals.due, first.totals.due);
}

// The threshold row takes 5 off at 50 spent, skipping special-price lines. Rounding rows cover
// each rounding option on its own.
INSTANTIATE_TEST_SUITE_P(
    Matrix, Idempotence,
    ::testing::Values(IdempotenceRow{"guest", false, {}}, IdempotenceRow{"member", true, {}},
                      IdempotenceRow{"member_s4r5", true, With([](TillSettings& s) { s.s4r5 = true; })},
                      IdempotenceRow{"member_quzheng", true, With([](TillSettings& s) { s.quzheng = true; })},
                      IdempotenceRow{"guest_round1", false, With([](TillSettings& s) { s.round1 = true; })},
                      IdempotenceRow{"member_threshold", true, With([](TillSettings& s) {
                                       s.thresholdOn = true;
                                       s.thresholdAmount = Money::FromYuan(50);
                                       s.thresholdReduction = Money::FromYuan(5);
                                       s.thresholdSkipsSpecial = true;
                                     })}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(KindsOnce, EachKindPricedItsWay) {
  KindsFixture fx(true);
  const QDateTime now = QDateTime::fromString("2024-05-01T15:00:00+08:00", Qt::ISODate);
  // One recount with default settings; each expectation below is one line kind.
  GoodsCount(fx.sale, fx.data, TillSettings{}, now);
  auto sub = [&](size_t i) { return SaleLineCells(fx.sale.lines[i])[kCellSubtotal]; };
  EXPECT_EQ(sub(0), "10.00");
  EXPECT_EQ(sub(1), "26.40");  // member price 8.80 x 3
  EXPECT_EQ(sub(2), "8.80");   // the class's special price
  EXPECT_EQ(fx.sale.lines[2].lineMark, kMarkSpecial);
  EXPECT_EQ(SaleLineCells(fx.sale.lines[3])[kCellGiftUnits], "1.5");  // 2 granted, 0.5 used
  // 1.5 x 12.34 = 18.51, at 90% about 16.66.
  EXPECT_EQ(sub(3), "16.66");                                         // 1.5 x 12.34 at 90 %
  EXPECT_EQ(SaleLineCells(fx.sale.lines[4])[kCellGiftUnits], "2");
  // Both units covered by the gift, so nothing is charged.
  EXPECT_EQ(sub(4), "0.00");
  EXPECT_EQ(sub(5), "20.00");
  EXPECT_EQ(sub(6), "-17.98");  // as paid
  EXPECT_EQ(sub(7), "-8.99");
  EXPECT_EQ(fx.sale.lines[7].lineMark, kMarkReturn);
  // A line discounted to an amount keeps it: 24.00, not 3 x 9.00 = 27.00.
  EXPECT_EQ(sub(8), "24.00");
  EXPECT_EQ(sub(9), "16.65");  // the slot's member price 6.66 x 2.5
  EXPECT_EQ(sub(10), "0.00");
  // A line with zero units stays at 0.00.
  EXPECT_EQ(sub(11), "0.00");
  EXPECT_EQ(SaleLineCells(fx.sale.lines[11])[kCellTicheng], "16");  // the count-card commission stays
}

TEST(Recount, OneQuestionPerKindForTheWholeSale) {
  // The default batch answers ask one goods at a time; the database answers
  // each batch in one query (see the benchmark). Here: the lines' goods are
  // asked once each per recount, however many lines share them.
  KindsFixture fx(true);
  const QDateTime now = QDateTime::fromString("2024-05-01T15:00:00+08:00", Qt::ISODate);
  GoodsCount(fx.sale, fx.data, TillSettings{}, now);
  // Questions asked by one recount of the original lines.
  const int once = fx.data.questions;
  // A copy of the first line adds no new goods, so the count must not grow.
  fx.sale.lines.push_back(fx.sale.lines[0]);
  fx.data.questions = 0;
  GoodsCount(fx.sale, fx.data, TillSettings{}, now);
  EXPECT_EQ(fx.data.questions, once);
}

// The till's clock gives local time; the slot compares UTC+8 whatever the
// PC's zone is.
class ProcessZone {
 public:
  // tzset makes the C library reread TZ after the guard sets it.
  explicit ProcessZone(const char* tz) : env_("TZ", tz) { tzset(); }
  ~ProcessZone() {
    // The environment is restored before tzset, so the C library reads the old zone again.
    env_.restore();
    tzset();
  }

 private:
  shop::test::EnvGuard env_;
};

TEST(TimeSlot, UnderTheProcessZone) {
  FakePricingData data;
  // Slot for goods 1 until noon, first price 8. The guest sale below gets that first price.
  data.t.timeSlots = {{1, "8", "7", "10:00:00", "12:00:00"}};
  const qint64 noonBeijing =
      QDateTime::fromString("2024-05-01T12:00:00+08:00", Qt::ISODate).toSecsSinceEpoch();
  for (const char* tz : {"America/New_York", "Europe/Berlin", "Asia/Shanghai", "UTC"}) {
    ProcessZone zone(tz);
    // At noon UTC+8 exactly the slot still applies (8.00), so its end is inclusive. One second
    // later the list price 10.00 applies. The same result is expected under each process zone.
    for (auto [offset, expected] : {std::pair{0, "8.00"}, std::pair{1, "10.00"}}) {
      Sale sale;
      sale.lines = {KindsFixture::Line("1", "10.00", "1", "10.00", "1")};
      const QDateTime local =
          QDateTime::fromSecsSinceEpoch(noonBeijing + offset);  // local time of the process
      GoodsCount(sale, data, TillSettings{}, local);
      EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], expected) << tz << " +" << offset << "s";
    }
  }
}

TEST(GiftUnits, SharedByLinesOfTheSameGoods) {
  FakePricingData data;
  data.t.schemes = {{"G1", ""}};
  data.t.gifts = {{"G1", 4, 2}};
  Sale sale;
  sale.ismember = true;
  sale.card_id = "8001";
  sale.mbatch = "G1";
  sale.lines = {KindsFixture::Line("4", "5.00", "1", "5.00", "1"),
                KindsFixture::Line("4", "5.00", "3", "15.00", "1")};
  GoodsCount(sale, data, TillSettings{}, QDateTime::fromString("2024-05-01T15:00:00+08:00", Qt::ISODate));
  // Two gift units are shared in line order: the 1-unit line takes one and is free. The 3-unit
  // line takes the other and pays 2 x 5.00 = 10.00.
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellGiftUnits], "1");
  EXPECT_EQ(SaleLineCells(sale.lines[0])[kCellSubtotal], "0.00");
  EXPECT_EQ(SaleLineCells(sale.lines[1])[kCellGiftUnits], "1");
  EXPECT_EQ(SaleLineCells(sale.lines[1])[kCellSubtotal], "10.00");
  // The data still reports both units left after this recount.
  EXPECT_EQ(GiftUnitsLeft(data, sale, 4, QDate(2024, 5, 1)), 2);
}

TEST(SaleLineTexts, AQuantityThatIsNotANumberIsRefused) {
  SaleLineCellList cells = SaleLineCells(KindsFixture::Line("2", "10.00", "1", "1.00", "1"));
  cells[kCellQuantity] = "x";
  // A quantity that does not parse throws SaleError rather than reading as zero.
  EXPECT_THROW(SaleLineFromCells(cells, kMarkPlain), SaleError);
}

TEST(SaleLineCellsOrder, HeldOrderRoundTrip) {
  SaleLine l = KindsFixture::Line("9", "9.00", "3", "24.00", "1", 24.0 / 27.0 * 100);
  const SaleLineCellList cells = SaleLineCells(l);
  // Cell positions the held-order text depends on: 0 barcode, 2 price, 5 quantity, 6 subtotal, 12
  // goods id, 16 line kind.
  EXPECT_EQ(cells[0], "B9");
  EXPECT_EQ(cells[2], "9.00");
  EXPECT_EQ(cells[5], "3");
  EXPECT_EQ(cells[6], "24.00");
  EXPECT_EQ(cells[12], "9");
  EXPECT_EQ(cells[16], "1");
  // Kept rate and member price come back as stored; without them the cells tell.
  const SaleLine kept = SaleLineFromCells(cells, 0, l.rate, MemberPriceText(l.memberPrice));
  EXPECT_EQ(kept.rate, l.rate);
  // Without them the rate is derived from the cells: 24.00 / (9.00 x 3) x 100.
  const SaleLine derived = SaleLineFromCells(cells, 0);
  EXPECT_NEAR(derived.rate, 24.0 / 27.0 * 100, 1e-9);
  SaleLine special = l;
  special.special = true;
  special.price2 = ParseMoneyValue("4.00");
  // Read back as a special line, the member price comes back empty even though price2 was set.
  EXPECT_EQ(MemberPriceText(SaleLineFromCells(SaleLineCells(special), kMarkSpecial).memberPrice), "");
}

TEST(ClearSaleKeepsChange, TheCashierStillSeesIt) {
  Sale sale;
  sale.lines.resize(2);
  sale.ismember = true;
  sale.totals.change = Money::FromYuan(3);
  // Lines and member state are cleared; the change owed is kept for display.
  ClearSale(sale);
  EXPECT_TRUE(sale.lines.empty());
  EXPECT_FALSE(sale.ismember);
  ASSERT_TRUE(sale.totals.change);
  EXPECT_EQ(sale.totals.change->text2(), "3.00");
}

}  // namespace
}  // namespace shop::till::test
