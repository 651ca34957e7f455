/*
 * Checks the till's database backup: the start-up schedule from BackupDueAtStart, the dated .nBAK
 * copy that BackupDatabaseDaily writes into the 数据库备份 folder, and RefreshLatestBackup. Each test
 * builds a TillHarness shop and usually makes the backup folder itself. It then calls the function
 * and opens the copy read-only, checking its integrity and contents. BackupDatabaseDaily returns
 * an empty optional when it does nothing; otherwise it returns a status text, either the success
 * message or the error message.
 */
#include "cashier/till/till_backup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/db/connection.h"
#include "tests/support/core/block_writer.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::TillHarness;

namespace {

// Fixed dates keep the file names predictable; 2024-03-04 is a Monday, so it names the copies
// below.
const QDate kMonday(2024, 3, 4);
const QDate kTuesday(2024, 3, 5);
const QDate kFirstOfMonth(2024, 5, 1);  // a Wednesday

QString BackupFile(const TillHarness& h, const QString& name) { return h.shop.file("数据库备份/" + name); }

void MakeBackupFolder(const TillHarness& h) { QDir(h.shop.dir()).mkpath("数据库备份"); }

// Opens the file read-only with the shop's key and returns SQLite's integrity_check result, which
// is "ok" for a sound database.
std::string IntegrityOf(const QString& file) {
  db::Connection c(file.toStdString(), db::DatabaseKey(), {.readOnly = true});
  return c.scalarText("PRAGMA integrity_check");
}

}  // namespace

// The setting maps 0 to every start, 1 to Mondays and 2 to the first of the month; any other
// value, negative ones included, is never due.
TEST(TillBackup, ScheduleTable) {
  struct Case {
    const char* name;
    int every;
    QDate day;
    bool due;
  };
  const Case cases[] = {
      {"every start, Tuesday", 0, kTuesday, true},
      {"Mondays, on a Monday", 1, kMonday, true},
      {"Mondays, on a Tuesday", 1, kTuesday, false},
      {"first of month, on the 1st", 2, kFirstOfMonth, true},
      {"first of month, on the 2nd", 2, kFirstOfMonth.addDays(1), false},
      {"first of month, on a Monday", 2, kMonday, false},
      {"other value", 3, kMonday, false},
      {"negative", -1, kFirstOfMonth, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BackupDueAtStart(c.every, c.day), c.due);
  }
}

TEST(TillBackup, DailyCopyIsWrittenAndOverwritesOneOfTheSameDay) {
  TillHarness h;
  MakeBackupFolder(h);
  // The same day's name already holds plain text, so an "ok" integrity check afterwards shows it
  // was replaced by a real database.
  const QString target = BackupFile(h, "2024-03-04.nBAK");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older copy of the day");
  old.close();

  const auto status = BackupDatabaseDaily(h.conn(), h.shop.dir(), kMonday);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "数据库备份成功");
  EXPECT_EQ(IntegrityOf(target), "ok");
  db::Connection copy(target.toStdString(), db::DatabaseKey(), {.readOnly = true});
  // Reading the harness's cashier row shows the copy holds the shop's data.
  EXPECT_EQ(copy.scalarText("SELECT seller FROM seller WHERE admin=0"), "收银员");
}

TEST(TillBackup, ManualCopyOfTheDayMeansNothingIsDone) {
  // A manual copy of the day, whatever the case of its suffix, means no daily copy is made and
  // nothing is reported.
  for (const char* name : {"2024-03-04.sBAK", "2024-03-04.sBak"}) {
    SCOPED_TRACE(name);
    TillHarness h;
    MakeBackupFolder(h);
    QFile manual(BackupFile(h, name));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    EXPECT_FALSE(BackupDatabaseDaily(h.conn(), h.shop.dir(), kMonday));
    EXPECT_FALSE(QFileInfo::exists(BackupFile(h, "2024-03-04.nBAK")));
  }
}

TEST(TillBackup, MissingFolderIsReportedAndNotMade) {
  TillHarness h;
  const auto status = BackupDatabaseDaily(h.conn(), h.shop.dir(), kMonday);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "备份出错，请检查数据库！");
  // The function must not create the folder it found missing.
  EXPECT_FALSE(QFileInfo::exists(h.shop.file("数据库备份")));
}

TEST(TillBackup, FailedCopyLeavesTheEarlierBackup) {
  TillHarness h;
  MakeBackupFolder(h);
  const QString target = BackupFile(h, "2024-03-04.nBAK");
  ASSERT_EQ(BackupDatabaseDaily(h.conn(), h.shop.dir(), kMonday).value_or(""), "数据库备份成功");
  const qint64 size = QFileInfo(target).size();
  // The copy is written beside the target first; a folder in its way makes it fail.
  QDir(h.shop.dir()).mkpath("数据库备份/2024-03-04.nBAK.tmp/blocked");
  // A sale added after the first copy; a count of 0 in the kept file shows the failed second copy
  // did not replace it.
  h.conn().exec("INSERT INTO sales (sales_No, sales_name) VALUES ('01', '小王')");

  EXPECT_EQ(BackupDatabaseDaily(h.conn(), h.shop.dir(), kMonday).value_or(""), "备份出错，请检查数据库！");
  EXPECT_EQ(QFileInfo(target).size(), size);
  EXPECT_EQ(IntegrityOf(target), "ok");
  db::Connection copy(target.toStdString(), db::DatabaseKey(), {.readOnly = true});
  EXPECT_EQ(copy.scalarText("SELECT count(*) FROM sales"), "0");
}

TEST(TillBackup, CopyTakenWhileAnotherProgramWritesIsSound) {
  TillHarness h;
  MakeBackupFolder(h);
  // Another program inserts rows in transactions of 20, and the test waits until two blocks are
  // committed before copying.
  test::BlockWriter writer(h.shop.dbPath(), "INSERT INTO goods (barcode, name, price) VALUES (?, '商品', 1.5)", 20);
  writer.waitForBlocks(2);
  int overlapped = 0;
  for (int week = 0; week < 2; ++week) {
    // Two Mondays a week apart give two different file names.
    const QDate d = kMonday.addDays(week * 7);
    SCOPED_TRACE(d.toString().toStdString());
    const int before = writer.blocks();
    EXPECT_EQ(BackupDatabaseDaily(h.conn(), h.shop.dir(), d).value_or(""), "数据库备份成功");
    const int after = writer.blocks();
    overlapped += after - before;
    const QString file = BackupFile(h, d.toString("yyyy-MM-dd") + ".nBAK");
    db::Connection copy(file.toStdString(), db::DatabaseKey(), {.readOnly = true});
    EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), "ok");
    // Whole transactions only, from while the copy ran: blocks of 20 rows.
    const int rows = std::stoi(copy.scalarText("SELECT count(*) FROM goods WHERE name='商品'"));
    // A row count that is a multiple of 20 means no half-written transaction, and the number of
    // blocks must lie between the count before the copy and one more than the count after it.
    EXPECT_EQ(rows % 20, 0) << rows;
    EXPECT_GE(rows / 20, before);
    EXPECT_LE(rows / 20, after + 1);
  }
  writer.stop();
  // At least one block committed during a copy, so the test did exercise copying while another
  // program wrote.
  EXPECT_GT(overlapped, 0) << "no write was committed while a copy ran";
}

TEST(TillBackup, LatestBackupIsRefreshedOnlyWhenItExists) {
  TillHarness h;
  MakeBackupFolder(h);
  const QString latest = BackupFile(h, "最新备份.nBAK");
  // With no existing file, nothing is refreshed or created; once a stale file exists, it is
  // replaced by a sound copy.
  EXPECT_FALSE(RefreshLatestBackup(h.conn(), h.shop.dir()));
  EXPECT_FALSE(QFileInfo::exists(latest));

  QFile f(latest);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("stale");
  f.close();
  EXPECT_TRUE(RefreshLatestBackup(h.conn(), h.shop.dir()));
  EXPECT_EQ(IntegrityOf(latest), "ok");
}
