// The connection kept between background jobs: handed from job to job,
// another one for a job that comes while it is lent, and let go by close().
#include "common/core/db/kept_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

class KeptConnectionTest : public ::testing::Test {
 protected:
  test::TempShop shop;
  // The opener runs each time a lease needs a connection that is not kept; opened() counts its
  // calls.
  KeptConnection kept{[this] { return OpenShopDatabase(shop.dbPath()); }};
};

TEST_F(KeptConnectionTest, TheNextJobGetsTheSameConnection) {
  Connection* first = nullptr;
  {
    // While the lease lives the connection is lent, so nothing is kept; ending the lease returns
    // it.
    KeptConnection::Lease c = kept.take();
    first = &*c;
    EXPECT_FALSE(kept.keeping());
  }
  EXPECT_TRUE(kept.keeping());
  KeptConnection::Lease again = kept.take();
  EXPECT_EQ(&*again, first);
  EXPECT_EQ(kept.opened(), 1);
}

TEST_F(KeptConnectionTest, AJobWhileItIsLentGetsItsOwnAndOnlyOneIsKept) {
  {
    KeptConnection::Lease a = kept.take();
    // A second take while the first is lent opens another connection.
    KeptConnection::Lease b = kept.take();
    EXPECT_NE(&*a, &*b);
  }
  EXPECT_EQ(kept.opened(), 2);
  // Both leases are returned, yet only one connection stays kept, and the next take reuses it
  // without opening.
  EXPECT_TRUE(kept.keeping());
  { KeptConnection::Lease c = kept.take(); }
  EXPECT_EQ(kept.opened(), 2);
}

TEST_F(KeptConnectionTest, NotKeptAfterAFailureOrInsideAnOpenRead) {
  struct Case {
    const char* name;
    void (*end)(KeptConnection::Lease&);
  } cases[] = {
      {"discarded", [](KeptConnection::Lease& c) { c.discard(); }},
      {"read left open", [](KeptConnection::Lease& c) { c->execScript("BEGIN"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int before = kept.opened();
    {
      KeptConnection::Lease c = kept.take();
      // A discarded lease, or one given back inside an open transaction, is closed instead of
      // kept.
      k.end(c);
    }
    EXPECT_FALSE(kept.keeping());
    // The next job opens a new one.
    { KeptConnection::Lease c = kept.take(); }
    // Two opens: the one that was not kept and the one for the next job.
    EXPECT_EQ(kept.opened(), before + 2);
    // Drops what the second take kept, so each case starts with nothing kept.
    kept.close();
  }
}

// What replaces the file takes its lock exclusively: the kept connection,
// idle or lent, must let go of it.
TEST_F(KeptConnectionTest, CloseLetsGoOfTheFileIdleOrLent) {
  { KeptConnection::Lease c = kept.take(); }
  // The idle kept connection still holds the file, so an exclusive lock cannot be had.
  EXPECT_FALSE(DbFileLock(shop.dbPath(), DbFileLock::Mode::Exclusive).held());
  kept.close();
  EXPECT_FALSE(kept.keeping());
  EXPECT_TRUE(DbFileLock(shop.dbPath(), DbFileLock::Mode::Exclusive).held());
  {
    KeptConnection::Lease c = kept.take();
    // Closed while lent: the connection is not taken back when the lease ends.
    kept.close();
  }
  EXPECT_FALSE(kept.keeping());
  EXPECT_TRUE(DbFileLock(shop.dbPath(), DbFileLock::Mode::Exclusive).held());
  { KeptConnection::Lease c = kept.take(); }
  // The first take, the take after the first close and this one each open anew.
  EXPECT_EQ(kept.opened(), 3);
}

TEST_F(KeptConnectionTest, AFailedOpenKeepsNothing) {
  KeptConnection broken{[]() -> std::unique_ptr<Connection> { throw std::runtime_error("no file"); }};
  EXPECT_THROW((void)broken.take(), std::runtime_error);
  EXPECT_FALSE(broken.keeping());
}

TEST_F(KeptConnectionTest, ALeaseMayOutliveItsHolder) {
  auto holder = std::make_unique<KeptConnection>([this] { return OpenShopDatabase(shop.dbPath()); });
  {
    KeptConnection::Lease c = holder->take();
    // The lease stays usable after its KeptConnection is gone, and ending it then releases the
    // file.
    holder.reset();
    EXPECT_EQ(c->scalarText("SELECT count(*) FROM member"), "0");
  }
  EXPECT_TRUE(DbFileLock(shop.dbPath(), DbFileLock::Mode::Exclusive).held());
}

TEST_F(KeptConnectionTest, AJobWhileItIsWarmedWaitsForTheWarmedConnection) {
  Connection* warmed = nullptr;
  std::thread job;
  std::atomic<bool> taken{false};
  Connection* got = nullptr;
  {
    KeptConnection::Lease w = kept.takeForWarming();
    warmed = &*w;
    job = std::thread([&] {
      KeptConnection::Lease c = kept.take();
      got = &*c;
      taken = true;
    });
    // The 50 ms pause gives the job time to take; it cannot prove a wait, only catch a job that
    // did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load()) << "the job waits while the connection is warmed";
  }
  job.join();
  // got is written on the job's thread and read after join(), which orders the two.
  EXPECT_EQ(got, warmed);
  EXPECT_EQ(kept.opened(), 1);
}
