// The back office's start on a shop folder: an older install's open files
// closed, a file without a table it needs refused before any write.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "backoffice/shared/tdm.h"
#include "backoffice/startup/startup.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/schema.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/older_install.h"
#include "tests/support/scripted_prompter.h"

namespace shop::test {
namespace {

TEST(BackOfficeShopFolder, OneStartMakesAnOlderInstallTheOwnersOnly) {
  OlderInstall old;
  const auto dm = bo::TDM::Create(old.folder());
  ASSERT_TRUE(dm);
  old.expectOwnersOnly();
}

TEST(BackOfficeShopFolder, AFileWithoutATableItNeedsIsRefusedBeforeAnyWrite) {
  TempShop shop;
  shop.openConnection()->execScript("DROP TABLE seller; UPDATE shop_info SET checkdate = NULL");
  const QByteArray before = shop.readFile("dat.db");
  std::string message;
  try {
    (void)bo::TDM::Create(shop.dir());
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    // What the program's start shows.
    message = db::OpenFailureMessage(shop.dbPath(), e);
  }
  EXPECT_NE(message.find("缺少本系统的数据表"), std::string::npos) << message;
  EXPECT_EQ(message.find("数据库操作失败"), std::string::npos) << message;
  EXPECT_EQ(shop.readFile("dat.db"), before);
  EXPECT_FALSE(QFile::exists(shop.file("dat.db-journal")));
}

TEST(BackOfficeShopFolder, AnEmptyShopFileIsRefusedInItsWordsAndStaysEmpty) {
  TempShop shop;
  shop.writeFile("dat.db", {});
  std::string message;
  try {
    (void)bo::TDM::Create(shop.dir());
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    message = db::OpenFailureMessage(shop.dbPath(), e);
  }
  EXPECT_NE(message.find("不是本系统的数据库文件（空文件）"), std::string::npos) << message;
  EXPECT_EQ(shop.readFile("dat.db"), QByteArray());
  EXPECT_FALSE(QFile::exists(shop.file("dat.db-wal")));
}

// Another shop's log a crash left beside dat.db is set aside at the start,
// and the owner hears of it before the splash.
TEST(BackOfficeShopFolder, AnotherShopsLogIsSetAsideAndTheOwnerIsToldFirst) {
  TempShop shop;
  QTemporaryDir other;
  const std::string otherDb = (other.path() + "/dat.db").toStdString();
  db::CreateInstalledDatabase(otherDb);
  CrashAfterCommits(otherDb, {.commits = 4});
  std::filesystem::rename(db::LogPathFor(otherDb), db::LogPathFor(shop.dbPath()));
  ScriptedPrompter p;
  const auto dm = bo::TDM::Create(shop.dir());
  ASSERT_TRUE(dm);
  EXPECT_EQ(bo::RunStartup(*dm, {.splash = [](bo::TDM&) {}, .login = {}, .wizard = {}}),
            bo::StartupEnd::SplashNotDone);
  ASSERT_EQ(p.count(), 1);
  EXPECT_EQ(p.last().kind, ui::BoxKind::Warning);
  EXPECT_TRUE(p.lastText().contains(QStringLiteral("dat.db-wal."))) << p.lastText().toStdString();
  EXPECT_EQ(std::stoi(dm->conn().scalarText("SELECT count(*) FROM goodschange WHERE remark = '崩溃前'")), 0);
  dm->disconnect();
  EXPECT_EQ(IntegrityCheck(shop.dbPath()), "ok");
}

}  // namespace
}  // namespace shop::test
