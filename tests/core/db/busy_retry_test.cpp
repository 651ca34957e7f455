// Writers wait their turn: a write that finds the file busy is tried again as
// a whole, within an overall bound, and a writer that never pauses lets a
// waiting one in.
#include "common/core/db/busy_retry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;
using namespace std::chrono_literals;

namespace {

// Another program's connection as the programs open it (with the shared
// lock). Locks are what these tests are about, not the disk: no waiting for
// each commit to reach it.
std::unique_ptr<Connection> Program(const test::TempShop& shop) {
  auto c = OpenShopDatabase(shop.dbPath());
  c->execScript("PRAGMA synchronous=OFF");
  return c;
}

int64_t Total(Connection& c) {
  return std::stoll(
      c.scalarText("SELECT CAST(total(amount) AS INTEGER) FROM goodschange WHERE reason = 'retry'"));
}

void AddOne(Connection& c, int64_t amount) {
  Transaction t(c);
  c.exec(
      "INSERT INTO goodschange (barcode, amount, reason, change_date) VALUES ('R', ?, 'retry', '2026-01-01')",
      amount);
  t.commit();
}

}  // namespace

TEST(BusyRetry, AWriteThatFindsTheFileBusyIsTriedAgainUntilItGetsIn) {
  test::TempShop shop;
  auto holder = Program(shop);
  auto writer = Program(shop);
  auto tx = std::make_unique<Transaction>(*holder);  // the other program holds the write lock
  int tries = 0;
  int busyCalls = 0;
  BusyRetry retry;
  retry.perTry = 20ms;
  // The other program commits while this one waits between tries.
  retry.onBusy = [&](std::chrono::milliseconds) {
    if (++busyCalls == 2) {
      tx->commit();
      tx.reset();
    }
  };
  RetryWhenBusy(
      *writer,
      [&] {
        ++tries;
        AddOne(*writer, 5);
      },
      retry);
  EXPECT_EQ(busyCalls, 2);
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(Total(*writer), 5);
  EXPECT_FALSE(writer->inTransaction());
}

TEST(BusyRetry, PastTheOverallBoundTheBusyErrorIsToldInOurWords) {
  test::TempShop shop;
  auto holder = Program(shop);
  auto writer = Program(shop);
  Transaction held(*holder);
  BusyRetry retry;
  retry.overall = 150ms;
  retry.perTry = 40ms;
  int tries = 0;
  try {
    RetryWhenBusy(
        *writer,
        [&] {
          ++tries;
          AddOne(*writer, 1);
        },
        retry);
    FAIL() << "written while the file was held";
  } catch (const DbError& e) {
    EXPECT_TRUE(IsBusyError(e));
    EXPECT_EQ(DbErrorMessage(e), "数据库正忙，请稍后再试");
  }
  EXPECT_GE(tries, 2);
  EXPECT_FALSE(writer->inTransaction());
}

TEST(BusyRetry, OtherErrorsAndWritesInsideATransactionAreNotRetried) {
  test::TempShop shop;
  auto c = Program(shop);
  struct Row {
    const char* name;
    bool inside;  // within a transaction the caller began
    int code;
  } rows[] = {{"a constraint", false, SQLITE_CONSTRAINT},
              {"busy inside the caller's transaction", true, SQLITE_BUSY}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::unique_ptr<Transaction> outer;
    if (r.inside) outer = std::make_unique<Transaction>(*c);
    int tries = 0;
    try {
      RetryWhenBusy(*c, [&] {
        ++tries;
        throw DbError(r.code, "refused");
      });
    } catch (const DbError& e) {
      EXPECT_EQ(e.code(), r.code);
    }
    EXPECT_EQ(tries, 1);
  }
}

// A writer that commits without pause would keep taking the lock again in
// the gaps of SQLite's own growing waits; here the waiting one gets its turn
// within one busy time-out, every time.
TEST(BusyRetry, AWriterWithoutPauseLetsTheWaitingOneIn) {
  test::TempShop shop;
  std::atomic<bool> stop{false};
  std::atomic<int> hogCommits{0};
  std::thread hog([&] {
    auto c = Program(shop);
    while (!stop) {
      AddOne(*c, 1000);
      ++hogCommits;
    }
  });
  while (hogCommits < 20) std::this_thread::yield();
  auto writer = Program(shop);
  int failures = 0;
  for (int i = 0; i < 30; ++i) {
    try {
      AddOne(*writer, 1);  // one try: the busy time-out and no retry
    } catch (const DbError&) {
      ++failures;
    }
  }
  stop = true;
  hog.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Total(*writer) % 1000, 30);
}

// Two programs writing at once, each through the retry: nothing fails, nothing is lost.
TEST(BusyRetry, TwoProcessesWritingLoseNothing) {
  test::TempShop shop;
  constexpr int kEach = 150;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0;
    try {
      auto c = Program(shop);
      for (int i = 0; i < kEach; ++i) {
        try {
          RetryWhenBusy(*c, [&] { AddOne(*c, 1000); });
        } catch (const DbError&) {
          ++failed;
        }
      }
    } catch (...) {
      _exit(2);
    }
    _exit(failed == 0 ? 0 : 1);
  }
  auto c = Program(shop);
  int failed = 0;
  for (int i = 0; i < kEach; ++i) {
    try {
      RetryWhenBusy(*c, [&] { AddOne(*c, 1); });
    } catch (const DbError&) {
      ++failed;
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Total(*c), kEach * 1000 + kEach);
}
