// Stock-in (new items, restocks, the average cost) and stock movements.
#include "common/services/stock/stock.h"

#include <gtest/gtest.h>

#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

// Fixed date handed to every save; the stored in_date and change_date come from this argument, not
// from the clock, so they read "2026-03-01".
const QDate kToday(2026, 3, 1);

class StockTest : public ::testing::Test {
 protected:
  db::Connection& c() { return shop.conn(); }
  // Joins costprice, amount and hide with '|' so one comparison checks all three; real columns
  // read back with a decimal point, e.g. a cost of 11 as "11.0".
  std::string row(int64_t id) {
    return c().scalarText("SELECT costprice || '|' || amount || '|' || hide FROM goods WHERE goods_id = ?",
                          id);
  }
  // Builds a restock of an existing row: existingId makes SaveStockIn update that goods row
  // instead of inserting one. Barcode and name match the rows the tests add. Cost and quantity
  // stay text, as typed, so parsing is part of what is tested.
  bo::StockInInput restock(int64_t id, const char* cost, const char* qty, bool avg) {
    bo::StockInInput in;
    in.barcode = "690";
    in.name = "水";
    in.costText = cost;
    in.quantityText = qty;
    in.priceText = "2";
    in.average = avg;
    in.existingId = id;
    return in;
  }
  TempShop shop;
};

// AverageCost returns Money whose units() are ten-thousandths of a yuan (7.5 gives 75000). With
// the tick it weights old and new cost by amount, counting negative old stock as 0. Without the
// tick, or when old plus new amount is zero or below, it keeps the typed cost.
TEST(AverageCostTest, Cases) {
  struct Row {
    const char* name;
    double oldCost, oldAmount, cost, qty;
    bool avg;
    int64_t units;
  };
  // Worked rows: average (10*5 + 12*5) / 10 = 11 gives 110000. Stock -3 counts as 0, so 60 / 5 =
  // 12. Thirds: (1*1 + 2*2) / 3 = 1.66667 gives 16667. The half rows give 0.0001 / 2 = 0.5 units,
  // rounded to 0, and 0.0003 / 2 = 1.5 units, rounded to 2, so ties go to the even unit.
  const Row rows[] = {
      {"average", 10, 5, 12, 5, true, 110000},
      {"no tick", 10, 5, 12, 5, false, 120000},
      {"negative stock counts 0", 10, -3, 12, 5, true, 120000},
      {"new item", 0, 0, 7.5, 4, true, 75000},
      {"sum zero keeps the typed cost", 10, 0, 9, 0, true, 90000},
      {"sum below zero keeps the typed cost", 10, 2, 9, -5, true, 90000},
      {"half to even down", 0.0001, 1, 0, 1, true, 0},  // 0.5 units
      {"half to even up", 0.0003, 1, 0, 1, true, 2},    // 1.5 units
      {"thirds", 1, 1, 2, 2, true, 16667},
  };
  // Each failure carries the row's name, so a broken case is named in the output.
  for (const Row& r : rows)
    EXPECT_EQ(
        bo::AverageCost(Money::FromDouble(r.oldCost), r.oldAmount, Money::FromDouble(r.cost), r.qty, r.avg)
            .units(),
        r.units)
        << r.name;
}

// A hidden row (hide -1) still looks up as Goods, and g_type 2 as Service. "bk" has no row yet
// comes back as Service, a reserved code. Any other unknown code is New.
TEST_F(StockTest, LookUpTellsNewServicesAndGoodsApart) {
  AddGoods(c(), {.barcode = "690", .name = "水", .hide = -1});
  AddGoods(c(), {.barcode = "S1", .name = "剪发", .gType = 2});
  using LK = bo::StockInLookup::Kind;
  EXPECT_EQ(bo::LookUpStockInCode(c(), "690").kind, LK::Goods);
  EXPECT_EQ(bo::LookUpStockInCode(c(), "S1").kind, LK::Service);
  EXPECT_EQ(bo::LookUpStockInCode(c(), "bk").kind, LK::Service);
  EXPECT_EQ(bo::LookUpStockInCode(c(), "new").kind, LK::New);
}

// Stores the trimmed barcode in the row and in the message. The commission {0, "10"} is stored as
// "10%". The rate 3 and quantity 10 become 3.0 and 10.0. The last two fields, g_type 1 and hide 0,
// are joined without a separator, hence "10".
TEST_F(StockTest, NewItemIsStoredWithItsFieldsAndMessage) {
  bo::StockInInput in;
  in.barcode = " 6901 ";
  in.name = "果汁";
  in.className = "饮料";
  in.rateText = "3";  // a whole number here: the stock-in stores it as one
  in.costText = "3.2";
  in.priceText = "5";
  in.price2Text = "4.5";
  in.quantityText = "10";
  in.commission = {0, "10"};
  const bo::StockInResult r = bo::SaveStockIn(c(), in, true, kToday);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.message, QStringLiteral("条码为：6901名称为\"果汁\"的商品已入库。"));
  EXPECT_EQ(
      c().scalarText("SELECT barcode || '|' || costprice || '|' || amount || '|' || addup_rate || '|' || "
                     "ticheng || '|' || in_date || '|' || g_type || hide FROM goods WHERE goods_id = ?",
                     r.goodsId),
      "6901|3.2|10.0|3.0|10%|2026-03-01|10");
}

// Rows trace the update. Stock -3 counts as 0 for the average, so the cost is 12 and the amount -3
// + 5 = 2. A non-admin with an empty cost keeps 10; with a typed 12 and the tick, gets 12 and no
// average. A hidden row is made visible with amount 5 + 1 = 6. With 0 + 0 stock the typed 8 is
// kept.
TEST_F(StockTest, RestockCases) {
  struct Row {
    const char* name;
    double cost, amount;
    int hide;
    const char* typed;
    const char* qty;
    bool avg, admin;
    const char* stored;
  };
  const Row rows[] = {
      {"average", 10, 5, 0, "12", "5", true, true, "11.0|10.0|0"},
      {"no average", 10, 5, 0, "12", "5", false, true, "12.0|10.0|0"},
      {"stock -3", 10, -3, 0, "12", "5", true, true, "12.0|2.0|0"},
      {"non-admin keeps the cost", 10, 5, 0, "", "5", false, false, "10.0|10.0|0"},
      {"non-admin cannot average", 10, 5, 0, "12", "5", true, false, "12.0|10.0|0"},
      {"hidden made visible", 10, 5, -1, "10", "1", false, true, "10.0|6.0|0"},
      {"sum 0", 10, 0, 0, "8", "0", true, true, "8.0|0.0|0"},
  };
  for (const Row& r : rows) {
    const int64_t id = AddGoods(
        c(), {.barcode = "690", .name = "水", .costprice = r.cost, .amount = r.amount, .hide = r.hide});
    const bo::StockInResult s = bo::SaveStockIn(c(), restock(id, r.typed, r.qty, r.avg), r.admin, kToday);
    ASSERT_TRUE(s.ok) << r.name << s.message.toStdString();
    EXPECT_EQ(row(id), r.stored) << r.name;
    // Removes the row so the next case's AddGoods is the only goods row with barcode 690.
    c().exec("DELETE FROM goods WHERE goods_id = ?", id);
  }
}

// The save must reread the amount, not use the look-up's. After the change to 15: (10*15 + 12*5) /
// 20 = 10.5, amount 20. The stale 5 would have given 11.0|10.0.
TEST_F(StockTest, RestockReadsTheStockOfTheMomentOfSaving) {
  const int64_t id = AddGoods(c(), {.barcode = "690", .name = "水", .costprice = 10, .amount = 5});
  const bo::StockInLookup seen = bo::LookUpStockInCode(c(), "690");
  ASSERT_TRUE(seen.row);
  // Another program counts the stock between the look-up and the save.
  shop.openConnection()->exec("UPDATE goods SET amount = 15 WHERE goods_id = ?", id);
  ASSERT_TRUE(bo::SaveStockIn(c(), restock(id, "12", "5", true), true, kToday).ok);
  EXPECT_EQ(row(id), "10.5|20.0|0");
}

// Each refusal names the edit box to return to and a message. An empty barcode gives an empty
// message. The reserved code "cz" is refused like the service code S1. A cost or price with two
// points is rejected at parse time.
TEST_F(StockTest, BadInputIsRefusedAndNothingStored) {
  AddGoods(c(), {.barcode = "S1", .name = "剪发", .gType = 2});
  struct Row {
    const char* name;
    const char* barcode;
    const char* cost;
    const char* price;
    const char* field;
    const char* message;
  };
  const Row rows[] = {
      {"empty barcode", "  ", "1", "1", "barcodeinputEdit", ""},
      {"service code", "S1", "1", "1", "barcodeinputEdit", "此编号与服务编号重复，请返回修改"},
      {"reserved code", "cz", "1", "1", "barcodeinputEdit", "此编号与服务编号重复，请返回修改"},
      {"cost two points", "N1", "1..2", "1", "costpriceEdit", "商品进价输入不正确，请返回修改"},
      {"price two points", "N1", "1", "1.2.", "priceEdit", "零售价输入不正确，请返回修改"},
  };
  for (const Row& r : rows) {
    bo::StockInInput in;
    in.barcode = r.barcode;
    in.name = "新";
    in.costText = r.cost;
    in.priceText = r.price;
    in.quantityText = "1";
    const bo::StockInResult s = bo::SaveStockIn(c(), in, true, kToday);
    EXPECT_FALSE(s.ok) << r.name;
    EXPECT_EQ(s.field, QString::fromUtf8(r.field)) << r.name;
    EXPECT_EQ(s.message, QString::fromUtf8(r.message)) << r.name;
  }
  // Counts g_type 1 rows only: the S1 service row is g_type 2, so 0 means no refused input left a
  // goods row.
  EXPECT_EQ(c().scalarText("SELECT count(*) FROM goods WHERE g_type = 1"), "0");
}

// The rate must be a whole number of 0 or more. The quantity is refused at 100000 or -100000 and
// above in size, and the stock stays 49 after each refusal.
TEST_F(StockTest, TheStockInBoundsItsQuantityAndTakesAWholePointsRate) {
  const int64_t id = AddGoods(c(), {.barcode = "690", .name = "水", .amount = 49});
  struct Row {
    const char* name;
    const char* rate;
    const char* qty;
    const char* field;
    const char* message;
  };
  const Row rows[] = {
      {"letters in the rate", "abc", "1", "rateEdit", "积分比例须为不小于0的整数，请返回修改"},
      {"a negative rate", "-1", "1", "rateEdit", "积分比例须为不小于0的整数，请返回修改"},
      {"a fraction of a rate", "2.5", "1", "rateEdit", "积分比例须为不小于0的整数，请返回修改"},
      {"far too many", "0", "99999999999", "amountEdit", "入库数量每次不能超过99999，请返回修改"},
      {"one above the bound", "0", "100000", "amountEdit", "入库数量每次不能超过99999，请返回修改"},
      {"far too many out", "0", "-100000", "amountEdit", "入库数量每次不能超过99999，请返回修改"},
  };
  for (const Row& r : rows) {
    bo::StockInInput in = restock(id, "1", r.qty, false);
    in.rateText = r.rate;
    const bo::StockInResult s = bo::SaveStockIn(c(), in, true, kToday);
    EXPECT_FALSE(s.ok) << r.name;
    EXPECT_EQ(s.field, QString::fromUtf8(r.field)) << r.name;
    EXPECT_EQ(s.message, QString::fromUtf8(r.message)) << r.name;
    EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), "49") << r.name;
  }
  // 99999 is the largest quantity taken: 49 + 99999 = 100048, and the rate 150 is stored as 150.0.
  bo::StockInInput in = restock(id, "1", "99999", false);
  in.rateText = "150";  // no cap at 100: yuan per point
  ASSERT_TRUE(bo::SaveStockIn(c(), in, true, kToday).ok);
  EXPECT_EQ(c().scalarText("SELECT amount || '|' || addup_rate FROM goods WHERE goods_id = ?", id),
            "100048.0|150.0");
}

// A movement is refused past 99999 in size, with box DBEdit3, and writes no goodschange row. A
// movement subtracts from the stock, so -99999 raises 10 to 100009.
TEST_F(StockTest, AMovementIsBoundedLikeATillLine) {
  const int64_t id = AddGoods(c(), {.barcode = "690", .name = "水", .amount = 10});
  const bo::GoodsPick pick = bo::FindMovementGoods(c(), "690").at(0);
  for (const char* qty : {"100000", "-100000", "99999999999"}) {
    const bo::MovementResult m = bo::SaveMovement(c(), {pick, "690", qty, "损坏", kToday, ""});
    EXPECT_FALSE(m.ok) << qty;
    EXPECT_EQ(m.message, QStringLiteral("异动数量每次不能超过99999，请返回修改")) << qty;
    EXPECT_EQ(m.field, QStringLiteral("DBEdit3")) << qty;
  }
  EXPECT_EQ(c().scalarText("SELECT count(*) FROM goodschange"), "0");
  EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), "10");
  EXPECT_TRUE(bo::SaveMovement(c(), {pick, "690", "-99999", "其他", kToday, ""}).ok);
  EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), "100009");
}

// Quantity 3 takes 10 to 7, then -2 takes 7 to 9, and each save adds one goodschange row. The
// joined query leaves out the note "备". Deleting the first movement reports true and leaves the
// stock at 9.
TEST_F(StockTest, MovementsChangeTheStockTogetherWithTheirRow) {
  const int64_t id = AddGoods(c(), {.barcode = "690", .name = "水", .guige = "1L", .amount = 10});
  const std::vector<bo::GoodsPick> picks = bo::FindMovementGoods(c(), "690");
  ASSERT_EQ(picks.size(), 1u);
  struct Row {
    const char* qty;
    const char* stock;
  };
  for (const Row& r : {Row{"3", "7"}, Row{"-2", "9"}}) {
    const bo::MovementResult m = bo::SaveMovement(c(), {picks[0], "690", r.qty, "损坏", kToday, "备"});
    ASSERT_TRUE(m.ok) << m.message.toStdString();
    EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), r.stock) << r.qty;
  }
  EXPECT_EQ(c().scalarText("SELECT group_concat(barcode || name || guige || goods_id || amount || reason || "
                           "change_date, ';') FROM goodschange"),
            "690水1L" + std::to_string(id) + "3.0损坏2026-03-01;690水1L" + std::to_string(id) +
                "-2.0损坏2026-03-01");
  // min(rowid) picks the row of the first saved movement, the quantity 3; std::get needs the
  // scalar to come back as an integer.
  const int64_t first = std::get<int64_t>(*c().scalar("SELECT min(rowid) FROM goodschange"));
  EXPECT_TRUE(bo::DeleteMovement(c(), first));
  EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), "9");
}

// Missing goods, a quantity that is empty or not a number, and a reason not in the list are
// refused. So is a pick whose row was hidden after the pick was taken. None writes a row or
// touches the stock of 10.
TEST_F(StockTest, MovementSaysWhatIsMissingAndStoresNothing) {
  const int64_t id = AddGoods(c(), {.barcode = "690", .name = "水", .amount = 10});
  const bo::GoodsPick pick = bo::FindMovementGoods(c(), "690").at(0);
  struct Row {
    const char* name;
    std::optional<bo::GoodsPick> goods;
    const char* qty;
    const char* reason;
    const char* message;
  };
  const Row rows[] = {
      {"no goods", std::nullopt, "1", "损坏", "请先输入条形码并选择商品"},
      {"quantity no number", pick, "abc", "损坏", "异动数量输入不正确，请返回修改"},
      {"empty quantity", pick, "", "损坏", "异动数量输入不正确，请返回修改"},
      {"reason not listed", pick, "1", "丢了", "请选择异动原因"},
  };
  for (const Row& r : rows) {
    const bo::MovementResult m = bo::SaveMovement(c(), {r.goods, "690", r.qty, r.reason, kToday, ""});
    EXPECT_FALSE(m.ok) << r.name;
    EXPECT_EQ(m.message, QString::fromUtf8(r.message)) << r.name;
  }
  // Hiding the row after the pick was taken shows SaveMovement checks the goods again at save
  // time, not only at pick time.
  c().exec("UPDATE goods SET hide = -1 WHERE goods_id = ?", id);
  EXPECT_EQ(bo::SaveMovement(c(), {pick, "690", "1", "损坏", kToday, ""}).message,
            QStringLiteral("该商品已不存在，请刷新后再试"));
  EXPECT_EQ(c().scalarText("SELECT count(*) FROM goodschange"), "0");
  EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE goods_id = ?", id), "10");
}

}  // namespace
}  // namespace shop::test
