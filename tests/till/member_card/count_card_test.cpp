// Count-card uses: the commission per use, the uses checked against what is
// left, and the line and the use the sale carries to the settle.
#include <gtest/gtest.h>

#include "cashier/member_card/member_card.h"
#include "cashier/sale/sale_edit.h"
#include "tests/support/till/member_fixture.h"

namespace shop::till::test {
namespace {

using shop::till::test::PrintTo;

// One count-card case. sets is appended after "cardtype = -1". ticheng "-" means no service row
// and no goods_id, while "" means a service with an empty rule. An empty refusal means the use is
// accepted. lineCommission is the text expected in the line's ticheng cell.
struct CountRow {
  const char* name;
  const char* sets;     // the count card's columns
  const char* ticheng;  // the service's rule ("-" no service on the card)
  const char* uses;
  const char* refusal;
  const char* lineCommission;  // the line's ticheng when it went on the sale
};

class CountCardTable : public MemberShop, public ::testing::WithParamInterface<CountRow> {};

TEST_P(CountCardTable, TakesUses) {
  const CountRow& r = GetParam();
  std::string sets = std::string("cardtype = -1, ") + r.sets;
  // Only when a rule is given is a g_type 2 service priced 80 added and linked to the card through
  // goods_id.
  if (std::string(r.ticheng) != "-") {
    const int64_t service = AddGoods("S1", "80", std::string("g_type = 2, ticheng = '") + r.ticheng + "'");
    sets += ", goods_id = " + std::to_string(service);
  }
  const MemberRow card = Row(AddMember("C9", "钱七", "137", sets));
  // ViewCountCard works out the per-use commission from the service's rule and price.
  // ApplyCountCard then uses that value for the line's ticheng.
  const CountCardView v = ViewCountCard(pricing_, card);
  EXPECT_EQ(v.card_id, "C9");
  EXPECT_EQ(v.name, "钱七");
  const ApplyResult a =
      ApplyCountCard(engine_, sale_, card, QString::fromUtf8(r.uses), v.perUse, clock_.nowLocal());
  // A refused use must leave the sale untouched: no line, no cika flag, no countUse.
  if (*r.refusal) {
    ASSERT_TRUE(a.refusal);
    EXPECT_EQ(*a.refusal, QString::fromUtf8(r.refusal));
    EXPECT_TRUE(sale_.lines.empty());
    EXPECT_FALSE(sale_.cika);
    EXPECT_FALSE(sale_.countUse);
    return;
  }
  ASSERT_FALSE(a.refusal) << a.refusal->toStdString();
  ASSERT_EQ(sale_.lines.size(), 1u);
  const SaleLine& l = sale_.lines[0];
  // The use goes on as a single zero-money line with the uses as its quantity, so the due stays
  // "0.00". countUse carries the card and the uses on to the settle.
  EXPECT_EQ(l.barcode, "次卡消费");
  EXPECT_EQ(SaleLineCells(l)[kCellQuantity], r.uses);
  EXPECT_EQ(SaleLineCells(l)[kCellSubtotal], "0.00");
  EXPECT_EQ(SaleLineCells(l)[kCellTicheng], r.lineCommission);
  EXPECT_EQ(sale_.selected, 0);
  EXPECT_TRUE(sale_.cika);
  EXPECT_TRUE(sale_.ismember);
  EXPECT_EQ(sale_.card_id, "C9");
  ASSERT_TRUE(sale_.countUse);
  EXPECT_EQ(sale_.countUse->card_id, "C9");
  EXPECT_EQ(sale_.countUse->uses, std::stoll(r.uses));
  EXPECT_EQ(sale_.totals.due.text2(), "0.00");
}

// Worked commissions on the 80 service at 2 uses: "10%" gives 8 per use, so 16, and "￥5" gives 5
// per use, so 10. A card left at 5 refuses 6 uses. A count of 0 or below has none left. The inputs
// "0" and "2a" are input errors. An end date of 2026-03-01 and status 0 are refused the same way
// as for member cards.
INSTANTIATE_TEST_SUITE_P(
    Rows, CountCardTable,
    ::testing::Values(CountRow{"five_left_two_used", "count = 5, count_spent = 2", "", "2", "", "0"},
                      CountRow{"all_that_is_left", "count = 5", "", "5", "", "0"},
                      CountRow{"six_of_five", "count = 5", "", "6", "剩余次数不足，本卡还剩5次", ""},
                      CountRow{"none_left", "count = 0", "", "1", "此计次卡已没有剩余次数", ""},
                      CountRow{"negative_left", "count = -3", "", "1", "此计次卡已没有剩余次数", ""},
                      CountRow{"zero_uses", "count = 5", "", "0", "输入错误，请返回", ""},
                      CountRow{"letters", "count = 5", "", "2a", "输入错误，请返回", ""},
                      CountRow{"expired", "count = 5, enddate = '2026-03-01'", "", "1",
                               "此会员卡已超过有效期", ""},
                      CountRow{"invalid", "count = 5, status = 0", "", "1", "此会员卡目前状态为无效", ""},
                      CountRow{"percent_of_the_service_price", "count = 5", "10%", "2", "", "16"},
                      CountRow{"per_use_amount", "count = 5", "￥5", "2", "", "10"},
                      CountRow{"no_service", "count = 5", "-", "2", "", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A held count-card use coming back: its uses on its card again, to be taken
// at the settle, unless the card can no longer give them; refused, the sale
// is as it was, and taking the use off leaves the goods.
TEST_F(MemberShop, AHeldCountCardUseComesBackAsUsesOfItsCard) {
  // name goes into SCOPED_TRACE. sets is the card's columns. An empty refusal means the held use
  // comes back.
  struct Row {
    const char* name;
    const char* sets;
    const char* refusal;
  };
  const Row rows[] = {
      {"uses left", "cardtype = -1, count = 5", ""},
      {"spent meanwhile", "cardtype = -1, count = 1", "剩余次数不足，本卡还剩1次"},
      {"expired meanwhile", "cardtype = -1, count = 5, enddate = '2026-03-01'", "此会员卡已超过有效期"},
      {"no count card now", "cardtype = 0, count = 5", "此卡已不是计次卡"},
  };
  AddGoods("G1", "3.50");
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets its own card, C1 to C4, so the rows do not share counts.
    const std::string card = "C" + std::to_string(++n);
    AddMember(card, "", "", r.sets);
    Sale held;
    engine_.Scan(held, "G1", clock_.nowLocal());
    // The held sale already holds the goods line plus a zero-money count line for 2 uses, as a
    // held sale would carry it.
    held.lines.push_back(MakeCountCardLine("2", Money()));
    const Sale before = held;
    // ReapplyCountCard looks the card up by its number, so it sees the card as it is now, not as
    // it was when the sale was held.
    const ApplyResult a = ReapplyCountCard(members_, engine_, held, card, 2, clock_.nowLocal());
    if (*r.refusal) {
      ASSERT_TRUE(a.refusal);
      EXPECT_EQ(*a.refusal, QString::fromUtf8(r.refusal));
      EXPECT_FALSE(held.ismember);
      EXPECT_FALSE(held.countUse);
      (void)TakeCountCardUseOff(engine_, held, clock_.nowLocal());
      ASSERT_EQ(held.lines.size(), 1u);
      EXPECT_EQ(held.lines[0].barcode, "G1");
      continue;
    }
    ASSERT_FALSE(a.refusal) << a.refusal->toStdString();
    EXPECT_TRUE(held.ismember);
    EXPECT_TRUE(held.cika);
    EXPECT_EQ(held.card_id, card);
    ASSERT_TRUE(held.countUse);
    EXPECT_EQ(held.countUse->uses, 2);
    // An accepted reapply must not add a second count line: the line count stays as it was held.
    EXPECT_EQ(held.lines.size(), before.lines.size());
  }
  // A card number with no member row is refused.
  const ApplyResult none = ReapplyCountCard(members_, engine_, sale_, "C99", 1, clock_.nowLocal());
  ASSERT_TRUE(none.refusal);
  EXPECT_EQ(*none.refusal, QStringLiteral("此会员卡不存在"));
}

TEST_F(MemberShop, CountCardWithServiceZeroGetsNoCommission) {
  AddGoods("S1", "80", "g_type = 2, ticheng = '10%'");
  // goods_id = 0 links to no service, so even with a 10% service present the per-use commission is
  // expected to be zero Money.
  const MemberRow card = Row(AddMember("C9", "", "", "cardtype = -1, count = 5, goods_id = 0"));
  EXPECT_EQ(ViewCountCard(pricing_, card).perUse, Money());
}

}  // namespace
}  // namespace shop::till::test
