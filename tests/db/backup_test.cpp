/*
 * Tests database backup and replacement. CopyDatabase and ReplaceDatabaseVerified return an empty
 * string on success and error text otherwise. A copy made while another connection writes must be
 * one consistent state of the file, and a failed copy must leave an earlier backup usable.
 * ReplaceDatabaseVerified refuses a file that is not a database and a target held through
 * DbFileLock. Shared locks on that file can coexist, but an exclusive lock is refused while any
 * shared one is held.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/db/backup.h"
#include "common/db/connection.h"
#include "common/db/file_lock.h"
#include "tests/support/core/block_writer.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;

TEST(Backup, CopyWhileAnotherConnectionWritesIsConsistent) {
  TempShop shop;
  shop.conn().execScript("CREATE TABLE t (a, b)");
  // The writer inserts rows in blocks on its own connection, with 200 bytes per row so the file
  // keeps growing. The checks below treat each block as two rows. It waits for two blocks first so
  // the copy has data to take.
  shop::test::BlockWriter writer(shop.dbPath(), "INSERT INTO t VALUES (?, '" + std::string(200, 'x') + "')", 2);
  writer.waitForBlocks(2);
  const std::string target = shop.dir().toStdString() + "copy.sBAK";
  int overlapped = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The block counts taken before and after the copy bracket which states the copy could hold.
    const int before = writer.blocks();
    EXPECT_EQ(CopyDatabase(shop.conn(), target), "");
    const int after = writer.blocks();
    overlapped += after - before;
    // The copy opens with the same key as the source, so the key travels with the file.
    Connection copy(target, DatabaseKey());
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), "ok");
    // One state of the file from while the copy ran, in whole blocks (a torn
    // copy would show an odd count); a block counted just after its commit may
    // be in as well.
    const int64_t rows = std::get<int64_t>(*copy.scalar("SELECT count(*) FROM t"));
    EXPECT_EQ(rows % 2, 0) << rows;
    EXPECT_GE(rows / 2, before);
    EXPECT_LE(rows / 2, after + 1);
  }
  writer.stop();
  // Unless some block committed while a copy ran, the consistency checks above prove nothing.
  EXPECT_GT(overlapped, 0) << "no write was committed while a copy ran";
  // Opening the copy with another key must throw rather than read garbage.
  EXPECT_THROW(Connection(target, "wrong"), DbError);
}

TEST(Backup, FailedCopyLeavesEarlierBackup) {
  TempShop shop;
  const std::string target = shop.dir().toStdString() + "copy.sBAK";
  ASSERT_EQ(CopyDatabase(shop.conn(), target), "");
  const std::string bad = shop.dir().toStdString() + "no/such/folder/x.sBAK";
  // A target inside missing folders fails with error text.
  EXPECT_NE(CopyDatabase(shop.conn(), bad), "");
  // The earlier backup at the same name still verifies after the failed copy.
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
    // The shared lock lives only in this scope, so the replacement below runs once it has been
    // released.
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
  DbFileLock x(shop.dbPath(), DbFileLock::Mode::Exclusive);
  EXPECT_FALSE(x.held());
  // Once both shared locks are released, an exclusive lock on the same file is granted.
  a.release();
  b.release();
  DbFileLock y(shop.dbPath(), DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(y.held());
}
