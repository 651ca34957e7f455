// The shop's single-row tables as the back office reads and writes them.
#include "common/services/settings/shop_settings.h"

#include <gtest/gtest.h>

#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

// Exercises the settings service's single-row readers and writers over a temporary shop database.
// Saves return what was stored, and reads go straight to the rows. Two tests also check that no
// transaction is left open afterwards. With the setting and shop_info rows deleted, saves must
// throw DbError instead of quietly writing nothing.
class ShopSettingsTest : public ::testing::Test {
 protected:
  TempShop shop;
};

TEST_F(ShopSettingsTest, BasicsAndTitleAreStoredAsTypedAndReturned) {
  // The apostrophe in the name must survive the round trip unchanged.
  const bo::ShopBasics stored = bo::SaveShopBasics(shop.conn(), QStringLiteral("O'Brien美发"), "13800000000");
  EXPECT_EQ(stored.name, QStringLiteral("O'Brien美发"));
  EXPECT_EQ(stored.tel, QStringLiteral("13800000000"));
  EXPECT_EQ(bo::ReadShopTel(shop.conn()), QStringLiteral("13800000000"));
  EXPECT_EQ(bo::SavePrintTitle(shop.conn(), QStringLiteral("欢迎光临")), QStringLiteral("欢迎光临"));
  EXPECT_EQ(shop.conn().scalarText("SELECT print_title FROM shop_info"), "欢迎光临");
  // No transaction may stay open after the saves return.
  EXPECT_FALSE(shop.conn().inTransaction());
}

TEST_F(ShopSettingsTest, NewSmsIsStoredAndReadBack) {
  // A fresh shop reads as off; saving -1 turns it on and 0 turns it off again, and each save
  // returns the value stored.
  EXPECT_FALSE(bo::ReadNewSmsSet(shop.conn()));
  EXPECT_EQ(bo::SaveNewSms(shop.conn(), -1), -1);
  EXPECT_TRUE(bo::ReadNewSmsSet(shop.conn()));
  EXPECT_EQ(bo::SaveNewSms(shop.conn(), 0), 0);
  EXPECT_FALSE(bo::ReadNewSmsSet(shop.conn()));
}

TEST_F(ShopSettingsTest, SmsAccountIsEmptyUntilOneIsStored) {
  // Until an account is written the user reads as empty.
  EXPECT_TRUE(bo::ReadSmsAccount(shop.conn()).user.isEmpty());
  shop.conn().exec("UPDATE dx SET user = 'u1', pass = 'p1'");
  const bo::SmsAccount a = bo::ReadSmsAccount(shop.conn());
  EXPECT_EQ(a.user, QStringLiteral("u1"));
  EXPECT_EQ(a.pass, QStringLiteral("p1"));
}

TEST_F(ShopSettingsTest, AFileWithoutItsSettingRowIsAnErrorNotASilentSave) {
  shop.conn().exec("DELETE FROM setting");
  shop.conn().exec("DELETE FROM shop_info");
  EXPECT_THROW(bo::SaveNewSms(shop.conn(), -1), db::DbError);
  EXPECT_THROW(bo::SaveShopBasics(shop.conn(), QStringLiteral("店"), ""), db::DbError);
  // After the throw no transaction may be left open.
  EXPECT_FALSE(shop.conn().inTransaction());
}

}  // namespace
}  // namespace shop::test
