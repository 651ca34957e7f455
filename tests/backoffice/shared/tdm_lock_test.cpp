// The back office's connections to dat.db all hold its shared lock.
#include <gtest/gtest.h>

#include "backoffice/shared/tdm.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {

TEST(TdmLockTest, MainAndTaskConnectionsHoldTheSharedLock) {
  TempShop shop;
  auto dm = bo::TDM::Create(shop.dir());
  // A task connection opened before the disconnect outlives the main connection.
  auto task = dm->openTaskConnection();
  dm->disconnect();
  {
    // While the task connection is alive its shared lock stops the exclusive lock from being
    // granted.
    db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
    EXPECT_FALSE(replace.held()) << "the task connection does not hold the lock";
  }
  task.reset();
  // With the task connection gone, no connection holds the shared lock any longer.
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(replace.held());
}

TEST(TdmLockTest, NoConnectionWhileAReplaceHoldsTheFile) {
  TempShop shop;
  const auto old = db::SharedLockWait();
  // Shortens the wait for the shared lock to 60 ms so Create gives up quickly; the old wait is put
  // back afterwards.
  db::SetSharedLockWait(std::chrono::milliseconds(60));
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  EXPECT_THROW(bo::TDM::Create(shop.dir()), db::DbError);
  db::SetSharedLockWait(old);
}

}  // namespace shop::test
