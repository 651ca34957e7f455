// The card box look-ups over dat.db, the points table, the gift rows and the
// member row as the till reads it.
#include <gtest/gtest.h>

#include "cashier/member_card/member_card.h"
#include "common/core/db/schema.h"
#include "common/core/db/upgrade.h"
#include "tests/support/till/member_fixture.h"

namespace shop::till::test {
namespace {

using shop::till::test::PrintTo;

using Found = MemberLookup::Found;

// One look-up case: `name` becomes the test's name suffix, `found` is the expected kind of result,
// and `cards` are the card numbers expected in order.
struct LookupRow {
  const char* name;
  const char* text;
  LookupBox box;
  Found found;
  std::vector<std::string> cards;
};

class MemberLookupTable : public MemberShop, public ::testing::WithParamInterface<LookupRow> {
 protected:
  // A001 carries a WeChat code in mixed case. B1 and B2 share a name. C9 is a count card. D1 has a
  // literal % in its name and _ in its phone. E1's phone 515 would also match if _ were read as a
  // wildcard.
  void SetUp() override {
    AddMember("A001", "王五", "13900000001", "wxcardid = 'WXabc'");
    AddMember("B1", "赵六", "13911110000");
    AddMember("B2", "赵六", "13922220000");
    AddMember("C9", "钱七", "13700000009", "cardtype = -1, count = 5");
    AddMember("D1", "50%张", "5_5");
    AddMember("E1", "孙八", "515");
  }
};

TEST_P(MemberLookupTable, Finds) {
  const LookupRow& r = GetParam();
  // Compares the kind of result and the card numbers of the rows, in the order the look-up returns
  // them.
  const MemberLookup l = LookUpMember(members_, r.text, r.box);
  EXPECT_EQ(l.found, r.found);
  std::vector<std::string> cards;
  for (const auto& m : l.rows) cards.push_back(m.card_id);
  EXPECT_EQ(cards, r.cards);
}

// Note that a partial phone or name gives a pick list even when one row matches, while a full
// phone gives One. The WeChat code is matched regardless of case in the till box only.
INSTANTIATE_TEST_SUITE_P(
    Rows, MemberLookupTable,
    ::testing::Values(LookupRow{"another_letter_case", "a001", LookupBox::Till, Found::One, {"A001"}},
                      LookupRow{"trimmed", "  A001\t", LookupBox::Dialog, Found::One, {"A001"}},
                      LookupRow{"wxcardid_in_the_till_box", "wxABC", LookupBox::Till, Found::One, {"A001"}},
                      LookupRow{"wxcardid_not_in_the_dialog", "wxABC", LookupBox::Dialog, Found::None, {}},
                      LookupRow{
                          "shared_name_pick_list", "赵六", LookupBox::Till, Found::PickList, {"B1", "B2"}},
                      LookupRow{"count_card_by_phone", "13700000009", LookupBox::Till, Found::One, {"C9"}},
                      LookupRow{"part_of_a_phone", "2222", LookupBox::Till, Found::PickList, {"B2"}},
                      LookupRow{"part_of_a_name", "五", LookupBox::Dialog, Found::PickList, {"A001"}},
                      LookupRow{"blanks_are_empty", "   ", LookupBox::Till, Found::Empty, {}},
                      LookupRow{"empty", "", LookupBox::Dialog, Found::Empty, {}},
                      LookupRow{"percent_taken_literally", "%", LookupBox::Till, Found::PickList, {"D1"}},
                      LookupRow{"underscore_taken_literally", "_", LookupBox::Till, Found::PickList, {"D1"}},
                      LookupRow{"nothing_found", "zzz", LookupBox::Till, Found::None, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A count card found by its phone reports its own number and its count columns, not the phone it
// was found by.
TEST_F(MemberShop, CountCardFoundByPhoneKeepsItsOwnNumber) {
  AddMember("C9", "钱七", "13700000009", "cardtype = -1, count = 5, count_spent = 2, goods_id = 7");
  const MemberLookup l = LookUpMember(members_, "13700000009", LookupBox::Till);
  ASSERT_EQ(l.found, Found::One);
  EXPECT_TRUE(l.rows[0].countCard);
  EXPECT_EQ(l.rows[0].card_id, "C9");
  EXPECT_EQ(l.rows[0].count, 5);
  EXPECT_EQ(l.rows[0].count_spent, 2);
  EXPECT_EQ(l.rows[0].goods_id, 7);
}

// Every column holds text that is no number or date. The row still loads, with a zero balance and
// zero points, as not valid and as not expired.
TEST_F(MemberShop, HandEditedRowNeverBreaksTheLookUp) {
  const int64_t id = AddMember(
      "X1", "", "", "enddate = 'soon', balance = 'abc', discount = NULL, addup = 'x', status = 'yes'");
  const MemberRow m = Row(id);
  EXPECT_EQ(m.balance, Money());
  EXPECT_EQ(m.discount, 100);  // never 0 %: that would give everything away
  EXPECT_EQ(m.points(), 0);
  EXPECT_FALSE(m.valid);
  EXPECT_FALSE(CardExpired(m, QDate(2026, 3, 7)));
}

TEST_F(MemberShop, RowAsTheTillReadsIt) {
  const int64_t id = AddMember("A1", "王五", "139",
                               "addup = 10.5, exchange = 3, balance = 12.345, lunar = -1, "
                               "birthday = '8月15日', mtype = '金卡', mbatch = 'G1', discount = 88");
  const MemberRow m = Row(id);
  EXPECT_DOUBLE_EQ(m.points(), 7.5);
  EXPECT_EQ(m.jifen(), 7);
  EXPECT_EQ(m.balance.text2(), "12.35");
  EXPECT_TRUE(m.lunar);
  EXPECT_EQ(m.discount, 88);
  EXPECT_EQ(m.mbatch, "G1");
}

// ---- the points table ----

struct LevelRow {
  const char* name;
  double points;
  int rate;
};

class PointsLevels : public ::testing::TestWithParam<LevelRow> {};

// The rate comes from the highest level whose threshold is at or below the points; below every
// level it is 100. For example, 1500 falls on the 1000 level and gives 92.
TEST_P(PointsLevels, HighestLevelNotAbovePoints) {
  // Not in ascending order on purpose.
  const std::vector<PointsLevel> levels{{2000, 90}, {500, 95}, {1000, 92}};
  EXPECT_EQ(DiscountByPoints(levels, GetParam().points), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Rows, PointsLevels,
                         ::testing::Values(LevelRow{"below_every_level", 499.9, 100},
                                           LevelRow{"exactly_a_level", 500, 95},
                                           LevelRow{"between_levels", 1500, 92},
                                           LevelRow{"above_every_level", 99999, 90},
                                           LevelRow{"negative_points", -5, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Read from the table in any order: 600 points fall on the 500 level, giving 95, and the text
// threshold 'x' does not yield rate 1.
TEST_F(MemberShop, PointsTableInAnyOrderFromTheDatabase) {
  conn().execScript(
      "INSERT INTO discount VALUES (2000, 90); INSERT INTO discount VALUES (0, 100); "
      "INSERT INTO discount VALUES (500, 95); INSERT INTO discount VALUES ('x', 1);");
  EXPECT_EQ(DiscountByPoints(members_.PointsLevels(), 600), 95);
  EXPECT_EQ(DiscountByPoints(members_.PointsLevels(), 2000), 90);
  const int64_t id = AddMember("A1", "", "", "addup = 700, exchange = 100, discount = 80");
  // With points asked for, 700 − 100 = 600 points give 95; without them, the card's own discount
  // of 80 is used.
  EXPECT_EQ(MemberRate(members_, Row(id), true), 95);
  EXPECT_EQ(MemberRate(members_, Row(id), false), 80);
}

// ---- gifts ----

TEST_F(MemberShop, CardGiftsWithWhatWasGiven) {
  const int64_t g1 = AddGoods("6901", "10");
  const int64_t g2 = AddGoods("6902", "5");
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 3)", g1);
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 2)", g2);
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G2', ?, 9)", g2);
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('A1', ?, 1)", g1);
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('A1', ?, 1)", g1);
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('OTHER', ?, 1)", g2);
  const auto gifts = members_.CardGifts(Row(AddMember("A1", "", "", "mbatch = 'G1'")));
  ASSERT_EQ(gifts.size(), 2u);
  EXPECT_EQ(gifts[0].barcode, "6901");
  EXPECT_EQ(gifts[0].name, "商品6901");
  EXPECT_EQ(gifts[0].amount, 3);
  EXPECT_EQ(gifts[0].used, 2);
  EXPECT_EQ(gifts[1].barcode, "6902");
  EXPECT_FALSE(gifts[1].used);  // nothing given yet: the column stays empty
  // A card with no scheme has no gifts.
  EXPECT_TRUE(members_.CardGifts(Row(AddMember("N1"))).empty());
}

// ---- the indexes the look-ups rely on ----

TEST_F(MemberShop, LookUpIndexesInTheListAndAddedToOlderFiles) {
  for (const char* ix : {"member_wxcardid_ix", "member_name_ix", "member_tel_ix"}) {
    EXPECT_TRUE(conn().scalar("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", ix)) << ix;
  }
  conn().execScript("DROP INDEX member_tel_ix");
  EXPECT_FALSE(db::LookupIndexesPresent(conn()));
  EXPECT_TRUE(db::PrepareShopDatabase(conn()));
  EXPECT_TRUE(db::LookupIndexesPresent(conn()));
  EXPECT_FALSE(db::PrepareShopDatabase(conn()));
}

}  // namespace
}  // namespace shop::till::test
