/*
 * Checks how the till reads its shop settings from the shop_info, setting, services and discount
 * tables, and what it does with them. Covers the defaults used when values are empty, the repair
 * of a bad add_rate, how terminal options turn into sale flags, and how the settings are copied
 * into the shared till state. Each database test starts from its own fresh TillHarness.
 */
#include <gtest/gtest.h>

#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/tdm.h"
#include "cashier/shared/terminal_settings.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::TillHarness;

// With the shop row left untouched, the names take the built-in defaults and the shop id stays
// empty. The window title adds the given ID in brackets.
TEST(ShopSettingsLoader, EmptyShopRowGivesTheDefaults) {
  TillHarness h;
  const ShopSettings s = LoadShopSettings(h.conn());
  EXPECT_EQ(s.shopname, "店铺会员管理系统");
  EXPECT_EQ(s.printTitle, "店铺会员管理系统");
  EXPECT_EQ(s.welcomeText, "欢迎惠顾");
  EXPECT_EQ(s.sid, "");
  EXPECT_EQ(TillWindowTitle(s, "abc"), "店铺会员管理系统 [ID:abc]");
}

TEST(ShopSettingsLoader, ReadsShopRowSettingRowServicesAndLevels) {
  TillHarness h;
  auto& c = h.conn();
  // print_title is set empty on purpose, to show that the print title then falls back to the shop
  // name.
  c.exec("UPDATE shop_info SET shopid='S1', shop_name='好运理发', print_title='', welcome_str='谢谢'");
  c.exec(
      "UPDATE setting SET needpsw=-1, viewpsw='x', backup_every=2, newsms=-1, mindis=70, manjian=-1, man=100,"
      " jian=10, alldiscount=-1, allzhekou=90");
  // Only -1 marks a service as on: isuse 0 and isuse 1 both read as false.
  c.exec(
      "INSERT INTO services (sername, isuse) VALUES ('微信支付', -1), ('云备份', -1), ('支付宝支付', 0), "
      "('微信会员', 1)");
  // The discount table is cleared first, so the two inserted rows are the only levels loaded; the
  // second one read is the 500-point level.
  c.exec("DELETE FROM discount");
  c.exec("INSERT INTO discount (jifen, discount_rate) VALUES (100, 95), (500, 90)");

  const ShopSettings s = LoadShopSettings(c);
  EXPECT_EQ(s.shopname, "好运理发");
  EXPECT_EQ(s.printTitle, "好运理发");  // empty title: the shop name
  EXPECT_EQ(s.welcomeText, "谢谢");
  EXPECT_EQ(s.sid, "S1");
  EXPECT_TRUE(s.needpsw);
  EXPECT_EQ(s.viewpsw, "x");
  EXPECT_EQ(s.backupEvery, 2);
  EXPECT_TRUE(s.newsms);
  EXPECT_EQ(s.sale.minDiscount, 70);
  EXPECT_TRUE(s.sale.thresholdOn);
  EXPECT_EQ(s.sale.thresholdAmount, Money::FromDouble(100));
  EXPECT_TRUE(s.sale.allDiscountOn);
  EXPECT_DOUBLE_EQ(s.sale.allDiscountRate, 90);
  EXPECT_TRUE(s.services.wxPay);
  EXPECT_TRUE(s.services.cloudBackup);
  EXPECT_FALSE(s.services.aliPay);
  EXPECT_FALSE(s.services.wxMember);
  ASSERT_EQ(s.discountLevels.size(), 2u);
  EXPECT_EQ(s.discountLevels[1].rate, 90);
  EXPECT_DOUBLE_EQ(s.discountLevels[1].points, 500);
}

// An add_rate of zero, NULL or text is rewritten to 1, and the repair reports true. The values 1
// and 5 are left alone, and the repair reports false.
TEST(ShopSettingsLoader, AddRateRepair) {
  struct Case {
    const char* name;
    const char* stored;  // SQL literal
    bool repaired;
    const char* after;
  };
  const Case cases[] = {
      {"zero", "0", true, "1"}, {"null", "NULL", true, "1"}, {"not a number", "'x'", true, "1"},
      {"one", "1", false, "1"}, {"five", "5", false, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillHarness h;
    h.conn().exec(std::string("UPDATE setting SET add_rate=") + c.stored);
    EXPECT_EQ(RepairAddRate(h.conn()), c.repaired);
    EXPECT_EQ(h.conn().scalarText("SELECT add_rate FROM setting"), c.after);
  }
}

// Quzheng rounding sets only its own flag. Turning yinlian off closes the bank card box, and mohu
// turns on fuzzy search.
TEST(ShopSettingsLoader, TerminalOptionsReachTheSaleSettings) {
  TerminalSettings t;
  t.rounding = Rounding::Quzheng;
  t.yinlian = false;
  t.mohu = true;
  TillSettings s;
  ApplyTerminalSettings(s, t);
  EXPECT_TRUE(s.quzheng);
  EXPECT_FALSE(s.s4r5);
  EXPECT_FALSE(s.round1);
  EXPECT_FALSE(s.bankCardBoxOn);
  EXPECT_TRUE(s.fuzzySearch);
}

// The currency symbol is set in the till state even though these settings give no value for it.
TEST(ShopSettingsLoader, TheTillsOtherWindowsFindTheSettingsInItsState) {
  ShopSettings s;
  s.sid = "S1";
  s.printTitle = "好运理发";
  s.welcomeText = "谢谢";
  s.sale.minDiscount = 70;
  s.sale.discountPolicyOn = true;
  s.sale.allDiscountOn = true;
  s.sale.allDiscountRate = 90;
  s.sale.discountOnDiscount = true;
  TillState st;
  ShareWithTillState(st, s);
  EXPECT_EQ(st.ShopID, "S1");
  EXPECT_EQ(st.PrintTitle, "好运理发");
  EXPECT_EQ(st.WelcomeText, "谢谢");
  EXPECT_EQ(st.MinDiscount, 70);
  EXPECT_TRUE(st.DiscountPolicyOn);
  EXPECT_TRUE(st.AllDiscountOn);
  EXPECT_EQ(st.AllDiscountRate, 90);
  EXPECT_TRUE(st.DiscountOnDiscount);
  EXPECT_EQ(st.CurrencySymbol, "￥");
}
