// DbPricingData and the settings reader over a fresh installed dat.db.
#include "cashier/sale/db_pricing_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cashier/sale/goods_lookup.h"
#include "cashier/sale/till_settings.h"
#include "common/core/db/connection.h"
#include "common/core/db/like.h"
#include "tests/support/core/temp_shop.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

// Tests DbPricingData, the database reader behind goods lookup, and ReadShopSettings against a
// freshly made shop database. The fixture inserts four goods, and each one exercises a case. Goods
// 1 is plain, with a commission rule and a % in its name. Goods 2 has an _ in its name, a goods
// number equal to goods 1's barcode and discount turned off. Goods 3 is hidden, and goods 4 has
// NULL in hide. Each test adds the price, class, special-price or gift rows it needs, then builds
// a DbPricingData over the same connection and queries it.
class DbPricing : public ::testing::Test {
 protected:
  void SetUp() override {
    conn().exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, price, price2, costprice, addup_rate, amount, "
        "ifdis, hide, g_type, ticheng) VALUES (1, '111', 'N-1', '50%折扣水', 10.0, 9.0, 10.0, 2.5, 3, 0, 0, "
        "1, "
        "'10%')");
    conn().exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, price, ifdis, hide, g_type) "
        "VALUES (2, '222', '111', '5_0毛巾', 7, -1, 0, 2)");
    conn().exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, price, hide) "
        "VALUES (3, '333', 'N-3', '旧毛巾', 7, -1)");
    conn().exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, price, hide) "
        "VALUES (4, '444', 'N-4', '普通', 7, NULL)");
  }
  db::Connection& conn() { return shop_.conn(); }

  TempShop shop_;
};

TEST_F(DbPricing, BarcodeFirstThenGoodsNumber) {
  DbPricingData d(conn());
  // Goods 2 has 111 as its goods number, but the barcode match on goods 1 comes first, so only
  // goods 1 is returned.
  auto rows = LookupGoodsByCode(d, "111");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].goods_id, 1);
  rows = LookupGoodsByCode(d, "N-4");
  ASSERT_EQ(rows.size(), 1u);  // NULL in hide is not hidden
  EXPECT_EQ(rows[0].goods_id, 4);
}

TEST_F(DbPricing, HiddenAndBuiltInRowsNeverFound) {
  DbPricingData d(conn());
  // Hidden goods 3 is found by neither code nor fuzzy search, and the codes bk and cz of the
  // built-in rows are never returned either.
  EXPECT_TRUE(LookupGoodsByCode(d, "333").empty());
  EXPECT_TRUE(LookupGoodsByCode(d, "bk").empty());
  EXPECT_TRUE(LookupGoodsByCode(d, "cz").empty());
  EXPECT_TRUE(FuzzyGoodsSearch(d, "旧").empty());
  // GoodsById finds a hidden goods only when its second argument asks for hidden ones, and then
  // marks the row hidden.
  EXPECT_FALSE(d.GoodsById(3, false));
  ASSERT_TRUE(d.GoodsById(3, true));
  EXPECT_TRUE(d.GoodsById(3, true)->hidden);
}

TEST_F(DbPricing, RowAsTheTillReadsIt) {
  DbPricingData d(conn());
  const GoodsRow g = d.GoodsByBarcode("111").at(0);
  // Price fields come back as Money and print with two decimals, while costprice and addup_rate
  // come back as text.
  EXPECT_EQ(g.price.text2(), "10.00");
  EXPECT_EQ(g.price2.text2(), "9.00");
  EXPECT_EQ(g.costprice, "10");  // a REAL read back as the old program wrote it
  EXPECT_EQ(g.addup_rate, "2.5");
  EXPECT_DOUBLE_EQ(g.amount, 3);
  EXPECT_FALSE(g.noDiscount);
  EXPECT_EQ(g.g_type, 1);
  EXPECT_EQ(g.ticheng, "10%");
  const GoodsRow s = d.GoodsByBarcode("222").at(0);
  // An ifdis of -1 reads as noDiscount; goods 1's 0 does not.
  EXPECT_TRUE(s.noDiscount);
  EXPECT_EQ(s.g_type, 2);
  EXPECT_EQ(s.costprice, "0");  // the column's default
  EXPECT_EQ(d.CommissionRuleText(1), "10%");
  // Goods 2 was inserted without ticheng, so its rule text is empty rather than missing.
  EXPECT_EQ(d.CommissionRuleText(2), "");
}

TEST_F(DbPricing, FuzzySearchTakesWildcardsLiterally) {
  DbPricingData d(conn());
  // "%" and "_" typed by the cashier are characters to find, not patterns.
  auto rows = FuzzyGoodsSearch(d, "%");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].goods_id, 1);
  rows = FuzzyGoodsSearch(d, "_");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].goods_id, 2);
  // A lone backslash matches nothing because LikeContains escapes it too; the last check shows %,
  // _ and backslash each prefixed by a backslash, with the whole wrapped in %.
  EXPECT_TRUE(FuzzyGoodsSearch(d, "\\").empty());
  // Goods number first, then barcode, then name.
  rows = FuzzyGoodsSearch(d, "N-");
  EXPECT_EQ(rows.size(), 2u);  // 1 and 4; 3 is hidden
  // 22 matches no goods number, only goods 2's barcode 222.
  rows = FuzzyGoodsSearch(d, "22");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].goods_id, 2);
  EXPECT_EQ(db::LikeContains("a%b_c\\"), "%a\\%b\\_c\\\\%");
}

TEST_F(DbPricing, TimeSlotFirstRowBothEndsIncluded) {
  conn().exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (1, 8, 7, '10:00:00', "
      "'12:00:00')");
  conn().exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (1, 6, 5, '09:00:00', "
      "'13:00:00')");
  conn().exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (2, NULL, 0, '00:00:00', "
      "'23:00:00')");
  conn().exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (2, 3, 0, '00:00:00', "
      "'23:00:00')");
  DbPricingData d(conn());
  // Goods 1 has two overlapping slots: 10:00 to 12:00 at 8, and 9:00 to 13:00 at 6. At 10:00:00,
  // the start of the first slot, the row inserted first wins.
  auto p = d.TimeSlotPrice(1, "10:00:00");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->price.text2(), "8.00");
  EXPECT_EQ(p->price2.text2(), "7.00");
  // One second past the first slot's end falls into the second slot, and one second past 13:00
  // falls into no slot.
  EXPECT_EQ(d.TimeSlotPrice(1, "12:00:01")->price.text2(), "6.00");
  EXPECT_FALSE(d.TimeSlotPrice(1, "13:00:01"));
  // The first row has no price: no slot price, although a later row has one.
  EXPECT_FALSE(d.TimeSlotPrice(2, "11:00:00"));
  // The batch form answers only for goods that have a slot price at that time. Goods 1 gets 8.00;
  // goods 2's first row has no price and goods 3 has no rows, so both are left out.
  const auto all = d.TimeSlotPrices({1, 2, 3}, "11:00:00");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.at(1).price.text2(), "8.00");
}

TEST_F(DbPricing, SpecialPricesAndClasses) {
  conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (5, '金卡', 90)");
  conn().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (1, 5, 4.5)");
  conn().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (2, 5, 'abc')");
  conn().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (2, 0, 6)");
  DbPricingData d(conn());
  // Classes are looked up by their name text, and the rate is the stored mrate, 90.
  EXPECT_EQ(d.ClassIdByName("金卡"), 5);
  EXPECT_FALSE(d.ClassIdByName("银卡"));
  EXPECT_EQ(d.ClassRate("金卡"), 90);
  EXPECT_EQ(d.SpecialPrice(1, 5)->text2(), "4.50");
  EXPECT_FALSE(d.SpecialPrice(2, 5));  // a price that does not read is left out
  // Class id 0 is looked up like any other: goods 2 has a price under it, while goods 1, priced
  // only under class 5, has none.
  EXPECT_EQ(d.SpecialPrice(2, 0)->text2(), "6.00");
  EXPECT_FALSE(d.SpecialPrice(1, 0));
}

TEST_F(DbPricing, GiftSchemes) {
  conn().exec("INSERT INTO card_batch (type_id, mbatch, enddate) VALUES (5, 'G1', '2024-05-01')");
  conn().exec("INSERT INTO card_batch (type_id, mbatch) VALUES (5, 'G2')");
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', 1, 2)");
  conn().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', 2, 3)");
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('8001', 1, 1)");
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('8001', 1, 0.5)");
  conn().exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES ('8002', 2, 1)");
  DbPricingData d(conn());
  // A scheme with no enddate gives an end date that is present but empty; a scheme that does not
  // exist gives none.
  EXPECT_EQ(d.GiftSchemeEndDate("G1"), "2024-05-01");
  EXPECT_EQ(d.GiftSchemeEndDate("G2"), "");
  EXPECT_FALSE(d.GiftSchemeEndDate("G3"));
  EXPECT_EQ(d.GiftAmount("G1", 2), 3);
  EXPECT_FALSE(d.GiftAmount("G1", 4));
  // Units used add up over a card's rows for one goods, 1 + 0.5 = 1.5, and are 0 where the card
  // has no rows.
  EXPECT_DOUBLE_EQ(d.GiftUnitsUsed("8001", 1), 1.5);
  EXPECT_DOUBLE_EQ(d.GiftUnitsUsed("8001", 2), 0);
  const auto used = d.GiftUnitsUsedFor("8001", {1, 2});
  // The batch form lists only goods the card has used, so goods 2 is absent.
  EXPECT_EQ(used.size(), 1u);
}

TEST_F(DbPricing, ManyGoodsInOneQuestion) {
  // More goods than one statement's list holds, and ids of every list size.
  db::Transaction t(conn());
  std::vector<int64_t> ids;
  for (int64_t id = 100; id < 250; ++id) {
    conn().exec("INSERT INTO goods (goods_id, barcode, price) VALUES (?, ?, 1)", id, std::to_string(id));
    conn().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, 0, ?)", id,
                static_cast<double>(id) / 100);
    ids.push_back(id);
  }
  t.commit();
  DbPricingData d(conn());
  // Batch sizes are 1, 3, 64, 65 and all 150 ids. Each answer must hold every id, and the last
  // id's price must be id / 100, so 249 gives 2.49.
  for (size_t n : {size_t(1), size_t(3), size_t(64), size_t(65), ids.size()}) {
    const std::vector<int64_t> some(ids.begin(), ids.begin() + static_cast<long>(n));
    const auto prices = d.SpecialPrices(some, 0);
    ASSERT_EQ(prices.size(), n);
    EXPECT_EQ(prices.at(some.back()).text2(),
              Money::FromDouble(static_cast<double>(some.back()) / 100).text2());
  }
}

TEST_F(DbPricing, NoReadLeftOpenAfterAQuestion) {
  conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (5, '金卡', 90)");
  conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (6, '金卡', 80)");
  DbPricingData d(conn());
  d.GoodsByBarcode("111");
  EXPECT_EQ(d.ClassIdByName("金卡"), 5);  // one row of two read
  d.GoodsContaining(GoodsField::Name, "毛巾");
  d.TimeSlotPrices({1, 2}, "10:00:00");
  // Another program writing now must not wait for our statements.
  db::Connection other(shop_.dbPath(), db::DatabaseKey(), {.busyTimeoutMs = 100});
  // With a 100 ms busy timeout, this write would throw if any query above had left a read open.
  EXPECT_NO_THROW(other.exec("UPDATE goods SET price = 11 WHERE goods_id = 1"));
  // The reader then sees the new price, so it holds no snapshot between calls.
  EXPECT_EQ(d.GoodsByBarcode("111").at(0).price.text2(), "11.00");
}

// A read pass holds one read transaction, nested passes included, and ends it
// on the way out; inside the caller's own transaction it leaves that alone.
TEST_F(DbPricing, ReadPassEndsItsTransactionOnEveryExit) {
  DbPricingData d(conn());
  {
    ReadPass outer(d);
    {
      ReadPass inner(d);
      d.GoodsByBarcode("111");
      // Inside the inner pass the connection is in a transaction, and leaving the inner pass does
      // not end it.
      EXPECT_TRUE(conn().inTransaction());
    }
    EXPECT_TRUE(conn().inTransaction());
  }
  // Only leaving the outer pass ends the transaction.
  EXPECT_FALSE(conn().inTransaction());
  try {
    ReadPass pass(d);
    d.GoodsByBarcode("111");
    throw std::runtime_error("recount failed");
  } catch (const std::runtime_error&) {
  }
  // An exception thrown through a pass still ends its transaction.
  EXPECT_FALSE(conn().inTransaction());

  db::Transaction t(conn());
  {
    ReadPass pass(d);
    d.GoodsByBarcode("111");
  }
  // Inside the caller's transaction a pass neither commits nor ends it on exit; the caller's
  // commit does.
  EXPECT_TRUE(conn().inTransaction());
  t.commit();
}

TEST(ShopSettings, ReadFromTheSettingRow) {
  TempShop shop;
  shop.conn().exec(
      "UPDATE setting SET mindis = 80, discount_policy = -1, zeromsg = 1, holidaydouble = -1, "
      "holidayfrom = '2024-10-01', holidayto = '2024-10-07 00:00:00', birthdouble = -1, manjian = -1, "
      "man = 100.5, jian = 10, manjianex = -1, alldiscount = -1, allzhekou = 90, alldiscountex = 0, disdis = "
      "-1");
  TillSettings s;
  // The setting row is read into an existing TillSettings; holidayto keeps only its date part, and
  // man keeps its fraction as money.
  ReadShopSettings(shop.conn(), s);
  EXPECT_EQ(s.minDiscount, 80);
  EXPECT_TRUE(s.discountPolicyOn);
  EXPECT_FALSE(s.zeroStockWarning);  // only -1 is yes
  EXPECT_TRUE(s.holidayDoubleOn);
  EXPECT_EQ(s.holidayFrom, QDate(2024, 10, 1));
  EXPECT_EQ(s.holidayTo, QDate(2024, 10, 7));
  EXPECT_TRUE(s.birthdayDoubleOn);
  EXPECT_TRUE(s.thresholdOn);
  EXPECT_EQ(s.thresholdAmount.text2(), "100.50");  // money, not a whole number
  EXPECT_EQ(s.thresholdReduction.text2(), "10.00");
  // manjianex of -1 makes the threshold skip special prices, and alldiscountex of 0 leaves the
  // store-wide rate applying to them.
  EXPECT_TRUE(s.thresholdSkipsSpecial);
  EXPECT_TRUE(s.allDiscountOn);
  EXPECT_DOUBLE_EQ(s.allDiscountRate, 90);
  EXPECT_FALSE(s.allDiscountSkipsSpecial);
  EXPECT_TRUE(s.discountOnDiscount);
}

TEST(ShopSettings, StoreWideRateThatWouldGiveGoodsAwayIsOff) {
  TempShop shop;
  // A NULL store-wide rate turns the store-wide discount off and falls back to 100, and a
  // threshold amount that is not a number reads as zero.
  shop.conn().exec("UPDATE setting SET alldiscount = -1, allzhekou = NULL, man = 'x'");
  TillSettings s;
  ReadShopSettings(shop.conn(), s);
  EXPECT_FALSE(s.allDiscountOn);
  EXPECT_DOUBLE_EQ(s.allDiscountRate, 100);
  EXPECT_TRUE(s.thresholdAmount.isZero());
}

}  // namespace
}  // namespace shop::till::test
