// Saving a user account.
#include "common/services/settings/users.h"

#include <gtest/gtest.h>

#include "common/core/text/password.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::SaveUser;
using bo::UserEdit;
using bo::UserSaveResult;

// Same sample shop as the users page tests: 管理员 at level 2, 收银员 at level 0.
class UsersTest : public BoTest {
 protected:
  int64_t rowidOf(const char* name) {
    auto v = shop.conn().scalar("SELECT rowid FROM seller WHERE seller = ?", name);
    return v ? std::get<int64_t>(*v) : 0;
  }
  // The condition is pasted into the SQL text, so callers pass fixed text; count("1") counts every
  // account.
  std::string count(const char* where) {
    return shop.conn().scalarText(std::string("SELECT count(*) FROM seller WHERE ") + where);
  }
};

TEST_F(UsersTest, NewUserWithPasswordIsStoredAsAHash) {
  // The name has spaces around it; finding the row under '小张' shows SaveUser trims the name before
  // storing it.
  const UserSaveResult r = SaveUser(shop.conn(), {0, "  小张 ", "1234", "1234", 1});
  ASSERT_EQ(r.kind, UserSaveResult::Saved) << r.message.toStdString();
  EXPECT_EQ(r.message, "修改保存成功。");
  const std::string pass = shop.conn().scalarText("SELECT pass FROM seller WHERE seller = '小张'");
  // The password is stored as a hash, and CheckPassword confirms that this hash matches the typed
  // password.
  EXPECT_TRUE(IsPasswordHash(pass));
  EXPECT_TRUE(CheckPassword("1234", pass));
  EXPECT_EQ(shop.conn().scalarText("SELECT admin FROM seller WHERE seller = '小张'"), "1");
}

TEST_F(UsersTest, ANameThatExistsIsRefusedAndNothingIsWritten) {
  // The count taken before is compared afterwards to show that the refused insert wrote nothing.
  const std::string before = count("1");
  const UserSaveResult r = SaveUser(shop.conn(), {0, "收银员", "1", "1", 0});
  EXPECT_EQ(r.kind, UserSaveResult::NameTaken);
  EXPECT_EQ(r.message, "用户名“收银员”已存在，请换一个用户名");
  EXPECT_EQ(count("1"), before);
  // Renaming another account to a taken name is refused too.
  const UserSaveResult rename = SaveUser(shop.conn(), {rowidOf("收银员"), "管理员", "", "", 0});
  EXPECT_EQ(rename.kind, UserSaveResult::NameTaken);
  EXPECT_EQ(count("seller = '收银员'"), "1");
}

TEST_F(UsersTest, SavingAUserUnderItsOwnNameIsNoClash) {
  // Saving an account under its current name passes, so the clash check leaves out the row being
  // saved.
  const UserSaveResult r = SaveUser(shop.conn(), {rowidOf("收银员"), "收银员", "", "", 0});
  EXPECT_EQ(r.kind, UserSaveResult::Saved);
}

TEST_F(UsersTest, EmptyNameAndMismatchedPasswords) {
  // A name made only of spaces is empty once trimmed.
  EXPECT_EQ(SaveUser(shop.conn(), {0, "   ", "", "", 0}).kind, UserSaveResult::NameMissing);
  const UserSaveResult r = SaveUser(shop.conn(), {0, "新人", "1", "2", 0});
  EXPECT_EQ(r.kind, UserSaveResult::PasswordMismatch);
  EXPECT_EQ(r.message, "密码不一致，请重新输入。");
  // The password mismatch is refused before any row is inserted.
  EXPECT_EQ(count("seller = '新人'"), "0");
}

TEST_F(UsersTest, TheOnlyFullAdminKeepsLevelTwo) {
  const UserSaveResult r = SaveUser(shop.conn(), {rowidOf("管理员"), "管理员", "", "", 1});
  EXPECT_EQ(r.kind, UserSaveResult::NoFullAdminLeft);
  EXPECT_EQ(r.message, "至少需要一个拥有全部管理权限的帐户");
  EXPECT_EQ(shop.conn().scalarText("SELECT admin FROM seller WHERE seller = '管理员'"), "2");
}

TEST_F(UsersTest, EmptyPasswordKeepsTheStoredOne) {
  // Empty password and repeat mean the stored password stays; the stored value is compared before
  // and after the save.
  const std::string before = shop.conn().scalarText("SELECT pass FROM seller WHERE seller = '管理员'");
  ASSERT_EQ(SaveUser(shop.conn(), {rowidOf("管理员"), "管理员", "", "", 2}).kind, UserSaveResult::Saved);
  EXPECT_EQ(shop.conn().scalarText("SELECT pass FROM seller WHERE seller = '管理员'"), before);
}

TEST_F(UsersTest, WarnsWhenNoTillAccountIsLeft) {
  // Raising 收银员, the only level-0 account, to level 1 is still saved, but with the till warning.
  const UserSaveResult r = SaveUser(shop.conn(), {rowidOf("收银员"), "收银员", "", "", 1});
  EXPECT_EQ(r.kind, UserSaveResult::Saved);
  EXPECT_EQ(r.warning, "至少需要一个前台权限的帐户，请返回修改");
}

TEST_F(UsersTest, ResetStoresAHashAndSaysWhenTheRowIsGone) {
  const int64_t admin = rowidOf("管理员");
  // True when the row exists; the new password is stored as a hash, not as typed.
  ASSERT_TRUE(bo::ResetSellerPassword(shop.conn(), admin, "654321"));
  const std::string pass = shop.conn().scalarText("SELECT pass FROM seller WHERE rowid = ?", admin);
  EXPECT_TRUE(IsPasswordHash(pass));
  EXPECT_TRUE(CheckPassword("654321", pass));
  // No account has rowid 9999, so the reset reports false.
  EXPECT_FALSE(bo::ResetSellerPassword(shop.conn(), 9999, "654321"));
  // The failed reset leaves no transaction open on the connection.
  EXPECT_FALSE(shop.conn().inTransaction());
}

TEST_F(UsersTest, LookUpsListOnlyBackOfficeUsersAndFindByName) {
  // BackOfficeUsers leaves out level-0 accounts such as 收银员.
  EXPECT_FALSE(bo::BackOfficeUsers(shop.conn()).contains("收银员"));
  EXPECT_TRUE(bo::BackOfficeUsers(shop.conn()).contains("管理员"));
  const auto row = bo::FindSeller(shop.conn(), "管理员");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->admin, 2);
  EXPECT_EQ(row->rowid, rowidOf("管理员"));
  // A name holding a quote gives no match rather than an error.
  EXPECT_FALSE(bo::FindSeller(shop.conn(), "O'Brien").has_value());
}

}  // namespace
}  // namespace shop::test
