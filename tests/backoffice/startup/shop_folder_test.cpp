// The back office's start on a shop folder: an older install's open files
// closed, a file without a table it needs refused before any write.
#include <gtest/gtest.h>

#include <QDir>

#include "backoffice/shared/tdm.h"
#include "common/core/db/db_errors.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/older_install.h"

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

}  // namespace
}  // namespace shop::test
