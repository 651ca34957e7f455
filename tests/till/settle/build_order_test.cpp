// BuildOrder: which column takes each part of the payment, what a member or
// a salesperson adds, and the sign of a return's commission.
#include <gtest/gtest.h>

#include "cashier/settle/order_save.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

// Google Test calls a PrintTo it finds beside the parameter type when it prints that parameter in
// a failure message. The requires-clause limits this overload to row types that have a name
// member, so each table row prints as its name instead of as raw bytes.
template <typename Row>
requires requires(const Row& r) { r.name; }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// One case of payment. It holds the mode string, the amount paid by that other means and the
// amount drawn from stored value. `member` says whether a member card is on the sale, and `cols`
// holds the six column amounts expected, as Yuan text.
struct PayRow {
  const char* name;
  const char* mode;
  const char* other;
  const char* stored;
  bool member;
  // expected columns: yinlian weixin zhifb wxtransfer alitransfer cash
  const char* cols[6];
};

class PaymentColumns : public ::testing::TestWithParam<PayRow> {};

// Each case is a 50 sale with one 50.00 line. Cash takes what the other means and stored value
// leave. For the stored_and_card row that is 50 - 10 - 20 = 20, with the 10 in the yinlian column.
TEST_P(PaymentColumns, OtherMeansLandsInItsModesColumnAndCashIsTheRest) {
  const PayRow& r = GetParam();
  OrderInput in = CashSale(Yuan("50"), {Line({.subtotal = "50.00"})});
  in.mode = r.mode;
  in.other = Yuan(r.other);
  in.stored = Yuan(r.stored);
  if (r.member) in.member = Member("8001");
  const BuiltOrder o = BuildOrder(in);
  const OrderHeader& h = o.header;
  // The order of this array must match the order of `cols` in PayRow, because column i of one is
  // checked against column i of the other.
  const Money got[6] = {h.yinlian, h.weixin, h.zhifb, h.wxtransfer, h.alitransfer, h.cash};
  // Both sides go through text2, so the row's "0" and a computed 0.00 compare as equal text.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i].text2(), Yuan(r.cols[i]).text2()) << "column " << i;
  EXPECT_EQ(h.total_money.text2(), "50.00");
  // Without a member the header's card_id is the empty string.
  EXPECT_EQ(h.card_id, r.member ? "8001" : "");
  EXPECT_EQ(o.member.has_value(), r.member);
  if (r.member) {
    // The member update records the stored amount the sale drew from the card.
    EXPECT_EQ(o.member->stored.text2(), Yuan(r.stored).text2());
  }
}

// The lambda turns each row's name into the test's name, so names must stay unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PaymentColumns,
    ::testing::Values(
        PayRow{"cash_only", "", "0", "0", false, {"0", "0", "0", "0", "0", "50"}},
        PayRow{"bank_card", "银联支付", "30", "0", false, {"30", "0", "0", "0", "0", "20"}},
        PayRow{"wechat_pay", "微信支付", "30", "0", false, {"0", "30", "0", "0", "0", "20"}},
        PayRow{"alipay", "支付宝支付", "30", "0", false, {"0", "0", "30", "0", "0", "20"}},
        PayRow{"wechat_transfer", "微信转账", "30", "0", false, {"0", "0", "0", "30", "0", "20"}},
        PayRow{"alipay_transfer", "支付宝转账", "30", "0", false, {"0", "0", "0", "0", "30", "20"}},
        PayRow{"mode_kept_amount_zero", "微信支付", "0", "0", false, {"0", "0", "0", "0", "0", "50"}},
        PayRow{"stored_value_member", "", "0", "20", true, {"0", "0", "0", "0", "0", "30"}},
        PayRow{"stored_and_card", "银联支付", "10", "20", true, {"10", "0", "0", "0", "0", "20"}}),
    [](const auto& i) { return std::string(i.param.name); });

// `message` is the expected what() text of the OrderError. It is compared by content with
// EXPECT_STREQ.
struct RefusedRow {
  const char* name;
  const char* mode;
  const char* other;
  const char* stored;
  bool member;
  const char* message;
};

class RefusedOrders : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedOrders, AreRefusedWithTheirMessage) {
  const RefusedRow& r = GetParam();
  OrderInput in = CashSale(Yuan("50"), {Line({})});
  in.mode = r.mode;
  in.other = Yuan(r.other);
  in.stored = Yuan(r.stored);
  if (r.member) in.member = Member("8001");
  // FAIL() returns from the test at once if BuildOrder succeeds. Only OrderError is caught, so any
  // other exception reaches Google Test as an error.
  try {
    (void)BuildOrder(in);
    FAIL() << "built";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), r.message);
  }
}

// A mode string that is none of the known columns is refused like no mode at all, even with a
// member on the sale. Stored value without a member is refused as above the balance.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOrders,
    ::testing::Values(RefusedRow{"other_without_mode", "", "30", "0", false, kNoModeChosen},
                      RefusedRow{"other_with_unknown_mode", "现金", "30", "0", true, kNoModeChosen},
                      RefusedRow{"stored_without_member", "", "0", "20", false, kStoredAboveBalance}),
    [](const auto& i) { return std::string(i.param.name); });

// The lines give 2, 0 and 1.5 as gifts. Gift rows appear only when a member is set, and only for
// the lines with a nonzero gift, so there are two rows and the fraction 1.5 is kept.
TEST(BuildOrder, GiftRowsOnlyWithAMember) {
  std::vector<SaleLine> lines = {Line({.goodsId = "1", .gift = "2"}), Line({.goodsId = "2", .gift = "0"}),
                                 Line({.goodsId = "3", .gift = "1.5"})};
  OrderInput plain = CashSale(Yuan("6"), lines);
  EXPECT_TRUE(BuildOrder(plain).gifts.empty());
  EXPECT_FALSE(BuildOrder(plain).member.has_value());

  // This copy differs from `plain` only in having the member.
  OrderInput member = plain;
  member.member = Member("8001");
  const BuiltOrder o = BuildOrder(member);
  ASSERT_EQ(o.gifts.size(), 2u);
  EXPECT_EQ(o.gifts[0].goods_id, 1);
  EXPECT_EQ(o.gifts[0].sold, 2);
  EXPECT_EQ(o.gifts[1].goods_id, 3);
  EXPECT_EQ(o.gifts[1].sold, 1.5);
  EXPECT_EQ(o.soldtime, "2026-12-16");
  EXPECT_EQ(o.header.order_date, "2026-12-16 10:20:30");
  // With the fixture's default line quantity, the three lines add up to 3.
  EXPECT_EQ(o.quantityTotal, 3);
}

// The count-card uses come from member->countUses and not from the line's quantity of 5, so a
// value of 0 stays 0.
TEST(BuildOrder, CountCardUsesComeFromTheSaleNotItsFirstLine) {
  OrderInput in = CashSale(Yuan("0"), {Line({.barcode = "次卡消费", .quantity = "5", .subtotal = "0.00"})});
  in.member = Member("8001");
  in.member->countUses = 2;
  EXPECT_EQ(BuildOrder(in).member->countUses, 2);
  in.member->countUses = 0;
  EXPECT_EQ(BuildOrder(in).member->countUses, 0);
}

struct RateRow {
  const char* name;
  const char* text;
  // std::nullopt means the member's discount is not written back.
  std::optional<int64_t> written;
};

class RateWriteBack : public ::testing::TestWithParam<RateRow> {};

// Only text that is a whole number from 1 to 100 is written. "0", "101", "9.5", the empty string
// and non-digit text give std::nullopt.
TEST_P(RateWriteBack, OnlyAWholeRateFrom1To100) {
  OrderInput in = CashSale(Yuan("2"), {Line({})});
  in.member = Member("8001");
  in.member->rateText = GetParam().text;
  EXPECT_EQ(BuildOrder(in).member->discount, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, RateWriteBack,
                         ::testing::Values(RateRow{"ninety_five", "95", 95}, RateRow{"hundred", "100", 100},
                                           RateRow{"one", "1", 1}, RateRow{"zero", "0", std::nullopt},
                                           RateRow{"above_hundred", "101", std::nullopt},
                                           RateRow{"fraction", "9.5", std::nullopt},
                                           RateRow{"empty", "", std::nullopt},
                                           RateRow{"text", "九五", std::nullopt}),
                         [](const auto& i) { return std::string(i.param.name); });

struct SalesRow {
  const char* name;
  int64_t salesId;
  bool updated;
};

class SalesPersonTotals : public ::testing::TestWithParam<SalesRow> {};

// The header keeps whatever salesId it was given. A salesperson row, carrying the line's 38.00 and
// 3.80, exists only when the id is above 0.
TEST_P(SalesPersonTotals, OnlyAnIdAboveZeroIsUpdated) {
  OrderInput in = CashSale(Yuan("38"), {Line({.subtotal = "38.00", .ticheng = "3.80"})});
  in.salesId = GetParam().salesId;
  const BuiltOrder o = BuildOrder(in);
  EXPECT_EQ(o.header.sales_id, GetParam().salesId);
  ASSERT_EQ(o.sales.has_value(), GetParam().updated);
  if (o.sales) {
    EXPECT_EQ(o.sales->sales_id, GetParam().salesId);
    EXPECT_EQ(o.sales->amount.text2(), "38.00");
    EXPECT_EQ(o.sales->ticheng.text2(), "3.80");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SalesPersonTotals,
                         ::testing::Values(SalesRow{"none_minus_one", -1, false},
                                           SalesRow{"none_zero", 0, false}, SalesRow{"five", 5, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct CommissionRow {
  const char* name;
  const char* quantity;
  const char* ticheng;
  const char* expected;
};

class ReturnCommission : public ::testing::TestWithParam<CommissionRow> {};

TEST_P(ReturnCommission, TakesTheSignOfTheQuantity) {
  const CommissionRow& r = GetParam();
  const SaleLine l = Line({.quantity = r.quantity, .ticheng = r.ticheng});
  EXPECT_EQ(SignedLineCommission(l).text2(), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReturnCommission,
                         ::testing::Values(CommissionRow{"sale", "2", "3.00", "3.00"},
                                           CommissionRow{"return_written_positive", "-2", "3.00", "-3.00"},
                                           CommissionRow{"return_written_negative", "-2", "-3.00", "-3.00"},
                                           CommissionRow{"sale_written_negative", "2", "-3.00", "3.00"}),
                         [](const auto& i) { return std::string(i.param.name); });

// The order and the salesperson both add signed commission: 2.00 + (-0.60) = 1.40. The return's
// detail row stores -0.60 although its line says 0.60, and quantityTotal is 2 + (-1) = 1. Since
// salesId is 1, the sales value is present and the dereference of o.sales is valid.
TEST(BuildOrder, OrderAndSalesPersonCommissionAddSignedLines) {
  OrderInput in = CashSale(Yuan("14"), {Line({.quantity = "2", .subtotal = "20.00", .ticheng = "2.00"}),
                                        Line({.quantity = "-1", .subtotal = "-6.00", .ticheng = "0.60"})});
  in.salesId = 1;
  const BuiltOrder o = BuildOrder(in);
  EXPECT_EQ(o.header.ticheng.text2(), "1.40");
  EXPECT_EQ(o.sales->ticheng.text2(), "1.40");
  EXPECT_EQ(o.details[1].ticheng.text2(), "-0.60");
  EXPECT_EQ(o.quantityTotal, 1);
}

TEST(BuildOrder, CostIsTheSumOfTheLinesCost) {
  // Total cost is 0.80 + 1.50 = 2.30.
  OrderInput in = CashSale(Yuan("5.5"), {Line({.costTotal = "0.80"}), Line({.costTotal = "1.50"})});
  EXPECT_EQ(BuildOrder(in).header.total_cost.text2(), "2.30");
}

}  // namespace
}  // namespace shop::till::test
