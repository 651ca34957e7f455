// Fetching and storing the shop's id.
#include "common/services/shared/shop_id.h"

#include <gtest/gtest.h>

#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

// One reply from the id service, with the expected stored flag and the shopid and setupdate values
// read back afterwards; refused replies expect both to stay empty.
struct ShopIdCase {
  const char* name;
  const char* reply;
  bool stored;
  const char* id;    // expected shop_info.shopid
  const char* date;  // expected setting.setupdate
};

class ShopIdTest : public BoTest, public ::testing::WithParamInterface<ShopIdCase> {};

TEST_P(ShopIdTest, StoresOnlyASoundAnswer) {
  const ShopIdCase& c = GetParam();
  // Clears setupdate, so a refused reply can be seen to leave it empty.
  shop.conn().exec("UPDATE setting SET setupdate = NULL");
  FakeWebApi fake;
  fake.setReply(bo::kShopIdPath, {c.reply});
  useFake(fake);
  // getShopID writes through its own connection, and the checks read through shop.conn().
  auto conn = shop.openConnection();
  const bo::ShopIdResult r = bo::getShopID(*conn);
  EXPECT_EQ(r.stored, c.stored);
  EXPECT_EQ(shop.conn().scalarText("SELECT shopid FROM shop_info"), c.id);
  EXPECT_EQ(shop.conn().scalarText("SELECT setupdate FROM setting"), c.date);
  ASSERT_EQ(fake.requestsTo(bo::kShopIdPath).size(), 1u);
  // The request body is the same fixed JSON for every case.
  EXPECT_EQ(fake.requestsTo(bo::kShopIdPath)[0].body, R"({"ver":"mem"})");
  if (c.stored) {
    EXPECT_EQ(r.shopId.toStdString(), c.id);
  }
}

// Accepted replies include success as text or as literal true, and a numeric id stored as its
// text. A from date with a one-digit month and day is written back zero-padded. Impossible dates,
// a missing from, ids failing IsValidShopId, non-JSON, a top-level array and an empty reply all
// store nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, ShopIdTest,
    ::testing::Values(
        ShopIdCase{"success_text", R"({"success":"true","id":"SH-1001_a","from":"2026-03-01"})", true,
                   "SH-1001_a", "2026-03-01"},
        ShopIdCase{"success_literal_true", R"({"success":true,"id":"A7","from":"2026-3-9"})", true, "A7",
                   "2026-03-09"},
        ShopIdCase{"numeric_id", R"({"success":"true","id":12345,"from":"2026-01-02"})", true, "12345",
                   "2026-01-02"},
        ShopIdCase{"success_false", R"({"success":"false","id":"A7","from":"2026-03-01"})", false, "", ""},
        ShopIdCase{"bad_from", R"({"success":"true","id":"A7","from":"2026-13-40"})", false, "", ""},
        ShopIdCase{"from_missing", R"({"success":"true","id":"A7"})", false, "", ""},
        ShopIdCase{"path_in_id", R"({"success":"true","id":"../x","from":"2026-03-01"})", false, "", ""},
        ShopIdCase{"id_with_space", R"({"success":"true","id":"A 7","from":"2026-03-01"})", false, "", ""},
        ShopIdCase{
            "id_too_long",
            R"({"success":"true","id":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","from":"2026-03-01"})",
            false, "", ""},
        ShopIdCase{"empty_id", R"({"success":"true","id":"","from":"2026-03-01"})", false, "", ""},
        ShopIdCase{"not_json", "success: true id=A7", false, "", ""},
        ShopIdCase{"json_array", R"([{"success":"true","id":"A7","from":"2026-03-01"}])", false, "", ""},
        ShopIdCase{"empty_reply", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the id rule by example: letters, digits, '-' and '_' are accepted, and 64 characters pass
// while 65 fail. Empty, slash, newline and Chinese characters are refused.
TEST(ShopIdRule, Characters) {
  EXPECT_TRUE(bo::IsValidShopId("abc-DEF_09"));
  EXPECT_TRUE(bo::IsValidShopId(QString(64, 'a')));
  EXPECT_FALSE(bo::IsValidShopId(QString(65, 'a')));
  EXPECT_FALSE(bo::IsValidShopId(""));
  EXPECT_FALSE(bo::IsValidShopId("a/b"));
  EXPECT_FALSE(bo::IsValidShopId("a\nb"));
  EXPECT_FALSE(bo::IsValidShopId(QStringLiteral("店铺1")));
}

// No fake is installed here; getShopID reports not stored and leaves shopid empty.
TEST_F(BoTest, UnreachableIdServiceStoresNothing) {
  auto conn = shop.openConnection();
  EXPECT_FALSE(bo::getShopID(*conn).stored);
  EXPECT_EQ(shop.conn().scalarText("SELECT shopid FROM shop_info"), "");
}

}  // namespace
}  // namespace shop::test
