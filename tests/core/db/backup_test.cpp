/*
 * Tests database backup, verified replacement and the file lock. A copy taken while another
 * connection keeps committing pairs of rows must pass integrity_check, hold an even row count and
 * hold at least the pairs committed before it began. A failed copy leaves an earlier backup
 * verifiable. Replacement is refused for a file that is no database and while a shared lock is
 * held. Shared locks coexist, but exclusive is refused until they are released.
 */
#include "common/core/db/backup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <thread>

#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;

TEST(Backup, CopyWhileAnotherConnectionWritesIsConsistent) {
  TempShop shop;
  shop.conn().execScript("CREATE TABLE t (a, b)");
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  // Back to back: in the write-ahead log the copy holds no writer up but for
  // the moment it copies the log.
  std::thread writer([&] {
    // The writer has its own connection to the same file, as another program would.
    const auto conn = OpenShopDatabase(shop.dbPath());
    Connection& w = *conn;
    for (int i = 0; !stop; ++i) {
      // A DbError, such as a busy file during the copy, is swallowed so the writer keeps going.
      try {
        Transaction t(w);
        w.exec("INSERT INTO t VALUES (?, ?)", i, std::string(200, 'x'));
        w.exec("INSERT INTO t VALUES (?, ?)", -i, std::string(200, 'y'));
        t.commit();
        ++commits;
      } catch (const DbError&) {
      }
    }
  });
  while (commits == 0) std::this_thread::yield();
  const std::string target = shop.dir().toStdString() + "copy.sBAK";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Commits counted before the copy starts; the copy must hold at least this many pairs.
    const int before = commits;
    CopyReport report;
    // An empty string means success; anything else is the error text.
    ASSERT_EQ(CopyDatabase(shop.conn(), target, &report), "");
    // The report states that the copy was taken in write-ahead log mode.
    EXPECT_TRUE(report.writeAheadLog);
    Connection copy(target, DatabaseKey());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), "ok");
    // Pairs are written together: a torn copy would show an odd count.
    EXPECT_EQ(std::get<int64_t>(*copy.scalar("SELECT count(*) % 2 FROM t")), 0);
    EXPECT_GE(std::get<int64_t>(*copy.scalar("SELECT count(*) / 2 FROM t")), before);
  }
  stop = true;
  writer.join();
  // The copy cannot be opened with a different key.
  EXPECT_THROW(Connection(target, "wrong"), DbError);
}

TEST(Backup, FailedCopyLeavesEarlierBackup) {
  TempShop shop;
  const std::string target = shop.dir().toStdString() + "copy.sBAK";
  ASSERT_EQ(CopyDatabase(shop.conn(), target), "");
  const std::string bad = shop.dir().toStdString() + "no/such/folder/x.sBAK";
  // A missing folder gives a non-empty error, and the earlier copy at target still verifies below.
  EXPECT_NE(CopyDatabase(shop.conn(), bad), "");
  EXPECT_EQ(VerifyDatabaseFile(target, DatabaseKey()), "");
}

TEST(Replace, VerifiedAndRefusedWhileInUse) {
  TempShop shop;
  TempShop other;
  other.conn().exec("UPDATE shop_info SET shop_name='从备份来'");
  // A file that is no database never replaces dat.db.
  shop.writeFile("junk.bin", QByteArray(4096, 'z'));
  EXPECT_NE(ReplaceDatabaseVerified(shop.file("junk.bin").toStdString(), shop.dbPath(), DatabaseKey()), "");
  {
    // A shared lock, as a running program holds it, makes replacement refuse with the in-use
    // message.
    DbFileLock held(shop.dbPath(), DbFileLock::Mode::Shared);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(ReplaceDatabaseVerified(other.dbPath(), shop.dbPath(), DatabaseKey()), "数据库文件正在使用");
  }
  EXPECT_EQ(ReplaceDatabaseVerified(other.dbPath(), shop.dbPath(), DatabaseKey()), "");
  Connection c(shop.dbPath(), DatabaseKey());
  EXPECT_EQ(c.scalarText("SELECT shop_name FROM shop_info"), "从备份来");
}

TEST(FileLock, SharedLocksCoexistExclusiveDoesNot) {
  TempShop shop;
  DbFileLock a(shop.dbPath(), DbFileLock::Mode::Shared);
  DbFileLock b(shop.dbPath(), DbFileLock::Mode::Shared);
  EXPECT_TRUE(a.held());
  EXPECT_TRUE(b.held());
  // Exclusive fails while either shared lock is held and succeeds once both are released.
  DbFileLock x(shop.dbPath(), DbFileLock::Mode::Exclusive);
  EXPECT_FALSE(x.held());
  a.release();
  b.release();
  DbFileLock y(shop.dbPath(), DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(y.held());
}
