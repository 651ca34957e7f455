// A long read stopped from another thread: the statement that runs ends,
// as does every later step on the connection while the scope lasts, and
// the connection reads again afterwards.
#include "common/core/db/query_cancel.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/core/db/connection.h"
#include "common/core/db/read_transaction.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

namespace {

// A read that would run for ever.
const char* const kEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

}  // namespace

TEST(QueryCancel, StopsARunningStatement) {
  test::TempShop shop;
  Connection& c = shop.conn();
  QueryCancel cancel;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.cancel();
  });
  QElapsedTimer t;
  t.start();
  try {
    const QueryCancel::Scope scope(cancel, c);
    (void)c.scalar(kEndless);
    ADD_FAILURE() << "the endless read ended of itself";
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsCancelledRead(e)) << e.what();
  }
  stopper.join();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM member"), "0") << "the connection reads again";
}

// Many short statements between the cancel and the next one: none runs.
TEST(QueryCancel, StopsTheStatementsAfterIt) {
  test::TempShop shop;
  Connection& c = shop.conn();
  QueryCancel cancel;
  std::atomic<int> steps{0};
  std::thread stopper([&] {
    while (steps.load() < 10) std::this_thread::yield();
    cancel.cancel();
  });
  try {
    const QueryCancel::Scope scope(cancel, c);
    ReadTransaction read(c);
    for (;;) {
      (void)c.scalar("SELECT 1");
      ++steps;
    }
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsCancelledRead(e)) << e.what();
  }
  stopper.join();
  EXPECT_FALSE(c.inTransaction()) << "the read's transaction ended with it";
  EXPECT_EQ(c.scalarText("SELECT 2"), "2");
}

TEST(QueryCancel, CancelledBeforeTheScopeStopsItsFirstStatement) {
  test::TempShop shop;
  Connection& c = shop.conn();
  QueryCancel cancel;
  cancel.cancel();
  EXPECT_THROW(cancel.check(), DbError);
  {
    const QueryCancel::Scope scope(cancel, c);
    EXPECT_THROW((void)c.scalar("SELECT 1"), DbError);
  }
  EXPECT_EQ(c.scalarText("SELECT 1"), "1") << "outside the scope the connection is its own";
}
