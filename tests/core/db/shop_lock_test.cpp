// Every connection to dat.db holds its shared lock; a replace under way keeps
// new connections out for a while, then they are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {
// The 10 s wait of the programs, shortened for the test and put back after it.
class ShortLockWait {
 public:
  // Saves the current wait and sets w; the destructor puts the saved value back, so later tests
  // see the programs' own wait.
  explicit ShortLockWait(std::chrono::milliseconds w) : old_(SharedLockWait()) { SetSharedLockWait(w); }
  ~ShortLockWait() { SetSharedLockWait(old_); }

 private:
  std::chrono::milliseconds old_;
};
}  // namespace

TEST(ShopLock, AProgramConnectionHoldsTheSharedLockWhileOpen) {
  TempShop shop;
  {
    // While this connection is open, an exclusive lock on the same file is refused; once the scope
    // closes the connection, the same lock is held.
    auto conn = OpenShopDatabase(shop.dbPath());
    DbFileLock replace(shop.dbPath(), DbFileLock::Mode::Exclusive);
    EXPECT_FALSE(replace.held());
  }
  DbFileLock replace(shop.dbPath(), DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(replace.held());
}

TEST(ShopLock, OpenDuringAReplaceWaitsThenIsRefused) {
  TempShop shop;
  // With a 150 ms wait, the open must throw kErrBeingReplaced, and only after at least 150 ms.
  ShortLockWait wait(150ms);
  DbFileLock replace(shop.dbPath(), DbFileLock::Mode::Exclusive);
  ASSERT_TRUE(replace.held());
  const auto start = SteadyClock::now();
  try {
    (void)OpenShopDatabase(shop.dbPath());
    ADD_FAILURE() << "opened during a replace";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), kErrBeingReplaced);
    EXPECT_EQ(DbErrorMessage(e), "数据库正在恢复，请稍后再试");
  }
  EXPECT_GE(SteadyClock::now() - start, 150ms);
}

TEST(ShopLock, OpenGoesAheadWhenTheReplaceEndsWithinTheWait) {
  TempShop shop;
  ShortLockWait wait(5000ms);
  // The lock is held through a pointer so the other thread can release it with reset after 50 ms,
  // well inside the 5 s wait.
  auto replace = std::make_unique<DbFileLock>(shop.dbPath(), DbFileLock::Mode::Exclusive);
  ASSERT_TRUE(replace->held());
  std::thread done([&] {
    std::this_thread::sleep_for(50ms);
    replace.reset();
  });
  const auto start = SteadyClock::now();
  std::unique_ptr<Connection> conn;
  EXPECT_NO_THROW(conn = OpenShopDatabase(shop.dbPath()));
  done.join();
  // The open went ahead before the wait ran out, and the connection reads the seller table, which
  // is expected to hold 2 rows.
  EXPECT_LT(SteadyClock::now() - start, 5000ms);
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM seller"), "2");
}
