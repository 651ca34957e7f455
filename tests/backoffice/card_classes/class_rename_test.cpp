// A card class renamed or deleted while cards, a gift scheme and a special
// price use it: the rename reaches them and the till still prices the
// class's special price; a class in use is not deleted.
#include <gtest/gtest.h>

#include "cashier/member_card/member_card.h"
#include "common/services/card_classes/card_classes.h"
#include "common/services/card_classes/gift_schemes.h"
#include "common/services/prices/prices.h"
#include "tests/support/backoffice/service_fixture.h"
#include "tests/support/till/member_fixture.h"

namespace shop::test {
namespace {

using till::test::MemberShop;

class ClassRenameTest : public MemberShop {
 protected:
  void SetUp() override {
    conn().exec("INSERT INTO mtype (mtype, mrate) VALUES ('金卡', 100)");
    gold = conn().lastInsertRowid();
    water = AddGoods("6901", "10");
    ASSERT_TRUE(bo::AddSpecialPrice(conn(), {QStringLiteral("商品6901"), gold, QStringLiteral("8")}).ok);
    ASSERT_TRUE(bo::SaveScheme(conn(),
                               {QStringLiteral("开业礼"), gold, QDate(2027, 1, 31), {}, {{water, {}, {}, 1}}},
                               QDate(2026, 3, 1))
                    .ok);
    card = AddMember("A1", "王五", "139", "mtype = '金卡'");
    AddMember("A2", "赵六", "138", "mtype = '银卡'");
  }
  std::string rows(const std::string& sql) { return RowsText(conn(), sql); }
  static ui::RowEdit Rename(int64_t rowid, const char* name) {
    return {rowid, {{"mtype", std::string(name)}}};
  }

  int64_t gold = 0, water = 0, card = 0;
};

TEST_F(ClassRenameTest, ARenameReachesTheCardsAndTheTillStillGivesTheSpecialPrice) {
  ASSERT_TRUE(bo::PostCardClass(conn(), Rename(gold, " 黄金卡 ")).ok);
  EXPECT_EQ(rows("SELECT card_id, mtype FROM member ORDER BY card_id"), "A1,黄金卡;A2,银卡;");
  // Schemes and special prices keep the class by its id.
  EXPECT_EQ(rows("SELECT m.mtype FROM card_batch b JOIN mtype m ON m.type_id = b.type_id"), "黄金卡;");
  EXPECT_EQ(rows("SELECT m.mtype, t.tprice FROM tejia t JOIN mtype m ON m.type_id = t.mtype_id"),
            "黄金卡,8;");

  // The card at the till: the class found by its new name, its special price wins.
  Scan("6901");
  const till::ApplyResult a = till::ApplyMemberCard(members_, engine_, sale_, Row(card), clock_.nowLocal());
  ASSERT_FALSE(a.refusal) << a.refusal->toStdString();
  EXPECT_EQ(sale_.mtype, "黄金卡");
  ASSERT_EQ(sale_.lines.size(), 1u);
  EXPECT_EQ(till::SaleLineCells(sale_.lines[0])[till::kCellSubtotal], "8.00");
}

TEST_F(ClassRenameTest, ARefusedRenameChangesNoCard) {
  conn().exec("INSERT INTO mtype (mtype, mrate) VALUES ('银卡', 95)");
  const ui::RowWriteResult r = bo::PostCardClass(conn(), Rename(gold, "银卡"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(rows("SELECT card_id, mtype FROM member ORDER BY card_id"), "A1,金卡;A2,银卡;");
}

// What uses a class, and the message that names it.
struct UseRow {
  const char* name;
  const char* unuse;  // statements that take away the other uses
  const char* message;
};

class ClassDeleteTest : public ClassRenameTest, public ::testing::WithParamInterface<UseRow> {};

TEST_P(ClassDeleteTest, IsRefusedWhileUsed) {
  const UseRow& r = GetParam();
  conn().execScript(r.unuse);
  const ui::RowWriteResult del = bo::DeleteCardClass(conn(), gold);
  if (*r.message) {
    EXPECT_FALSE(del.ok);
    EXPECT_EQ(del.message, QString::fromUtf8(r.message));
    EXPECT_EQ(rows("SELECT mtype FROM mtype"), "金卡;");
  } else {
    EXPECT_TRUE(del.ok) << del.message.toStdString();
    EXPECT_EQ(rows("SELECT mtype FROM mtype"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Uses, ClassDeleteTest,
    ::testing::Values(
        UseRow{"all_three", "", "卡级别“金卡”正被1张会员卡、1个赠送方案、1条特价使用，不能删除!"},
        UseRow{"cards_only", "DELETE FROM tejia; DELETE FROM card_batch;",
               "卡级别“金卡”正被1张会员卡使用，不能删除!"},
        UseRow{"scheme_only", "DELETE FROM tejia; UPDATE member SET mtype = '银卡';",
               "卡级别“金卡”正被1个赠送方案使用，不能删除!"},
        UseRow{"special_price_only", "DELETE FROM card_batch; UPDATE member SET mtype = NULL;",
               "卡级别“金卡”正被1条特价使用，不能删除!"},
        UseRow{"unused", "DELETE FROM tejia; DELETE FROM card_batch; UPDATE member SET mtype = '银卡';", ""}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace shop::test
