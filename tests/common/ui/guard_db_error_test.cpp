// The guard shows database errors in our words; SQLite's text and the
// statement never reach the box.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/core/db/connection.h"
#include "common/ui/guard.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

namespace shop::ui {

TEST(GuardDbErrorTest, DatabaseErrorsAreShownAsOurMessages) {
  test::ScriptedPrompter prompter;
  test::TempShop shop;
  EXPECT_FALSE(
      Guarded([] { throw db::DbError(SQLITE_BUSY, "database is locked", "UPDATE member SET x=1"); }));
  EXPECT_EQ(prompter.lastText(), QStringLiteral("数据库正忙，请稍后再试"));
  EXPECT_FALSE(Guarded([&] { shop.conn().exec("UPDATE no_such_table SET a=?", 1); }));
  EXPECT_EQ(prompter.lastText(), QStringLiteral("数据库操作失败，请重试"));
  EXPECT_FALSE(Guarded([] { throw std::out_of_range("vector::_M_range_check"); }));
  EXPECT_EQ(prompter.lastText(), QStringLiteral("操作失败，发生内部错误"));
}

}  // namespace shop::ui
