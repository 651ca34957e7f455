// The rows pushed messages write, over a fresh shop.
#include "common/core/db/push_rows.h"

#include <gtest/gtest.h>

#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using shop::test::FixedClock;
using shop::test::TempShop;

namespace {

// Every row built here shares one openid and one nickname; only the card and the optional head
// picture vary.
db::WeChatMemberRow Row(const char* card, std::optional<db::Blob> pic = std::nullopt) {
  return {card, "o1", "小明", std::move(pic)};
}

}  // namespace

TEST(PushRows, WeChatMemberInsertedOncePerCard) {
  TempShop shop;
  FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0)));
  auto& c = shop.conn();
  // Looking up the lower-case card finds the upper-case one inserted next, so the card match
  // ignores case; that is also why both later inserts of WX01 are refused.
  EXPECT_FALSE(db::MemberExists(c, "wx01"));
  EXPECT_TRUE(db::InsertWeChatMember(c, Row("WX01", db::Blob{'B', 'M'})));
  EXPECT_TRUE(db::MemberExists(c, "wx01"));
  EXPECT_FALSE(db::InsertWeChatMember(c, Row("wx01")));
  EXPECT_FALSE(db::InsertWeChatMember(c, Row("WX01")));
  EXPECT_TRUE(db::InsertWeChatMember(c, Row("WX02")));
  // The card keeps the case it was inserted with. The dates run from the clock's day to two years
  // on less a day, and the two-byte picture shows as length 2, the missing one as NULL.
  EXPECT_EQ(c.scalarText(
                "SELECT group_concat(card_id||'/'||fromdate||'/'||enddate||'/'||exchange||'/'||count||'/'||"
                "openid||'/'||wxnickname||'/'||ifnull(length(wxheadpic),'NULL')||'/'||status, ' ') "
                "FROM member"),
            "WX01/2026-03-02/2028-03-01/0/0/o1/小明/2/-1 WX02/2026-03-02/2028-03-01/0/0/o1/小明/NULL/-1");
}

TEST(PushRows, GoodsFromTheAppUnlessAVisibleRowHasTheBarcode) {
  TempShop shop({.sample = true});
  FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0, 7)));
  auto& c = shop.conn();
  AppGoodsAddPush g{"A1", "梨", "N1", "1kg", 3.5, 3, 10};
  const auto id = db::InsertAppGoods(c, g);
  ASSERT_TRUE(id);
  // in_date takes the clock to the second, class_name is an empty text rather than NULL, and
  // ifaddup is 0 when no third argument is given.
  EXPECT_EQ(c.scalarText(
                "SELECT barcode||'/'||goods_no||'/'||guige||'/'||name||'/'||price||'/'||price2||'/'||amount||"
                "'/'||quote(class_name)||'/'||in_date||'/'||ifdis||'/'||ifaddup||'/'||hide||'/'||g_type "
                "FROM goods WHERE goods_id=?",
                *id),
            "A1/N1/1kg/梨/3.5/3.0/10.0/''/2026-03-02 15:00:07/-1/0/0/1");
  const auto texts = db::ReadGoodsRowTexts(c, *id);
  ASSERT_TRUE(texts);
  // The row texts render price2 as 3, where the SQL concatenation above shows 3.0.
  EXPECT_EQ(texts->text("price2"), "3");
  EXPECT_EQ(texts->text("goods_id"), std::to_string(*id));

  EXPECT_FALSE(db::InsertAppGoods(c, g));  // the same barcode again
  c.exec("UPDATE goods SET hide=-1 WHERE goods_id=?", *id);
  // A hidden row no longer blocks the barcode, and the third argument is written to ifaddup.
  const auto again = db::InsertAppGoods(c, g, -1);  // only a hidden row has it
  ASSERT_TRUE(again);
  EXPECT_EQ(c.scalarText("SELECT ifaddup FROM goods WHERE goods_id=?", *again), "-1");
  AppGoodsAddPush noBarcode{"", "散装", "", "", 1, 1, 1};
  EXPECT_TRUE(db::InsertAppGoods(c, noBarcode));
  // An empty barcode never blocks, so the same goods without a barcode insert twice.
  EXPECT_TRUE(db::InsertAppGoods(c, noBarcode));
  EXPECT_FALSE(db::ReadGoodsRowTexts(c, 999));
}

TEST(PushRows, StockCountSetsEveryRowInOneTransaction) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // Goods 999 is not in the sample, so only two rows are set and the count returned is 2.
  EXPECT_EQ(db::UpdateStockFromApp(c, {{{1, 7}, {2, 0.5}, {999, 3}}}), 2);
  EXPECT_EQ(c.scalarText("SELECT group_concat(amount, ' ') FROM goods WHERE goods_id IN (1, 2)"), "7.0 0.5");
  EXPECT_EQ(db::UpdateStockFromApp(c, {}), 0);

  // A failure part way leaves every row as it was.
  c.execScript(
      "CREATE TRIGGER no_two BEFORE UPDATE ON goods WHEN NEW.goods_id = 2 BEGIN SELECT RAISE(ABORT, 'x'); "
      "END");
  EXPECT_THROW((void)db::UpdateStockFromApp(c, {{{1, 9}, {2, 9}}}), db::DbError);
  // Goods 1 was set before goods 2 failed, yet it keeps 7, so the whole list was rolled back.
  EXPECT_EQ(c.scalarText("SELECT amount FROM goods WHERE goods_id=1"), "7");
}
