// The marks every writer leaves in the file: which day, the goods, the
// member cards, or everything; and what a reader learns from them.
#include "common/core/db/change_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/core/db/connection.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

namespace {

class ChangeMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tea = test::AddGoods(c(), {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 6});
    from = ReadChangeMarks(c(), -1).newestSeq;
  }
  Connection& c() { return shop.conn(); }
  // The keys marked since the last look.
  std::vector<std::string> marked() {
    const ChangeMarks m = ReadChangeMarks(c(), from);
    from = m.newestSeq;
    return m.keys;
  }
  void sale(const std::string& number, const std::string& date) {
    test::AddOrder(c(), {.orderId = number, .date = date, .seller = "收银员", .lines = {{tea, "T1", 1, 10}}});
  }

  test::TempShop shop;
  int64_t tea = 0;
  int64_t from = 0;
};

using Keys = std::vector<std::string>;

TEST_F(ChangeMarksTest, AnInstalledFileHasThem) {
  EXPECT_TRUE(ChangeMarksPresent(c()));
  EXPECT_TRUE(ReadChangeMarks(c(), -1).present);
}

TEST_F(ChangeMarksTest, ASaleMarksItsDayOnce) {
  sale("61216100000", "2026-12-16 10:00:00");
  EXPECT_EQ(marked(), Keys{"2026-12-16"});
  // The next sale of the same day is the newest mark already: no new row.
  sale("61216110000", "2026-12-16 11:00:00");
  EXPECT_EQ(marked(), Keys{});
  EXPECT_EQ(ReadChangeMarks(c(), -1).newestKey, "2026-12-16");
  sale("61217100000", "2026-12-17 10:00:00");
  sale("61216120000", "2026-12-16 12:00:00");
  EXPECT_EQ(marked(), (Keys{"2026-12-17", "2026-12-16"}));
  // One row per key, whatever was written.
  EXPECT_EQ(c().scalarText("SELECT count(*) FROM change_mark WHERE what = '2026-12-16'"), "1");
}

TEST_F(ChangeMarksTest, ALineMarksEveryDayOfItsNumber) {
  sale("61216100000", "2026-12-16 10:00:00");
  sale("61216100000", "2026-12-18 10:00:00");  // the same number on a day the clock was wrong
  sale("61217100000", "2026-12-17 10:00:00");
  (void)marked();
  c().exec("UPDATE order_detail SET amount = 2 WHERE rowid = (SELECT min(rowid) FROM order_detail)");
  EXPECT_EQ(marked(), (Keys{"2026-12-16", "2026-12-18"}));
}

TEST_F(ChangeMarksTest, AnOrderMovedMarksBothDays) {
  sale("61216100000", "2026-12-16 10:00:00");
  sale("61217100000", "2026-12-17 10:00:00");
  (void)marked();
  c().exec("UPDATE orderlist SET order_date = '2026-12-10 10:00:00' WHERE order_id = '61216100000'");
  const Keys keys = marked();
  // Both days hold a row changed in place.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "2026-12-10~"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "2026-12-16~"), keys.end());
}

// Rows added at the end bear the day's plain mark; a change or delete of a
// row, or one put below the last rowid, the day's mark of a change in place.
TEST_F(ChangeMarksTest, ARowChangedInPlaceIsMarkedApart) {
  sale("61216100000", "2026-12-16 10:00:00");
  EXPECT_EQ(marked(), Keys{"2026-12-16"});
  c().exec("UPDATE orderlist SET total_money = 12 WHERE order_id = '61216100000'");
  EXPECT_EQ(marked(), Keys{"2026-12-16~"});
  sale("61216110000", "2026-12-16 11:00:00");
  EXPECT_EQ(marked(), Keys{"2026-12-16"});
  c().exec(
      "INSERT INTO orderlist (rowid, order_id, order_date, total_money) "
      "SELECT min(rowid) - 10, '61216120000', '2026-12-16 12:00:00', 5 FROM orderlist");
  EXPECT_EQ(marked(), Keys{"2026-12-16~"});
  test::AddRecharge(c(), "61216130000", "2026-12-16 13:00:00", "8001", 50);
  (void)marked();
  c().exec("DELETE FROM recharge_his");
  EXPECT_EQ(marked(), Keys{"2026-12-16~"});
}

TEST_F(ChangeMarksTest, WhatNoFigureReadsLeavesNoMark) {
  sale("61216100000", "2026-12-16 10:00:00");
  (void)marked();
  c().exec("UPDATE orderlist SET send = -1");
  c().exec("UPDATE goods SET amount = amount - 1, sold = sold + 1");
  c().exec("UPDATE member SET balance = balance + 1");
  EXPECT_EQ(marked(), Keys{});
}

// A key that is the newest mark already is not marked again: whoever looked
// after that mark did not keep what it names.
TEST_F(ChangeMarksTest, TheNewestMarkIsNotWrittenAgain) {
  EXPECT_EQ(ReadChangeMarks(c(), -1).newestKey, kGoodsMark);  // the goods row of SetUp
  c().exec("UPDATE goods SET class_name = '茶' WHERE goods_id = ?", tea);
  EXPECT_EQ(marked(), Keys{});
  sale("61216100000", "2026-12-16 10:00:00");
  c().exec("UPDATE goods SET class_name = '红茶' WHERE goods_id = ?", tea);
  EXPECT_EQ(marked(), (Keys{"2026-12-16", kGoodsMark}));
}

TEST_F(ChangeMarksTest, GoodsMembersRechargesAndEverything) {
  sale("61216100000", "2026-12-16 10:00:00");
  c().exec("UPDATE goods SET class_name = '茶' WHERE goods_id = ?", tea);
  EXPECT_EQ(marked(), (Keys{"2026-12-16", kGoodsMark}));
  c().exec("INSERT INTO member (card_id, name, balance) VALUES ('8003', '王五', 0)");
  EXPECT_EQ(marked(), Keys{kMembersMark});
  test::AddRecharge(c(), "61215110000", "2026-12-15 11:00:00", "8003", 50, 5);
  EXPECT_EQ(marked(), Keys{"2026-12-15"});
  MarkEverythingChanged(c());
  EXPECT_EQ(marked(), Keys{kEverythingMark});
  MarkEverythingChanged(c());
  EXPECT_EQ(marked(), Keys{kEverythingMark}) << "everything is marked each time";
}

TEST_F(ChangeMarksTest, ABulkClearMarksEverythingOnceAndKeepsTheTriggers) {
  for (int i = 0; i < 5; ++i)
    sale("6121610000" + std::to_string(i), "2026-12-1" + std::to_string(i) + " 10:00:00");
  (void)marked();
  WithoutChangeMarks(c(), [&] { c().execScript("DELETE FROM order_detail; DELETE FROM orderlist;"); });
  EXPECT_EQ(marked(), Keys{kEverythingMark});
  EXPECT_TRUE(ChangeMarksPresent(c()));
  sale("61216100000", "2026-12-16 10:00:00");
  EXPECT_EQ(marked(), Keys{"2026-12-16"});
}

TEST_F(ChangeMarksTest, AFileWithoutThemSaysSo) {
  c().execScript("DROP TABLE change_mark");
  EXPECT_FALSE(ChangeMarksPresent(c()));
  EXPECT_FALSE(ReadChangeMarks(c(), -1).present);
}

}  // namespace
