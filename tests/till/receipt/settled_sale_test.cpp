/*
 * Checks how a settled Sale and its SettledSaleContext turn into the values for the receipt and
 * for the sale notices. MemberSale builds a two-line member sale paid partly in cash and partly
 * from the card. Context fixes the order number, time, cashier and salesperson. ReceiptInputOfSale
 * is checked through BuildReceiptText with a line of placeholders, and NoticeInputOfSale field by
 * field.
 */
#include "cashier/receipt/settled_sale.h"

#include <gtest/gtest.h>

#include "common/core/text/numbers.h"
#include "tests/till/receipt/golden_files.h"

namespace shop::till::test {
namespace {

// b starts as a copy of a, so any field it does not set keeps cola's value.
Sale MemberSale() {
  Sale s;
  SaleLine a;
  a.name = "可乐";
  a.quantity = 2;
  a.price = ParseMoneyValue("3.00");
  a.subtotal = ParseMoneyValue("6.00");
  a.costTotal = ParseMoneyValue("2.50");
  SaleLine b = a;
  b.name = "洗剪吹";
  b.quantity = 1;
  b.price = ParseMoneyValue("38.00");
  b.subtotal = ParseMoneyValue("38.00");
  b.costTotal = ParseMoneyValue("10");
  s.lines = {a, b};
  s.totals.unitTotal = Money::FromYuan(44);
  s.totals.due = Money::FromYuan(44);
  s.totals.quantity = 3;
  s.totals.change = Money::FromYuan(0);
  s.pay = {"14", "", "30"};
  s.ismember = true;
  s.card_id = "8001";
  s.mtype = "金卡";
  s.jifen = 120;
  s.kayuE = Money::FromYuan(200);
  s.mem_tel = "13800000001";
  s.jf_addup = 44.5;
  return s;
}

SettledSaleContext Context() {
  SettledSaleContext c;
  c.orderNo = "24050110203";
  c.now = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
  c.user = "小王";
  c.salesName = "阿丽";
  c.bianju = 0;
  return c;
}

// pay {"14", "", "30"} prints 14.00 as [xj] and 30.00 as [kzf]. [kye] is 200 − 30 = 170.00.
// jf_addup 44.5 prints 44, and [kdjf] is 120 + 44 = 164. The salesperson is padded to ten.
TEST(SettledSaleValues, ReceiptValues) {
  const ReceiptInput in = ReceiptInputOfSale(MemberSale(), Context());
  ASSERT_EQ(in.lines.size(), 2u);
  EXPECT_EQ(in.lines[1].name, "洗剪吹");
  EXPECT_EQ(in.lines[0].quantity, "2");
  EXPECT_EQ(BuildReceiptText("[dl]|[ysje]|[kzf]|[xj]|[zl]|[xsy]|[hykh]|[lx]|[bcjf]|[kdjf]|[kye]\r\n", in),
            "24050110203|44.00     |30.00     |14.00     |0.00      |阿丽        |8001    |金卡      |44   "
            "|164    |170.00\r\n");
}

// ClearMember and an empty stored payment together give the no-card blanks and 0.00 balance.
TEST(SettledSaleValues, AnonymousSaleHasNoMemberFields) {
  Sale s = MemberSale();
  ClearMember(s);
  s.pay.stored.clear();
  const ReceiptInput in = ReceiptInputOfSale(s, Context());
  EXPECT_EQ(BuildReceiptText("[hykh]|[lx]|[kye]|[bcjf]\r\n", in),
            QString(8, ' ') + "|" + QString(8, ' ') + "|0.00 |0    \r\n");
}

// goodsCount is the sale's total quantity of 3. costTotal is 2.50 + 10 = 12.50, which Money holds
// as 125000 units.
TEST(SettledSaleValues, NoticeValues) {
  const SaleNoticeInput in = NoticeInputOfSale(MemberSale(), Context());
  EXPECT_EQ(in.dueText, "44.00");
  EXPECT_EQ(in.goodsCount, 3);
  EXPECT_EQ(in.salePoints, 44.5);
  EXPECT_EQ(in.stored, Money::FromYuan(30));
  EXPECT_EQ(in.costTotal, Money::FromUnits(125000));
  EXPECT_EQ(in.cardId, "8001");
  EXPECT_EQ(in.memTel, "13800000001");
  EXPECT_EQ(in.orderNo, "24050110203");
}

}  // namespace
}  // namespace shop::till::test
