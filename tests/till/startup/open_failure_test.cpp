// The till and its shop file: a file it cannot open, and the shared lock
// held by every connection it opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "cashier/startup/startup.h"
#include "cashier/startup/tdm.h"
#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

using namespace shop;
using namespace shop::till;
using shop::test::ScriptedPrompter;
using shop::test::TempShop;

TEST(TillOpen, AFileThatIsNoShopDatabaseIsNamedExplainedAndLeftAlone) {
  TempShop shop;
  const QByteArray junk(4096, '\x41');
  shop.writeFile("dat.db", junk);
  QDir(shop.dir()).mkpath("数据库备份");
  shop.writeFile("数据库备份/最新备份.nBAK", "x");
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  bool loginShown = false;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM&) { return loginShown = true; }});
  EXPECT_EQ(r.kind, StartupResult::DatabaseError);
  EXPECT_FALSE(loginShown);
  const QString text = p.lastText();
  EXPECT_TRUE(text.contains(QString::fromStdString(shop.dbPath()))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("不是本系统的数据库文件"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("最新备份.nBAK"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("not a database"))) << text.toStdString();
  EXPECT_EQ(shop.readFile("dat.db"), junk);
}

TEST(TillOpen, MainAndTaskConnectionsHoldTheSharedLock) {
  TempShop shop;
  TDM::OpenError err;
  auto dm = TDM::Create(shop.dir(), &err);
  ASSERT_TRUE(dm);
  auto task = dm->openTaskConnection();
  dm->disconnect();
  {
    db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
    EXPECT_FALSE(replace.held()) << "the task connection does not hold the lock";
  }
  task.reset();
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(replace.held());
}

TEST(TillOpen, ADuringReplaceStartIsRefusedAndOpensNothing) {
  TempShop shop;
  const auto old = db::SharedLockWait();
  db::SetSharedLockWait(std::chrono::milliseconds(60));
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM&) { return true; }});
  db::SetSharedLockWait(old);
  EXPECT_EQ(r.kind, StartupResult::DatabaseError);
  EXPECT_FALSE(r.dm);
  EXPECT_TRUE(p.lastText().contains(QStringLiteral("数据库正在恢复，请稍后再试"))) << p.lastText().toStdString();
}
