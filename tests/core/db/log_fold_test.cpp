// The log's fold: dat.db alone holds what was committed once the fold ran;
// a fold gives up at once while a reader or a writer holds the log, and the
// program's fold tries again until it gets through.
#include "common/core/db/log_fold.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/read_transaction.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using namespace std::chrono_literals;
using shop::test::TempShop;
namespace fs = std::filesystem;

namespace {

// What a shop owner's copy of dat.db alone holds.
int64_t OrdersInFileAlone(const std::string& dbPath) {
  const std::string copy = fs::path(dbPath).parent_path() / "copied-alone.db";
  fs::remove(copy);
  fs::copy_file(dbPath, copy);
  int64_t n = -1;
  {
    Connection c(copy, DatabaseKey(), {.readOnly = true});
    n = std::get<int64_t>(*c.scalar("SELECT count(*) FROM orderlist"));
  }
  for (const std::string& p : {copy, LogPathFor(copy), LogIndexPathFor(copy)}) fs::remove(p);
  return n;
}

int64_t Orders(Connection& c) { return std::get<int64_t>(*c.scalar("SELECT count(*) FROM orderlist")); }

void Sell(Connection& c, int n) {
  for (int i = 0; i < n; ++i) {
    Transaction t(c);
    c.exec("INSERT INTO orderlist (order_id, total_money) VALUES (?, 1)", "S" + std::to_string(i));
    t.commit();
  }
}

int64_t LogBytes(const std::string& dbPath) {
  std::error_code ec;
  const auto n = fs::file_size(LogPathFor(dbPath), ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

LogFold::Opener ProgramConnection(const std::string& path) {
  return [path] { return OpenShopDatabase(path); };
}

}  // namespace

// Whoever else has the file open: the fold either gets it all into dat.db
// or says it could not, and in neither case waits for the busy time-out.
TEST(FoldLog, FoldsUnlessTheLogIsHeldAndNeverWaits) {
  struct Holder {
    std::unique_ptr<Connection> conn;
    std::unique_ptr<ReadTransaction> read;
    std::unique_ptr<Transaction> write;
  };
  struct Case {
    const char* name;
    // Before the sale is committed (a reader's view is then older) and after.
    std::function<void(Holder&)> before, after;
    FoldOutcome expected;
    bool salesInFileAlone;
  };
  const Case cases[] = {
      {"nobody else", [](Holder&) {}, [](Holder&) {}, FoldOutcome::Folded, true},
      {"another program open between its reads", [](Holder& h) { (void)Orders(*h.conn); },
       [](Holder& h) { (void)Orders(*h.conn); }, FoldOutcome::Folded, true},
      {"a reader inside its read",
       [](Holder& h) {
         h.read = std::make_unique<ReadTransaction>(*h.conn);
         (void)Orders(*h.conn);
       },
       [](Holder&) {}, FoldOutcome::Pinned, false},
      // The pages are copied in; only the log cannot be emptied under the writer.
      {"a writer inside its transaction", [](Holder&) {},
       [](Holder& h) { h.write = std::make_unique<Transaction>(*h.conn); }, FoldOutcome::Pinned, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    const std::string path = shop.dbPath();
    const auto program = OpenShopDatabase(path);
    const auto folder = OpenShopDatabase(path);
    Holder h{OpenShopDatabase(path), nullptr, nullptr};
    const int64_t before = Orders(*program);
    c.before(h);
    Sell(*program, 3);
    c.after(h);
    QElapsedTimer took;
    took.start();
    const FoldOutcome got = FoldLog(*folder);
    // Far below the busy time-out of 5 s that a waiting checkpoint sits in.
    EXPECT_LT(took.elapsed(), 2500);
    EXPECT_EQ(got, c.expected);
    if (c.expected == FoldOutcome::Folded)
      EXPECT_EQ(LogBytes(path), 0);
    else
      EXPECT_GT(LogBytes(path), 0);
    EXPECT_EQ(OrdersInFileAlone(path), c.salesInFileAlone ? before + 3 : before);
  }
}

TEST(LogFold, FoldsOnceTheCommitsHaveGoneQuiet) {
  TempShop shop;
  const std::string path = shop.dbPath();
  const auto program = OpenShopDatabase(path);
  const auto otherProgram = OpenShopDatabase(path);
  (void)Orders(*otherProgram);
  LogFold fold(path, ProgramConnection(path), {.quiet = 50ms, .retry = 20ms});
  const int64_t before = Orders(*program);
  EXPECT_FALSE(fold.pending());
  Sell(*program, 30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().folded > 0 && !fold.pending(); }, 10000));
  // A burst of commits gives one fold.
  EXPECT_EQ(fold.counts().folded, 1);
  EXPECT_EQ(LogBytes(path), 0);
  EXPECT_EQ(OrdersInFileAlone(path), before + 30);
  // A commit to another file is none of this fold's business.
  TempShop other;
  Sell(*OpenShopDatabase(other.dbPath()), 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(fold.pending());
}

TEST(LogFold, WaitsOutAReaderAndFoldsOnceItLetsGo) {
  TempShop shop;
  const std::string path = shop.dbPath();
  const auto program = OpenShopDatabase(path);
  const auto reader = OpenShopDatabase(path);
  LogFold fold(path, ProgramConnection(path), {.quiet = 0ms, .retry = 20ms});
  const int64_t before = Orders(*program);
  {
    ReadTransaction read(*reader);
    (void)Orders(*reader);
    Sell(*program, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().pinned >= 2; }, 10000));
    EXPECT_EQ(fold.counts().folded, 0);
    EXPECT_TRUE(fold.pending());
    EXPECT_EQ(OrdersInFileAlone(path), before);
    EXPECT_EQ(Orders(*reader), before);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().folded == 1 && !fold.pending(); }, 10000));
  EXPECT_EQ(LogBytes(path), 0);
  EXPECT_EQ(OrdersInFileAlone(path), before + 2);
}

// A till that sells without a pause of the quiet moment still gets its
// sales into dat.db within the bound.
TEST(LogFold, CommitsThatKeepComingPutTheFoldOffNoLongerThanTheBound) {
  TempShop shop;
  const std::string path = shop.dbPath();
  const auto program = OpenShopDatabase(path);
  LogFold fold(path, ProgramConnection(path), {.quiet = std::chrono::hours(1), .retry = 20ms, .atMost = 0ms});
  Sell(*program, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().folded == 1; }, 10000));
  EXPECT_EQ(LogBytes(path), 0);
}

// Before a restore replaces the file: the fold lets go of it and starts
// nothing until it is told to go on; what was committed meanwhile is folded
// then.
TEST(LogFold, ASuspendedFoldHoldsNoConnectionAndGoesOnWhenResumed) {
  TempShop shop;
  const std::string path = shop.dbPath();
  auto program = OpenShopDatabase(path);
  LogFold fold(path, ProgramConnection(path), {.quiet = 0ms, .retry = 20ms});
  Sell(*program, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().folded == 1 && !fold.pending(); }, 10000));
  program.reset();
  EXPECT_FALSE(DbFileLock(path, DbFileLock::Mode::Exclusive).held()) << "the fold keeps its connection";
  fold.suspend();
  EXPECT_TRUE(DbFileLock(path, DbFileLock::Mode::Exclusive).held());
  program = OpenShopDatabase(path);
  Sell(*program, 1);
  QCoreApplication::processEvents();  // the commit's report arrives
  EXPECT_FALSE(fold.pending());
  EXPECT_GT(LogBytes(path), 0);
  fold.resume();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.counts().folded == 2 && !fold.pending(); }, 10000));
  EXPECT_EQ(LogBytes(path), 0);
}
