// Gift schemes: the goods a scheme may give, the save with its checks, and a
// delete that a card issued meanwhile still stops.
#include "common/services/card_classes/gift_schemes.h"

#include <gtest/gtest.h>

#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {
namespace {

using bo::GiftLine;
using bo::NewScheme;

// Fixture with one class, two goods and one goods with -1 as its last argument, listed by
// SchemeNameTaken-independent helpers. scheme() builds a NewScheme for that class, ending
// 2027-01-31 with remark 开业.
class GiftSchemeTest : public CardServiceTest {
 protected:
  void SetUp() override {
    gold = addClass("金卡");
    water = addGoods("690001", "矿泉水");
    cut = addGoods("S001", "洗剪吹");
    hidden = addGoods("690009", "旧货", -1);
  }
  NewScheme scheme(const char* name, std::vector<GiftLine> gifts) {
    return {QString::fromUtf8(name), gold, QDate(2027, 1, 31), QStringLiteral("开业"), std::move(gifts)};
  }
  // A gift with only a goods id and an amount; the two middle fields stay empty.
  GiftLine line(int64_t id, int64_t amount) { return {id, {}, {}, amount}; }
  std::string schemes() {
    return rows("SELECT type_id, mbatch, createdate, remark, enddate FROM card_batch ORDER BY id");
  }
  std::string gifts() { return rows("SELECT mbatch, goods_id, amount FROM card_gift ORDER BY id"); }
  // kToday is passed to every save and becomes the scheme's createdate, 2026-12-16.
  const QDate kToday{2026, 12, 16};

  int64_t gold = 0, water = 0, cut = 0, hidden = 0;
};

TEST_F(GiftSchemeTest, SavesTheSchemeAndEveryGiftUnderItsName) {
  const bo::SaveResult r = bo::SaveScheme(c(), scheme(" 开业礼 ", {line(water, 2), line(cut, 1)}), kToday);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(schemes(), std::to_string(gold) + ",开业礼,2026-12-16,开业,2027-01-31;");
  EXPECT_EQ(gifts(), "开业礼," + std::to_string(water) + ",2;开业礼," + std::to_string(cut) + ",1;");
  // count() reads the single id back as a number, so it must equal the id the save returned.
  EXPECT_EQ(r.id, count("SELECT id FROM card_batch"));
}

TEST_F(GiftSchemeTest, WithoutAClassTheSchemeHasClassZero) {
  NewScheme s = scheme("无类别", {line(water, 1)});
  s.typeId = 0;
  ASSERT_TRUE(bo::SaveScheme(c(), s, kToday).ok);
  // A scheme saved with typeId 0 stores the number 0, not an empty value.
  EXPECT_EQ(count("SELECT type_id FROM card_batch"), 0);
}

struct BadScheme {
  const char* name;
  const char* schemeName;
  int gifts;  // 0 none, 1 water 1, 2 water twice, 3 quantity 0, 4 built-in, 5 a class that is gone
  const char* message;
};

class GiftSchemeRefusedTest : public GiftSchemeTest, public ::testing::WithParamInterface<BadScheme> {};

TEST_P(GiftSchemeRefusedTest, IsRefusedAndNothingIsWritten) {
  const BadScheme& p = GetParam();
  // A scheme named 已有 is saved first, so the name_taken case has a name to clash with and `before`
  // is not empty.
  ASSERT_TRUE(bo::SaveScheme(c(), scheme("已有", {line(cut, 1)}), kToday).ok);
  const std::string before = schemes() + gifts();
  NewScheme s = scheme(p.schemeName, {});
  // Cases 1 and 5 carry one valid gift, so only the name or the class can cause the refusal.
  if (p.gifts == 1 || p.gifts == 5) s.gifts = {line(water, 1)};
  // The repeated goods has another gift between its two lines and a different amount, and it is
  // still caught.
  if (p.gifts == 2) s.gifts = {line(water, 1), line(cut, 1), line(water, 3)};
  if (p.gifts == 3) s.gifts = {line(water, 0)};
  // An id of -2 is refused with the message that the chosen gift no longer exists.
  if (p.gifts == 4) s.gifts = {line(-2, 1)};
  // No class has id 999.
  if (p.gifts == 5) s.typeId = 999;
  const bo::SaveResult r = bo::SaveScheme(c(), s, kToday);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(p.message));
  // The schemes and gifts texts are unchanged, so a refused save writes neither the scheme nor any
  // of its gifts.
  EXPECT_EQ(schemes() + gifts(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GiftSchemeRefusedTest,
    ::testing::Values(BadScheme{"empty_name", "  ", 1, "请输入方案名称!"},
                      BadScheme{"eleven_characters", "一二三四五六七八九十一", 1, "方案名称不能超过10个字!"},
                      BadScheme{"no_gifts", "新方案", 0, "请增加赠品!"},
                      BadScheme{"same_goods_twice", "新方案", 2, "商品或者服务重复!"},
                      BadScheme{"quantity_zero", "新方案", 3, "赠送数量须为大于0的整数!"},
                      BadScheme{"built_in_row", "新方案", 4, "所选赠品已不存在，请重新增加!"},
                      BadScheme{"class_gone", "新方案", 5, "所选卡类别已不存在，请重新选择!"},
                      BadScheme{"name_taken", " 已有", 1, "批次号重复!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiftSchemeTest, TenCharactersAreEnough) {
  // Ten characters is the limit and is itself allowed. The saved name is then reported as taken.
  ASSERT_TRUE(bo::SaveScheme(c(), scheme("一二三四五六七八九十", {line(water, 1)}), kToday).ok);
  EXPECT_TRUE(bo::SchemeNameTaken(c(), QStringLiteral("一二三四五六七八九十")));
}

struct GoodsBoxCase {
  const char* name;
  const char* text;
  const char* found;  // barcode found, "" none
};

class GiftGoodsBoxTest : public GiftSchemeTest, public ::testing::WithParamInterface<GoodsBoxCase> {};

TEST_P(GiftGoodsBoxTest, FindsByBarcodeThenName) {
  // This row's barcode equals the other goods' name, so the barcode_before_name case proves that a
  // barcode match is tried before a name match.
  addGoods("洗剪吹", "另一件");  // a barcode that is another row's name wins
  const auto g = bo::FindGiftGoods(c(), QString::fromUtf8(GetParam().text));
  EXPECT_EQ(g ? g->barcode.toStdString() : std::string(), GetParam().found);
}

// Hidden goods can still be chosen as gifts, while the texts bk and 充值 never find anything.
INSTANTIATE_TEST_SUITE_P(Cases, GiftGoodsBoxTest,
                         ::testing::Values(GoodsBoxCase{"barcode", " 690001 ", "690001"},
                                           GoodsBoxCase{"name", "矿泉水", "690001"},
                                           GoodsBoxCase{"barcode_before_name", "洗剪吹", "洗剪吹"},
                                           GoodsBoxCase{"hidden_found", "旧货", "690009"},
                                           GoodsBoxCase{"card_fee_never", "bk", ""},
                                           GoodsBoxCase{"recharge_never", "充值", ""},
                                           GoodsBoxCase{"nothing", "无此商品", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuantityCase {
  const char* text;
  int64_t expected;  // 0: none
};

TEST(GiftQuantityTest, OnlyWholeNumbersAboveZero) {
  // Text is trimmed, so " 12 " gives 12. An expected 0 covers both an empty result and 0, because
  // value_or maps an empty result to 0.
  for (const QuantityCase& q : {QuantityCase{"3", 3}, QuantityCase{" 12 ", 12}, QuantityCase{"0", 0},
                                QuantityCase{"", 0}, QuantityCase{"1.5", 0}, QuantityCase{"-2", 0}})
    EXPECT_EQ(bo::GiftQuantity(QString::fromUtf8(q.text)).value_or(0), q.expected) << q.text;
}

// Saves a two-gift scheme and adds one member card that points to it by its name in mbatch.
class GiftSchemeDeleteTest : public GiftSchemeTest {
 protected:
  void SetUp() override {
    GiftSchemeTest::SetUp();
    const bo::SaveResult r = bo::SaveScheme(c(), scheme("开业礼", {line(water, 2), line(cut, 1)}), kToday);
    ASSERT_TRUE(r.ok);
    id = r.id;
    c().exec("INSERT INTO member (card_id, mbatch) VALUES ('8001', '开业礼')");
  }
  int64_t id = 0;
};

TEST_F(GiftSchemeDeleteTest, InUseIsRefusedAndFreedByACardEditItGoesWithItsGifts) {
  EXPECT_EQ(bo::SchemeUseCount(c(), QStringLiteral("开业礼")), 1);
  const bo::SaveResult refused = bo::DeleteScheme(c(), id);
  EXPECT_FALSE(refused.ok);
  // A refused delete also keeps both gift rows.
  EXPECT_EQ(refused.message, QString::fromUtf8(bo::kSchemeInUse));
  EXPECT_EQ(count("SELECT count(*) FROM card_gift"), 2);

  // Blanking the card's mbatch frees the scheme, and the delete then removes the scheme and its
  // gifts together.
  c().exec("UPDATE member SET mbatch = '' WHERE card_id = '8001'");
  ASSERT_TRUE(bo::DeleteScheme(c(), id).ok);
  EXPECT_EQ(count("SELECT count(*) FROM card_batch"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM card_gift"), 0);
}

TEST_F(GiftSchemeDeleteTest, ACardIssuedByTheTillAfterTheQuestionStopsTheDelete) {
  c().exec("DELETE FROM member");
  // The count is zero at the point where the window would ask the question; the card is added only
  // after that.
  ASSERT_EQ(bo::SchemeUseCount(c(), QStringLiteral("开业礼")), 0);  // the question would be asked now
  auto till = shop.openConnection();
  // A second connection plays the till, inserting a card after the check. DeleteScheme counts
  // again when it deletes, so it refuses.
  till->exec("INSERT INTO member (card_id, mbatch) VALUES ('8002', '开业礼')");
  const bo::SaveResult r = bo::DeleteScheme(c(), id);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(bo::kSchemeInUse));
  EXPECT_EQ(count("SELECT count(*) FROM card_gift"), 2);
}

}  // namespace
}  // namespace shop::test
