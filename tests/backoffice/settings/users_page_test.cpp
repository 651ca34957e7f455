// The users page's rules: the logged-in user's own level and account, the
// last full administrator, the till account warning.
#include <gtest/gtest.h>

#include "common/core/text/password.h"
#include "common/services/settings/users.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::UserEdit;
using bo::UserSaveResult;

// Fixture over the sample shop, whose accounts the tests look up by name: 管理员 is its only level-2
// account and 收银员 its only level-0 account, as the last-administrator and till-warning tests rely
// on.
class UsersPageTest : public BoTest {
 protected:
  // Gives 0 when no row has that name; SaveUser treats rowid 0 as a new account, as the insert of
  // 店长 below shows.
  int64_t rowidOf(const char* name) {
    auto v = shop.conn().scalar("SELECT rowid FROM seller WHERE seller = ?", name);
    return v ? std::get<int64_t>(*v) : 0;
  }
  // Reads the level as text, so comparisons are against "0", "1" or "2".
  std::string levelOf(const char* name) {
    return shop.conn().scalarText("SELECT admin FROM seller WHERE seller = ?", name);
  }
};

TEST_F(UsersPageTest, TheOnlyFullAdministratorKeepsLevelTwo) {
  // No current user is given, so the refusal comes from the last-full-administrator rule and not
  // from the own-level rule.
  const UserSaveResult r = bo::SaveUser(shop.conn(), {rowidOf("管理员"), "管理员", "", "", 1});
  EXPECT_EQ(r.kind, UserSaveResult::NoFullAdminLeft);
  EXPECT_EQ(r.message, "至少需要一个拥有全部管理权限的帐户");
  EXPECT_EQ(levelOf("管理员"), "2");
}

TEST_F(UsersPageTest, TheLoggedInUserCannotLowerTheirOwnLevel) {
  // Adds 店长 as a second level-2 account, so lowering 店长 would not leave the shop without a full
  // administrator and the refusal below can only come from the own-level rule.
  ASSERT_EQ(bo::SaveUser(shop.conn(), {0, "店长", "", "", 2}).kind, UserSaveResult::Saved);
  UserEdit own{rowidOf("店长"), "店长", "", "", 1, "店长"};
  const UserSaveResult r = bo::SaveUser(shop.conn(), own);
  EXPECT_EQ(r.kind, UserSaveResult::OwnLevel);
  EXPECT_EQ(r.message, "不能修改当前登录用户自己的权限");
  EXPECT_EQ(levelOf("店长"), "2");
  // Another user may lower it.
  own.currentUser = "管理员";
  // The same edit saves once the logged-in user is someone else: the own-level rule applies only
  // when the target is the current user.
  EXPECT_EQ(bo::SaveUser(shop.conn(), own).kind, UserSaveResult::Saved);
  EXPECT_EQ(levelOf("店长"), "1");
}

TEST_F(UsersPageTest, RenamingOneselfTellsTheNewName) {
  // Renaming the logged-in account reports its new name in currentUserRenamed.
  const UserSaveResult r = bo::SaveUser(shop.conn(), {rowidOf("管理员"), "老板", "", "", 2, "管理员"});
  ASSERT_EQ(r.kind, UserSaveResult::Saved);
  EXPECT_EQ(r.currentUserRenamed, "老板");
  // The logged-in user is already 老板 and the edit targets another account, so no rename is
  // reported.
  const UserSaveResult other = bo::SaveUser(shop.conn(), {rowidOf("收银员"), "收银员甲", "", "", 0, "老板"});
  EXPECT_TRUE(other.currentUserRenamed.isEmpty());
}

TEST_F(UsersPageTest, DeleteRules) {
  struct Row {
    const char* name;
    const char* target;
    const char* current;
    bool deleted;
    const char* message;
  } rows[] = {
      {"own account", "收银员", "收银员", false, "不能删除当前登录的用户"},
      {"the last full administrator", "管理员", "别人", false, "系统只有一个管理员账户，不能删除！"},
      {"another user", "收银员", "管理员", true, ""},
  };
  for (const auto& r : rows) {
    // Each row gets its own fresh shop, so a deletion in one row cannot change the outcome of the
    // next.
    TempShop fresh;
    auto conn = fresh.openConnection();
    auto id = conn->scalar("SELECT rowid FROM seller WHERE seller = ?", r.target);
    ASSERT_TRUE(id) << r.name;
    const bo::UserDeleteResult d = bo::DeleteUser(*conn, std::get<int64_t>(*id), r.current);
    EXPECT_EQ(d.deleted, r.deleted) << r.name;
    EXPECT_EQ(d.message.toStdString(), r.message) << r.name;
    // A count of "1" means the refused account is still there, "0" that it was removed.
    EXPECT_EQ(conn->scalarText("SELECT count(*) FROM seller WHERE seller = ?", r.target),
              r.deleted ? "0" : "1")
        << r.name;
  }
}

TEST_F(UsersPageTest, WithoutATillAccountEverySaveWarns) {
  // Deleting 收银员 leaves no level-0 account.
  ASSERT_TRUE(bo::DeleteUser(shop.conn(), rowidOf("收银员"), "管理员").deleted);
  // This save changes nothing, yet still warns: the missing till account comes back as a warning
  // beside Saved, not as a refusal.
  const UserSaveResult r = bo::SaveUser(shop.conn(), {rowidOf("管理员"), "管理员", "", "", 2});
  EXPECT_EQ(r.kind, UserSaveResult::Saved);
  EXPECT_EQ(r.warning, "至少需要一个前台权限的帐户，请返回修改");
}

TEST_F(UsersPageTest, ANewUserWithoutPasswordHasNoneAndTheListShowsLevels) {
  ASSERT_EQ(bo::SaveUser(shop.conn(), {0, "新人", "", "", 0}).kind, UserSaveResult::Saved);
  // A new account saved with an empty password stores NULL, which ifnull turns into the text
  // 'null'.
  EXPECT_EQ(shop.conn().scalarText("SELECT ifnull(pass, 'null') FROM seller WHERE seller = '新人'"), "null");
  const auto users = bo::AllUsers(shop.conn());
  ASSERT_FALSE(users.empty());
  // AllUsers lists the newly added account last; level 0 reads as the till level.
  EXPECT_EQ(users.back().name, "新人");
  EXPECT_EQ(bo::LevelText(users.back().admin), "前台权限");
  EXPECT_EQ(bo::LevelText(1), "部分后台权限");
  EXPECT_EQ(bo::LevelText(2), "全部后台权限");
}

}  // namespace
}  // namespace shop::test
