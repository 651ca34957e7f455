// The catalogue service: the class tree, the lists a node shows, the field
// rules, the deletes and the stock clear, the editors' saves.
#include "common/services/goods/goods_catalog.h"

#include <gtest/gtest.h>

#include "common/ui/sqlrowmodel.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using bo::CatalogNode;
using K = CatalogNode::Kind;

// Fixture on a TempShop. names() loads a RowSource into a SqlRowModel and returns its name column
// in row order. addClass adds a class with add_rate 5.
class CatalogTest : public ::testing::Test {
 protected:
  db::Connection& c() { return shop.conn(); }
  // Works only when the query gives an integer value; otherwise std::get throws.
  int64_t count(const std::string& sql) { return std::get<int64_t>(*c().scalar(sql)); }
  // The names a source shows, in table order.
  QStringList names(const ui::RowSource& source) {
    ui::SqlRowModel m(&c());
    m.setSource(source);
    m.refresh();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.fieldText(r, "name");
    return out;
  }
  void addClass(const std::string& name, int type) {
    c().exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES (?, 5, ?)", name, type);
  }
  TempShop shop;
};

// c_type 0 marks goods classes and 1 service classes. The class of type 7 appears in neither list.
TEST_F(CatalogTest, TreeListsBothKindsInTableOrderAndSkipsOthers) {
  addClass("饮料", 0);
  addClass("美发", 1);
  addClass("旧的", 7);
  addClass("零食", 0);
  const bo::ClassTree t = bo::ReadClassTree(c());
  EXPECT_EQ(t.goodsClasses, (QStringList{"饮料", "零食"}));
  EXPECT_EQ(t.serviceClasses, (QStringList{"美发"}));
}

TEST_F(CatalogTest, NodesSelectTheirRows) {
  AddGoods(c(), {.barcode = "1", .name = "水", .className = "饮料", .amount = 3});
  AddGoods(c(), {.barcode = "2", .name = "茶", .className = "饮料", .amount = 12.5});
  AddGoods(c(), {.barcode = "3", .name = "糖", .className = "a'b", .amount = 1});
  AddGoods(c(), {.barcode = "4", .name = "盐", .className = " and amount <=", .amount = 0});
  AddGoods(c(), {.barcode = "5", .name = "无类", .nullClass = true, .amount = 4});
  AddGoods(c(), {.barcode = "6", .name = "空类", .className = "", .amount = 2});
  AddGoods(c(), {.barcode = "7", .name = "藏", .className = "饮料", .amount = 1, .hide = -1});
  AddGoods(c(), {.barcode = "8", .name = "剪发", .className = "美发", .gType = 2});
  AddGoods(c(), {.barcode = "9", .name = "洗头", .nullClass = true, .gType = 2});
  struct Row {
    const char* name;
    CatalogNode node;
    std::optional<double> low;
    QStringList shown;
  };
  // All goods leaves out the hidden row and the services. With a threshold of 3 it keeps amounts
  // of 3 or less: 水 3, 糖 1, 盐 0 and 空类 2, but not 茶 12.5 or 无类 4. A quote or condition text in a
  // class name selects only that class's own rows. Unclassified covers both a NULL and an empty
  // class name.
  const Row rows[] = {
      {"all goods", {K::AllGoods, {}}, {}, {"水", "茶", "糖", "盐", "无类", "空类"}},
      {"all goods low", {K::AllGoods, {}}, 3.0, {"水", "糖", "盐", "空类"}},
      {"class", {K::GoodsClass, "饮料"}, {}, {"水", "茶"}},
      {"class low keeps 12.5 out", {K::GoodsClass, "饮料"}, 12.0, {"水"}},
      {"quote in the name", {K::GoodsClass, "a'b"}, {}, {"糖"}},
      {"condition text in the name", {K::GoodsClass, " and amount <="}, 3.0, {"盐"}},
      {"unclassified goods", {K::UnclassifiedGoods, {}}, {}, {"无类", "空类"}},
      {"all services", {K::AllServices, {}}, {}, {"剪发", "洗头"}},
      {"service class", {K::ServiceClass, "美发"}, {}, {"剪发"}},
      {"unclassified services", {K::UnclassifiedServices, {}}, {}, {"洗头"}},
  };
  for (const Row& r : rows) {
    // Service nodes take no low-stock threshold; only goods nodes pass one.
    const ui::RowSource s =
        r.node.isServices() ? bo::ServiceListSource(r.node) : bo::GoodsListSource(r.node, r.low);
    EXPECT_EQ(names(s), r.shown) << r.name;
  }
}

TEST_F(CatalogTest, NodeTextsMapToTheirKinds) {
  // The second argument, the root text, decides between goods and services. 未分类 under 所有服务 is
  // therefore UnclassifiedServices.
  EXPECT_EQ(bo::NodeOf("所有商品", "所有商品").kind, K::AllGoods);
  EXPECT_EQ(bo::NodeOf("未分类商品", "所有商品").kind, K::UnclassifiedGoods);
  EXPECT_EQ(bo::NodeOf("未分类", "所有服务").kind, K::UnclassifiedServices);
  EXPECT_EQ(bo::NodeOf("美发", "所有服务").className, QStringLiteral("美发"));
  EXPECT_TRUE(bo::NodeOf("所有服务", "所有服务").isServices());
  EXPECT_FALSE(bo::NodeOf("饮料", "所有商品").isServices());
}

TEST_F(CatalogTest, LowStockThresholdAndRule) {
  struct Row {
    const char* stored;
    double threshold;
  };
  // "3" and "10" are used as they are. An empty value, letters and "2.5" all give 3.
  for (const Row& r : {Row{"3", 3}, Row{"10", 10}, Row{"", 3}, Row{"abc", 3}, Row{"2.5", 3}}) {
    c().exec("UPDATE setting SET low_warning = ?", r.stored);
    EXPECT_EQ(bo::LowStockThreshold(c()), r.threshold) << r.stored;
  }
  // An amount is low when it is at or below the threshold: 3 against 3 is low, 12.5 against 12 is
  // not, and an empty amount counts as low.
  EXPECT_TRUE(bo::IsLowStock(3.0, 3));
  EXPECT_FALSE(bo::IsLowStock(4.0, 3));
  EXPECT_FALSE(bo::IsLowStock(12.5, 12));
  EXPECT_TRUE(bo::IsLowStock(QVariant(), 0));
}

TEST_F(CatalogTest, QueryFindsByCodeThenNumberThenNameAndNeverServices) {
  AddGoods(c(), {.barcode = "690", .name = "可乐", .goodsNo = "A1"});
  AddGoods(c(), {.barcode = "A1B", .name = "雪碧", .goodsNo = "X9"});
  AddGoods(c(), {.barcode = "777", .name = "100%果汁", .hide = -1});
  AddGoods(c(), {.barcode = "888", .name = "1005果汁"});
  AddGoods(c(), {.barcode = "S1", .name = "可乐服务", .gType = 2});
  struct Row {
    const char* name;
    const char* text;
    bool fuzzy;
    QStringList found;
  };
  const Row rows[] = {
      {"barcode first", "690", false, {"可乐"}},    {"goods_no next", "A1", false, {"可乐"}},
      {"name last", "雪碧", false, {"雪碧"}},       {"hidden found", "100%果汁", false, {"100%果汁"}},
      {"fuzzy barcode wins", "A1", true, {"雪碧"}}, {"fuzzy percent literal", "0%", true, {"100%果汁"}},
      {"fuzzy underscore literal", "_", true, {}},  {"service never", "可乐服务", false, {}},
      {"fuzzy name", "可乐", true, {"可乐"}},
  };
  // Hidden goods are found, but services never are.
  for (const Row& r : rows) EXPECT_EQ(names(bo::GoodsQuerySource(c(), r.text, r.fuzzy)), r.found) << r.name;
}

TEST(CommissionRuleTest, ControlsRoundTrip) {
  struct Row {
    const char* name;
    int index;
    const char* number;
    const char* stored;
    int readIndex;
    const char* readNumber;
  };
  // Index 0 stores a percent, such as "12.5%" from " 12.5 ". Index 1 stores a fixed amount with
  // two decimals, such as 3.5 becoming "￥3.50". An empty number, no choice or a non-number stores
  // "", which reads back as index -1.
  const Row rows[] = {
      {"percent", 0, "10", "10%", 0, "10"},   {"percent with spaces", 0, " 12.5 ", "12.5%", 0, "12.5"},
      {"fixed", 1, "5", "￥5.00", 1, "5.00"}, {"fixed cents", 1, "3.5", "￥3.50", 1, "3.50"},
      {"fixed empty", 1, "", "", -1, ""},     {"nothing chosen", -1, "8", "", -1, ""},
      {"not a number", 0, "abc", "", -1, ""},
  };
  for (const Row& r : rows) {
    const QString stored = bo::CommissionText({r.index, r.number});
    EXPECT_EQ(stored, QString::fromUtf8(r.stored)) << r.name;
    const bo::CommissionControls back = bo::CommissionFromText(stored);
    EXPECT_EQ(back.index, r.readIndex) << r.name;
    EXPECT_EQ(back.number, QString::fromUtf8(r.readNumber)) << r.name;
  }
  EXPECT_FALSE(bo::CommissionNumberOk("1.2.3"));
  // A blank number is accepted but "1.2.3" is not.
  EXPECT_TRUE(bo::CommissionNumberOk(" "));
}

TEST(AmountBoxTest, ReadsAmountsAndRefusesBadTexts) {
  EXPECT_EQ(bo::ReadAmountBox(""), Money());
  // "12.5" is 125000 units, so one yuan is 10000 units. ￥ and thousands commas are accepted, and
  // an empty box reads as zero.
  EXPECT_EQ(bo::ReadAmountBox("12.5"), Money::FromUnits(125000));
  EXPECT_EQ(bo::ReadAmountBox("￥1,200.00"), Money::FromYuan(1200));
  EXPECT_EQ(bo::ReadAmountBox("1.2.3"), std::nullopt);
  EXPECT_EQ(bo::ReadAmountBox("abc"), std::nullopt);
  EXPECT_EQ(bo::ReadNumberBox("2.5"), 2.5);
  EXPECT_EQ(bo::ReadNumberBox("2..5"), std::nullopt);
}

TEST_F(CatalogTest, DeleteHidesSoldRowsAndRemovesUnsoldOnesWithTheirPrices) {
  const int64_t sold = AddGoods(c(), {.barcode = "1", .name = "卖过"});
  const int64_t unsold = AddGoods(c(), {.barcode = "2", .name = "没卖"});
  AddOrder(c(), {.orderId = "60301090000", .date = "2026-03-01 09:00:00", .lines = {{sold, "1", 1, 5}}});
  c().exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (?, 1, 1, '09:00', "
      "'10:00')",
      unsold);
  c().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, 0, 1)", unsold);
  // The sold goods appears in an order line, so it is hidden with -1. The unsold one is deleted
  // together with its goods_price and tejia rows.
  const bo::DeleteResult r = bo::DeleteCatalogRows(c(), {unsold, sold});
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(r.hidden, 1);
  EXPECT_EQ(count("SELECT hide FROM goods WHERE barcode = '1'"), -1);
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode = '2'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM goods_price"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM tejia"), 0);
}

TEST_F(CatalogTest, DeleteRefusesTheWholeSelectionWithABuiltInRow) {
  const int64_t cut = AddGoods(c(), {.barcode = "S9", .name = "剪发", .gType = 2});
  const int64_t renamed = AddGoods(c(), {.barcode = "S8", .name = "办卡", .gType = 2});
  struct Row {
    const char* name;
    std::vector<int64_t> ids;
  };
  // A built-in row is recognised by id -2 or by the name 办卡. Either one makes the whole selection
  // refused, so 剪发 also stays.
  for (const Row& r : {Row{"by id", {cut, -2}}, Row{"by name", {cut, renamed}}}) {
    const bo::DeleteResult d = bo::DeleteCatalogRows(c(), r.ids);
    EXPECT_FALSE(d.ok) << r.name;
    EXPECT_EQ(d.message, QStringLiteral("系统自带服务不能删除!")) << r.name;
    EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode = 'S9'"), 1) << r.name;
  }
  // Goods -3 is still refused after it is renamed, so its id alone is enough.
  c().exec("UPDATE goods SET name = '改名' WHERE goods_id = -3");
  EXPECT_FALSE(bo::DeleteCatalogRows(c(), {-3}).ok) << "by code";
}

TEST_F(CatalogTest, DeleteRefusesTheWholeSelectionWithAGiftOfAScheme) {
  const int64_t gift = AddGoods(c(), {.barcode = "G1", .name = "洗发水"});
  const int64_t plain = AddGoods(c(), {.barcode = "G2", .name = "毛巾"});
  const int64_t service = AddGoods(c(), {.barcode = "S1", .name = "洗头", .gType = 2});
  c().exec("INSERT INTO card_batch (mbatch, type_id) VALUES ('开业送', 0)");
  c().exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('开业送', ?, 2), ('开业送', ?, 1)", gift,
           service);
  struct Row {
    const char* name;
    std::vector<int64_t> ids;
  };
  // A goods or service that a scheme gives blocks the whole selection, even alongside a plain
  // item. The message names the scheme, and all three rows stay unhidden.
  for (const Row& r : {Row{"the gift alone", {gift}}, Row{"with a plain item", {plain, gift}},
                       Row{"a service given", {service}}}) {
    const bo::DeleteResult d = bo::DeleteCatalogRows(c(), r.ids);
    EXPECT_FALSE(d.ok) << r.name;
    EXPECT_EQ(d.message, QStringLiteral("该商品是赠送方案“开业送”的赠品，请先修改赠送方案")) << r.name;
    EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode IN ('G1', 'G2', 'S1') AND hide = 0"), 3)
        << r.name;
  }
  // Once no scheme gives it, it goes as any other.
  c().exec("DELETE FROM card_gift WHERE goods_id = ?", gift);
  const bo::DeleteResult d = bo::DeleteCatalogRows(c(), {plain, gift});
  ASSERT_TRUE(d.ok) << d.message.toStdString();
  EXPECT_EQ(d.deleted, 2);
}

TEST_F(CatalogTest, PointsRatesTakeAnyNumberFromZeroUpAndRefuseLettersAndNegatives) {
  struct Row {
    const char* text;
    std::optional<double> any;
    std::optional<double> whole;
  } rows[] = {
      {"", 0.0, 0.0},
      {"0", 0.0, 0.0},
      {"2.5", 2.5, std::nullopt},
      {"150", 150.0, 150.0},
      {"abc", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"-0.5", std::nullopt, std::nullopt},
      {"1000000000000", 1e12, 1e12},
      {"1000000000001", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(bo::ReadPointsRateBox(r.text), r.any) << r.text;
    EXPECT_EQ(bo::ReadPointsRateBox(r.text, true), r.whole) << r.text;
  }
}

TEST_F(CatalogTest, ABadPointsRateSavesNothingAndNamesItsBox) {
  const int64_t id = AddGoods(c(), {.barcode = "1", .name = "甲", .price = 6});
  for (const char* rate : {"abc", "-2"}) {
    bo::GoodsEdit e{.goodsId = id, .rateText = rate, .name = "乙", .priceText = "9"};
    const bo::SaveResult r = bo::SaveGoodsEdit(c(), e, QDate(2026, 3, 1));
    EXPECT_FALSE(r.ok) << rate;
    EXPECT_EQ(r.message, QStringLiteral("积分比例须为不小于0的数字，请返回修改")) << rate;
    // The result names rateEdit, and the row keeps its old name and price (stored as real, hence
    // "6.0").
    EXPECT_EQ(r.field, QStringLiteral("rateEdit")) << rate;
    EXPECT_EQ(c().scalarText("SELECT name || ',' || price FROM goods WHERE goods_id = " + std::to_string(id)),
              "甲,6.0")
        << rate;
  }
  // A bad default rate for a class is refused before any row is added.
  const bo::SaveResult cls = bo::SaveClass(c(), {0, "饮料", "abc", 0});
  EXPECT_FALSE(cls.ok);
  EXPECT_EQ(cls.message, QStringLiteral("默认积分比例须为不小于0的数字，请返回修改"));
  EXPECT_EQ(count("SELECT count(*) FROM g_class"), 0);
  // No cap at 100: a rate is yuan per point.
  ASSERT_TRUE(bo::SaveClass(c(), {0, "饮料", "150", 0}).ok);
  EXPECT_EQ(c().scalarText("SELECT add_rate FROM g_class"), "150");
}

TEST_F(CatalogTest, DeleteThatFailsHalfWayChangesNothing) {
  const int64_t a = AddGoods(c(), {.barcode = "1", .name = "甲"});
  const int64_t b = AddGoods(c(), {.barcode = "2", .name = "乙"});
  // The trigger aborts only the delete of 乙. The thrown DbError leaves 甲 in place too, so the
  // delete runs as one unit.
  c().execScript(
      "CREATE TRIGGER no_b BEFORE DELETE ON goods WHEN old.barcode = '2' BEGIN "
      "SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW((void)bo::DeleteCatalogRows(c(), {a, b}), db::DbError);
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE g_type = 1"), 2);
}

TEST_F(CatalogTest, IdsAreNeverReused) {
  const int64_t a = AddGoods(c(), {.barcode = "1", .name = "甲"});
  ASSERT_TRUE(bo::DeleteCatalogRows(c(), {a}).ok);
  const int64_t b = AddGoods(c(), {.barcode = "2", .name = "乙"});
  // The new id is above the deleted one, so ids are not reused after a delete.
  EXPECT_GT(b, a);
}

TEST_F(CatalogTest, StockClearZeroesHiddenGoodsAndLeavesServices) {
  AddGoods(c(), {.barcode = "1", .name = "甲", .amount = 5});
  AddGoods(c(), {.barcode = "2", .name = "乙", .amount = 7, .hide = -1});
  AddGoods(c(), {.barcode = "3", .name = "服务", .amount = 999999, .gType = 2});
  // Every goods of g_type 1 is set to zero, hidden ones included, and the service's 999999 is left
  // as it is.
  bo::ClearAllStock(c());
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE g_type = 1 AND amount <> 0"), 0);
  EXPECT_EQ(c().scalarText("SELECT amount FROM goods WHERE barcode = '3'"), "999999");
}

TEST_F(CatalogTest, GoodsEditWritesTheRowAndKeepsAnUnshownCost) {
  const int64_t id = AddGoods(c(), {.barcode = "1", .name = "甲", .costprice = 4});
  // costText is empty, so the stored cost 4 stays. Commission {1, "5"} stores "￥5.00", ifdis true
  // stores -1, and the save date becomes in_date.
  bo::GoodsEdit e{.goodsId = id,
                  .className = "饮料",
                  .rateText = "2.5",
                  .name = "乙",
                  .goodsNo = "N1",
                  .priceText = "6",
                  .price2Text = "5.5",
                  .amountText = "9",
                  .soldText = "",
                  .guige = "1L",
                  .remark = "r",
                  .costText = std::nullopt,
                  .commission = {1, "5"},
                  .ifdis = true};
  ASSERT_TRUE(bo::SaveGoodsEdit(c(), e, QDate(2026, 3, 1)).ok);
  EXPECT_EQ(c().scalarText(
                "SELECT name || '|' || costprice || '|' || addup_rate || '|' || ticheng || '|' || ifdis || "
                "'|' || amount || '|' || in_date FROM goods WHERE goods_id = ?",
                id),
            "乙|4.0|2.5|￥5.00|-1|9.0|2026-03-01");
  struct Row {
    const char* cost;
    const char* stored;
  };
  // An empty cost and "0" both read back as empty text, while 12.5 is stored as given.
  for (const Row& r : {Row{"", ""}, Row{"0", ""}, Row{"12.5", "12.5"}}) {
    e.costText = QString::fromUtf8(r.cost);
    ASSERT_TRUE(bo::SaveGoodsEdit(c(), e, QDate(2026, 3, 1)).ok);
    EXPECT_EQ(c().scalarText("SELECT costprice FROM goods WHERE goods_id = ?", id), r.stored) << r.cost;
  }
}

TEST_F(CatalogTest, GoodsEditRefusesABadAmountNamingItsBox) {
  const int64_t id = AddGoods(c(), {.barcode = "1", .name = "甲", .price = 3});
  bo::GoodsEdit e{.goodsId = id, .name = "乙", .priceText = "1.2.3"};
  const bo::SaveResult r = bo::SaveGoodsEdit(c(), e, QDate(2026, 3, 1));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("零售价输入不正确，请返回修改"));
  // The bad price names priceEdit, and the row keeps 甲 and 3.
  EXPECT_EQ(r.field, QStringLiteral("priceEdit"));
  EXPECT_EQ(c().scalarText("SELECT name || price FROM goods WHERE goods_id = ?", id), "甲3.0");
}

TEST_F(CatalogTest, ServiceSavesInsertUpdateAndRefuseTakenCodes) {
  AddGoods(c(), {.barcode = "690", .name = "水"});
  bo::ServiceEdit e{.barcode = "S1",
                    .className = "美发",
                    .rateText = "10",
                    .name = "剪发",
                    .priceText = "30",
                    .price2Text = "25",
                    .commission = {0, "10"}};
  const bo::SaveResult first = bo::SaveService(c(), e, QDate(2026, 3, 1));
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.message, QStringLiteral("名称为\"剪发\"的服务项目已保存。"));
  // A new service gets g_type 2, amount 999999, a "10%" commission and no cost price.
  EXPECT_EQ(
      c().scalarText("SELECT g_type || '|' || amount || '|' || ticheng || '|' || ifnull(costprice, 'null') "
                     "FROM goods WHERE goods_id = ?",
                     first.id),
      "2|999999.0|10%|null");
  struct Row {
    const char* name;
    const char* code;
    const char* svcName;
    const char* message;
  };
  // Refusals are checked against built-in codes, built-in names, goods codes and other services'
  // codes, each with its own message.
  const Row rows[] = {
      {"reserved code", "bk", "新服务", "系统自带服务已占用,不能新增!"},
      {"reserved name", "S2", "充值", "系统自带服务已占用,不能新增!"},
      {"goods code", "690", "新服务", "此编号与商品编号重复。"},
      {"other service", "S1", "新服务", "此编号已存在，请换一个编号"},
  };
  for (const Row& r : rows) {
    bo::ServiceEdit bad = e;
    bad.barcode = r.code;
    bad.name = r.svcName;
    const bo::SaveResult s = bo::SaveService(c(), bad, QDate(2026, 3, 1));
    EXPECT_FALSE(s.ok) << r.name;
    EXPECT_EQ(s.message, QString::fromUtf8(r.message)) << r.name;
  }
  // The loaded service is updated, never doubled.
  e.goodsId = first.id;
  e.priceText = "35";
  ASSERT_TRUE(bo::SaveService(c(), e, QDate(2026, 3, 2)).ok);
  EXPECT_EQ(count("SELECT count(*) FROM goods WHERE barcode = 'S1'"), 1);
  EXPECT_EQ(c().scalarText("SELECT price FROM goods WHERE barcode = 'S1'"), "35");
}

TEST_F(CatalogTest, BuiltInServiceKeepsItsCodeAndNameAndStaysHidden) {
  bo::ServiceEdit e{.goodsId = -2, .barcode = "XX", .name = "别的", .priceText = "10"};
  ASSERT_TRUE(bo::SaveService(c(), e, QDate(2026, 3, 1)).ok);
  // Built-in -2 keeps bk and 办卡 and stays hidden at -1; only its price changes, to 10.
  EXPECT_EQ(c().scalarText("SELECT barcode || name || hide || price FROM goods WHERE goods_id = -2"),
            "bk办卡-110.0");
}

TEST_F(CatalogTest, ServiceCodeCheckAnswers) {
  const int64_t svc = AddGoods(c(), {.barcode = "S1", .name = "剪发", .gType = 2});
  AddGoods(c(), {.barcode = "690", .name = "水"});
  using CK = bo::ServiceCodeCheck::Kind;
  EXPECT_EQ(bo::CheckServiceCode(c(), "cz", 0).kind, CK::Reserved);
  EXPECT_EQ(bo::CheckServiceCode(c(), "S1", 0).kind, CK::ExistingService);
  // A service's own code is free when its own id is passed. In the same way, bk is free for -2.
  EXPECT_EQ(bo::CheckServiceCode(c(), "S1", svc).kind, CK::Free);
  EXPECT_EQ(bo::CheckServiceCode(c(), "690", 0).kind, CK::Goods);
  EXPECT_EQ(bo::CheckServiceCode(c(), "NEW", 0).kind, CK::Free);
  EXPECT_EQ(bo::CheckServiceCode(c(), "bk", -2).kind, CK::Free);
}

TEST_F(CatalogTest, ClassSavesCheckNamesOfNewClassesOnly) {
  addClass("饮料", 0);
  addClass("零食", 0);
  const bo::SaveResult dup = bo::SaveClass(c(), {0, "饮料", "5", 0});
  EXPECT_EQ(dup.message, QStringLiteral("类别已存在!"));
  const bo::SaveResult added = bo::SaveClass(c(), {0, "美发", "8", 1});
  ASSERT_TRUE(added.ok);
  EXPECT_EQ(added.message, QStringLiteral("已保存类别：美发"));
  const std::optional<bo::ClassRecord> snack = bo::FindClass(c(), "零食");
  ASSERT_TRUE(snack);
  // Only a new class (id 0) is checked for a clashing name, so renaming 零食 to 饮料 is allowed and
  // leaves two 饮料 rows.
  EXPECT_TRUE(bo::SaveClass(c(), {snack->classId, "饮料", "3", 0}).ok);
  EXPECT_EQ(count("SELECT count(*) FROM g_class WHERE class_name = '饮料'"), 2);
  AddGoods(c(), {.barcode = "1", .name = "水", .className = "饮料"});
  // Both 饮料 rows are deleted, but the goods keeps its class_name.
  EXPECT_EQ(bo::DeleteClass(c(), "饮料"), 2);
  EXPECT_EQ(c().scalarText("SELECT class_name FROM goods WHERE barcode = '1'"), "饮料");
}

TEST_F(CatalogTest, ClassAndLowStockListsUseTheGoodsIndexes) {
  const ui::RowSource sources[] = {bo::GoodsListSource({K::GoodsClass, "饮料"}),
                                   bo::GoodsListSource({K::AllGoods, {}}, 3.0)};
  const char* indexes[] = {"goods_class_name_ix", "goods_amount_ix"};
  for (int i = 0; i < 2; ++i) {
    // Runs EXPLAIN QUERY PLAN on the same where, order and parameters that each source gives the
    // model. Parameters are bound from 1, and column 3 of each plan row is the step's detail text
    // searched for the index name.
    db::Statement st =
        c().prepare("EXPLAIN QUERY PLAN SELECT rowid, * FROM goods WHERE " + sources[i].where.toStdString() +
                    " ORDER BY " + sources[i].orderBy.toStdString());
    for (size_t p = 0; p < sources[i].params.size(); ++p)
      st.bind(static_cast<int>(p + 1), sources[i].params[p]);
    std::string plan;
    while (st.step()) plan += st.text(3) + "\n";
    EXPECT_NE(plan.find(indexes[i]), std::string::npos) << plan;
  }
}

}  // namespace
}  // namespace shop::test
