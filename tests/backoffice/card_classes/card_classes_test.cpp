// Card classes, discount levels and the points settings of the setting row.
#include "common/services/card_classes/card_classes.h"

#include <gtest/gtest.h>

#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {
namespace {

using bo::DiscountLevelBoxes;

// Every test starts with two stored levels, 0 points at 100 and 300 at 98; refused saves are
// checked against them through kOld.
class DiscountLevelsTest : public CardServiceTest {
 protected:
  void SetUp() override {
    c().exec("INSERT INTO discount (jifen, discount_rate) VALUES (0, 100)");
    c().exec("INSERT INTO discount (jifen, discount_rate) VALUES (300, 98)");
  }
  // The levels as rows() renders them in these tests: columns joined by "," and each row ended by
  // ";".
  static constexpr const char* kOld = "0,100;300,98;";
  // Rowid order shows the order in which the save inserted the levels.
  std::string levels() { return rows("SELECT jifen, discount_rate FROM discount ORDER BY rowid"); }
};

TEST_F(DiscountLevelsTest, TwoFilledLevelsAreStoredInOrderAndReadBackWithTheOthersEmpty) {
  // Box 3 is blank and box 4 has only spaces as points, so both are skipped and box 4's rate is
  // dropped; " 5000 " is stored trimmed, and the old levels are replaced. Read back, the unused
  // boxes come back as empty strings.
  const DiscountLevelBoxes boxes = {{{"1000", "95"}, {" 5000 ", "90"}, {"", ""}, {"  ", "70"}}};
  ASSERT_TRUE(bo::SaveDiscountLevels(c(), boxes).ok);
  EXPECT_EQ(levels(), "1000,95;5000,90;");
  const DiscountLevelBoxes back = bo::ReadDiscountLevels(c());
  EXPECT_EQ(back[0].points, "1000");
  EXPECT_EQ(back[1].rate, "90");
  EXPECT_EQ(back[2].points, "");
  EXPECT_EQ(back[3].points, "");
  EXPECT_EQ(back[3].rate, "");
}

TEST_F(DiscountLevelsTest, ALevelSkippedInTheMiddleStillLeavesTheRestInOrder) {
  // A box without points is skipped even when it has a rate, and the box after it is still saved.
  ASSERT_TRUE(bo::SaveDiscountLevels(c(), {{{"100", "99"}, {"", "50"}, {"800", "90"}, {"", ""}}}).ok);
  EXPECT_EQ(levels(), "100,99;800,90;");
}

struct BadLevels {
  const char* name;
  DiscountLevelBoxes boxes;
};

class DiscountLevelsRefusedTest : public DiscountLevelsTest,
                                  public ::testing::WithParamInterface<BadLevels> {};

// Each bad case must leave the table as SetUp left it, so a refused save writes none of its
// levels.
TEST_P(DiscountLevelsRefusedTest, IsRefusedAndTheOldLevelsStay) {
  const bo::SaveResult r = bo::SaveDiscountLevels(c(), GetParam().boxes);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(bo::kLevelsRefused));
  EXPECT_EQ(levels(), kOld);
}

// Refused: an empty rate, a rate outside 0 to 100, and points that are fractional, negative or not
// a number. Points must also rise strictly over the filled boxes, even across skipped ones, as
// 2000 then 100 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscountLevelsRefusedTest,
    ::testing::Values(BadLevels{"empty_rate", {{{"1000", ""}, {}, {}, {}}}},
                      BadLevels{"rate_150", {{{"1000", "150"}, {}, {}, {}}}},
                      BadLevels{"rate_negative", {{{"1000", "-5"}, {}, {}, {}}}},
                      BadLevels{"points_with_fraction", {{{"10.5", "95"}, {}, {}, {}}}},
                      BadLevels{"points_negative", {{{"-1", "95"}, {}, {}, {}}}},
                      BadLevels{"points_text", {{{"abc", "95"}, {}, {}, {}}}},
                      BadLevels{"falling_points", {{{"5000", "90"}, {"1000", "95"}, {}, {}}}},
                      BadLevels{"equal_points", {{{"1000", "95"}, {"1000", "90"}, {}, {}}}},
                      BadLevels{"falling_after_a_gap", {{{"2000", "95"}, {}, {"", ""}, {"100", "90"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- classes ----

class CardClassPostTest : public CardServiceTest {
 protected:
  // gold and silver hold the rowids that edits refer to; rowid 0 in an edit stands for a new
  // class.
  void SetUp() override {
    gold = addClass("金卡", 90);
    silver = addClass("银卡", 95);
  }
  static ui::RowEdit Edit(int64_t rowid, std::vector<std::pair<std::string, db::Value>> changes) {
    return {rowid, std::move(changes)};
  }
  // type_id order keeps the classes in the order they were added, whatever their names become.
  std::string classes() { return rows("SELECT mtype, mrate FROM mtype ORDER BY type_id"); }
  int64_t gold = 0, silver = 0;
};

struct BadClass {
  const char* name;
  bool isNew;
  std::vector<std::pair<std::string, db::Value>> changes;
  const char* message;
};

class CardClassRefusedTest : public CardClassPostTest, public ::testing::WithParamInterface<BadClass> {};

// Every refusal leaves both classes exactly as SetUp made them.
TEST_P(CardClassRefusedTest, IsRefusedWithItsMessageAndNothingChanges) {
  const BadClass& p = GetParam();
  const ui::RowWriteResult r = bo::PostCardClass(c(), Edit(p.isNew ? 0 : silver, p.changes));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(p.message));
  EXPECT_EQ(classes(), "金卡,90;银卡,95;");
}

// A new class needs a name; a blank name, a name another class already has (also after trimming)
// and a rate that is not a whole number from 0 to 100, whether too large, text, fractional or
// null, are each refused with the message shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardClassRefusedTest,
    ::testing::Values(
        BadClass{"new_without_name", true, {{"mrate", int64_t{90}}}, "卡级别不能为空!"},
        BadClass{"blank_name", false, {{"mtype", std::string("  ")}}, "卡级别不能为空!"},
        BadClass{"duplicate", true, {{"mtype", std::string("金卡")}}, "卡级别“金卡”已存在!"},
        BadClass{"duplicate_trimmed", false, {{"mtype", std::string(" 金卡 ")}}, "卡级别“金卡”已存在!"},
        BadClass{"rate_101", false, {{"mrate", int64_t{101}}}, "优惠折扣%须为0到100的整数!"},
        BadClass{"rate_abc", false, {{"mrate", std::string("abc")}}, "优惠折扣%须为0到100的整数!"},
        BadClass{"rate_fraction", false, {{"mrate", 88.5}}, "优惠折扣%须为0到100的整数!"},
        BadClass{"rate_empty", false, {{"mrate", db::Null{}}}, "优惠折扣%须为0到100的整数!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardClassPostTest, ANewClassIsStoredTrimmedAndARenameTakesItsCardsAlong) {
  ASSERT_TRUE(
      bo::PostCardClass(c(), Edit(0, {{"mtype", std::string(" 钻石卡 ")}, {"mrate", std::string("80")}})).ok);
  // The cards are added only after the new class, so the rename below is what must carry card 1
  // along.
  c().exec("INSERT INTO member (card_id, mtype) VALUES ('1', '银卡'), ('2', '金卡')");
  ASSERT_TRUE(bo::PostCardClass(c(), Edit(silver, {{"mtype", std::string("银卡二")}})).ok);
  // Keeping its own name is no duplicate, and no card changes.
  ASSERT_TRUE(bo::PostCardClass(c(), Edit(gold, {{"mtype", std::string("金卡")}, {"mrate", int64_t{0}}})).ok);
  // Gold's rate 0 is accepted as the lower bound, and the new class holds the trimmed name and the
  // rate given as text.
  EXPECT_EQ(classes(), "金卡,0;银卡二,95;钻石卡,80;");
  EXPECT_EQ(rows("SELECT mtype FROM member ORDER BY card_id"), "银卡二;金卡;");
  // Card 2, the only gold card, is removed first, so gold is deleted with no card still using it.
  c().exec("DELETE FROM member WHERE card_id = '2'");
  ASSERT_TRUE(bo::DeleteCardClass(c(), gold).ok);
  EXPECT_EQ(classes(), "银卡二,95;钻石卡,80;");
}

// ---- points settings ----

TEST_F(CardServiceTest, PointsSettingsSaveOnlyTheirOwnColumns) {
  // These columns belong to other settings; the expected row below shows the points save leaves
  // them as they are.
  c().exec("UPDATE setting SET mindis = 80, alldiscount = -1, allzhekou = 90, man = 100");
  bo::PointsSettings s;
  s.discountPolicy = true;
  s.holidayDouble = true;
  s.holiday = {QDate(2026, 10, 1), QDate(2026, 10, 7)};
  ASSERT_TRUE(bo::SavePointsSettings(c(), s).ok);
  // Flags read back as -1 for true and 0 for false and dates as ISO text; the unset birthday flag
  // is 0.
  EXPECT_EQ(
      rows("SELECT discount_policy, holidaydouble, holidayfrom, holidayto, birthdouble, mindis, alldiscount, "
           "allzhekou, man FROM setting"),
      "-1,-1,2026-10-01,2026-10-07,0,80,-1,90,100;");
  const bo::PointsSettings back = bo::ReadPointsSettings(c());
  EXPECT_TRUE(back.discountPolicy);
  EXPECT_FALSE(back.birthDouble);
  EXPECT_EQ(back.holiday.to, QDate(2026, 10, 7));
}

TEST_F(CardServiceTest, AHolidayThatEndsBeforeItStartsIsRefused) {
  bo::PointsSettings s;
  s.holidayDouble = true;
  s.holiday = {QDate(2026, 10, 8), QDate(2026, 10, 7)};
  const bo::SaveResult r = bo::SavePointsSettings(c(), s);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "节假日的开始日期不能晚于结束日期!");
  // Nothing was written: the holiday flag stays 0 and the start date empty.
  EXPECT_EQ(rows("SELECT holidaydouble, holidayfrom FROM setting"), "0,;");
}

}  // namespace
}  // namespace shop::test
