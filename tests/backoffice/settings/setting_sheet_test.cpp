// "基本设置" and "高级设置": what is saved, what is refused and left alone.
#include "common/services/settings/setting_sheet.h"

#include <gtest/gtest.h>

#include "common/core/db/stored_password.h"
#include "common/core/text/password.h"
#include "common/core/text/textfile.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::AdvancedForm;
using bo::ShopInfoForm;

// Calls the save and read functions behind the basic and advanced settings forms directly, with no
// widgets. Each test writes through SaveShopInfoForm or SaveAdvancedForm, then checks the returned
// ok flag and message. It also checks the stored row, which is read back as one pipe-joined string
// so a single comparison covers every column. A refused or failed save must leave both the rows
// and the receipt extra-text file exactly as they were.
class SettingSheetTest : public BoTest {
 protected:
  std::string shopRow() {
    return shop.conn().scalarText(
        "SELECT shop_name || '|' || print_title || '|' || welcome_str || '|' || tel FROM shop_info");
  }
  // A null zeromsg is shown as the word null, because joining NULL with || would make the whole
  // string null.
  std::string settingRow() {
    return shop.conn().scalarText(
        "SELECT low_warning || '|' || add_rate || '|' || mindis || '|' || ifnull(zeromsg, 'null') || '|' || "
        "autorun || "
        "'|' || needpsw FROM setting");
  }
};

TEST_F(SettingSheetTest, ShopDetailsAndTheExtraTextAreSavedTogether) {
  const ShopInfoForm form{"小店", "欢迎光临小店", "谢谢惠顾", "13800000000", "第一行\n第二行"};
  const bo::SettingSave r = bo::SaveShopInfoForm(shop.conn(), shop.dir(), form);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.message, "保存成功，收银台需要下一次启动才能应用本次改动。");
  EXPECT_EQ(shopRow(), "小店|欢迎光临小店|谢谢惠顾|13800000000");
  // GBK with CRLF line ends, as the till reads it.
  EXPECT_EQ(shop.readFile(QString::fromUtf8(bo::kReceiptExtraFile)),
            QByteArray::fromStdString(Utf8ToGbk("第一行\r\n第二行")));
  const ShopInfoForm back = bo::ReadShopInfoForm(shop.conn(), shop.dir());
  EXPECT_EQ(back.shopName, "小店");
  EXPECT_EQ(back.extraText, "第一行\r\n第二行");
}

TEST_F(SettingSheetTest, AnEmptyShopNameWritesNeitherTheRowNorTheFile) {
  shop.writeFile(QString::fromUtf8(bo::kReceiptExtraFile), "old");
  const bo::SettingSave r = bo::SaveShopInfoForm(shop.conn(), shop.dir(), {"", "标题", "", "", "新的"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "店铺名称没有填写");
  // All four columns still empty shows the row was never written.
  EXPECT_EQ(shopRow(), "|||");
  EXPECT_EQ(shop.readFile(QString::fromUtf8(bo::kReceiptExtraFile)), "old");
}

TEST_F(SettingSheetTest, ABlankShopNameOrLettersInTheMobileWriteNothing) {
  shop.conn().exec("UPDATE shop_info SET shop_name = '旧店', tel = '13800000000'");
  shop.writeFile(QString::fromUtf8(bo::kReceiptExtraFile), "old");
  struct Row {
    const char* name;
    const char* shopName;
    const char* tel;
    const char* message;
  } rows[] = {
      {"blanks only", "   ", "", "店铺名称没有填写"},
      {"a full-width blank", "\u3000", "", "店铺名称没有填写"},
      {"letters in the mobile", "小店", "138abc", "店主手机只能填写数字"},
  };
  // ASCII blanks and the full-width U+3000 blank both count as an empty name, and letters in the
  // mobile are refused; in every case the stored name, mobile and file stay untouched.
  for (const Row& r : rows) {
    const bo::SettingSave s =
        bo::SaveShopInfoForm(shop.conn(), shop.dir(), {QString::fromUtf8(r.shopName), "", "", r.tel, "新的"});
    EXPECT_FALSE(s.ok) << r.name;
    EXPECT_EQ(s.message.toStdString(), r.message) << r.name;
    EXPECT_EQ(shop.conn().scalarText("SELECT shop_name || '|' || tel FROM shop_info"), "旧店|13800000000")
        << r.name;
    EXPECT_EQ(shop.readFile(QString::fromUtf8(bo::kReceiptExtraFile)), "old") << r.name;
  }
  // A name with blanks around it is stored without them.
  ASSERT_TRUE(bo::SaveShopInfoForm(shop.conn(), shop.dir(), {" 小店 ", "", "", "", ""}).ok);
  EXPECT_EQ(shop.conn().scalarText("SELECT shop_name FROM shop_info"), "小店");
}

TEST_F(SettingSheetTest, TextsAreCutToTheirBoxes) {
  // Every text is longer than its box: the three names come back cut to their maximums, and the
  // 16-digit phone comes back as its first 11 digits.
  const ShopInfoForm form{QString(40, u'店'), QString(20, u'题'), QString(40, u'欢'), "1380000000012345", ""};
  ASSERT_TRUE(bo::SaveShopInfoForm(shop.conn(), shop.dir(), form).ok);
  const ShopInfoForm back = bo::ReadShopInfoForm(shop.conn(), shop.dir());
  EXPECT_EQ(back.shopName.size(), bo::kShopNameMax);
  EXPECT_EQ(back.printTitle.size(), bo::kPrintTitleMax);
  EXPECT_EQ(back.welcome.size(), bo::kWelcomeMax);
  EXPECT_EQ(back.tel, "13800000000");
}

TEST_F(SettingSheetTest, AFailedRowWriteLeavesTheFileAsItWas) {
  shop.writeFile(QString::fromUtf8(bo::kReceiptExtraFile), "old");
  // A trigger that aborts every update of shop_info makes the row write fail, so the file must
  // show no trace of the failed save.
  shop.conn().execScript(
      "CREATE TRIGGER no_edit BEFORE UPDATE ON shop_info BEGIN SELECT RAISE(ABORT, 'no'); END");
  const bo::SettingSave r = bo::SaveShopInfoForm(shop.conn(), shop.dir(), {"小店", "", "", "", "new"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "保存失败");
  EXPECT_EQ(shop.readFile(QString::fromUtf8(bo::kReceiptExtraFile)), "old");
}

TEST_F(SettingSheetTest, AdvancedBoxesAreReadStrictlyAndABadOneSavesNothing) {
  // Every bad row is compared with this snapshot: a refused save writes no column at all, not even
  // the valid ones.
  const std::string before = settingRow();
  struct Row {
    const char* name;
    const char* low;
    const char* rate;
    int mindis;
    const char* want;
  } rows[] = {
      {"rate 0 would divide the points by zero", "3", "0", 90, "积分比例必须是大于0的数字"},
      {"rate not a number", "3", "abc", 90, "积分比例必须是大于0的数字"},
      {"rate below 0", "3", "-1", 90, "积分比例必须是大于0的数字"},
      {"low warning not whole", "2.5", "1", 90, "低库存提示数量必须是不小于0的整数"},
      {"low warning below 0", "-1", "1", 90, "低库存提示数量必须是不小于0的整数"},
      {"low warning empty", "", "1", 90, "低库存提示数量必须是不小于0的整数"},
      {"discount above 100", "3", "1", 101, "允许最低折扣必须在0到100之间"},
  };
  for (const auto& r : rows) {
    AdvancedForm f;
    f.lowWarning = r.low;
    f.addRate = r.rate;
    f.mindis = r.mindis;
    f.zeromsg = true;
    const bo::SettingSave s = bo::SaveAdvancedForm(shop.conn(), f);
    EXPECT_FALSE(s.ok) << r.name;
    EXPECT_EQ(s.message.toStdString(), r.want) << r.name;
    EXPECT_EQ(settingRow(), before) << r.name;
  }
}

// Flags are stored as -1 for true and 0 for false; the low warning " 5 " is stored as 5 and the
// rate 2.5 stays 2.5.
TEST_F(SettingSheetTest, AdvancedSaveStoresFlagsAsMinusOneAndZero) {
  AdvancedForm f;
  f.lowWarning = " 5 ";
  f.addRate = "2.5";
  f.mindis = 85;
  f.zeromsg = true;
  f.autorun = false;
  f.needpsw = true;
  const bo::SettingSave s = bo::SaveAdvancedForm(shop.conn(), f);
  ASSERT_TRUE(s.ok) << s.message.toStdString();
  EXPECT_EQ(s.message, "保存成功");
  EXPECT_EQ(settingRow(), "5|2.5|85|-1|0|-1");
  const AdvancedForm back = bo::ReadAdvancedForm(shop.conn());
  EXPECT_EQ(back.addRate, "2.5");
  EXPECT_TRUE(back.zeromsg);
  EXPECT_TRUE(back.needpsw);
}

TEST_F(SettingSheetTest, TheViewPasswordIsAHashTheTillAcceptsAndAnEmptyBoxKeepsIt) {
  AdvancedForm f = bo::ReadAdvancedForm(shop.conn());
  f.lowWarning = "3";
  f.addRate = "1";
  f.needpsw = true;
  f.viewPassword = "8642";
  ASSERT_TRUE(bo::SaveAdvancedForm(shop.conn(), f).ok);
  const std::string stored = shop.conn().scalarText("SELECT viewpsw FROM setting");
  EXPECT_TRUE(IsPasswordHash(stored));
  // The till's check of the view password.
  const int64_t rowid = std::get<int64_t>(*shop.conn().scalar("SELECT rowid FROM setting"));
  // The stored hash accepts the PIN that was saved and rejects a wrong one.
  EXPECT_TRUE(db::CheckAndUpgradePassword(shop.conn(), "setting", "viewpsw", rowid, stored, "8642"));
  EXPECT_FALSE(db::CheckAndUpgradePassword(shop.conn(), "setting", "viewpsw", rowid, stored, "1111"));

  // An empty password box keeps the stored hash instead of clearing it, and the form still reports
  // a password as set.
  f.viewPassword.clear();
  ASSERT_TRUE(bo::SaveAdvancedForm(shop.conn(), f).ok);
  EXPECT_EQ(shop.conn().scalarText("SELECT viewpsw FROM setting"), stored);
  EXPECT_TRUE(bo::ReadAdvancedForm(shop.conn()).hasViewPassword);
}

}  // namespace
}  // namespace shop::test
