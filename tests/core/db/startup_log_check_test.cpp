// The start's look at a log a crash left beside dat.db: the file's own log
// is played and folded in, nothing lost; an older session's log beside a
// backup copied over dat.db by hand, or another shop's log, is set aside
// under a dated name and the backup opens as it is, whole.
#include "common/core/db/startup_log_check.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/db/upgrade.h"
#include "common/core/db/wal_frames.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::CrashAfterCommits;
using shop::test::CrashOptions;
using shop::test::FileSha;
using shop::test::RowsMarked;
using shop::test::TempShop;
namespace fs = std::filesystem;
using Outcome = StartLogCheck::Outcome;

namespace {

enum class Before {
  Nothing,         // the program starts again after its crash
  BackupOver,      // a backup the programs made, copied over dat.db by hand
  HandCopyOver,    // a copy of dat.db itself (in the log's mode) taken earlier, copied back
  ForeignLogOver,  // another shop's crash-left log put beside dat.db
};

struct Row {
  const char* name;
  CrashOptions crash;
  Before before;
  Outcome want;
  LogRefusal why;
};

int RowsIn(const std::string& dbPath, const char* mark) { return RowsMarked(dbPath, mark); }

}  // namespace

TEST(StartLogCheck, PlaysTheFilesOwnLogAndSetsAnyOtherAside) {
  const CrashOptions small{.commits = 7};
  const CrashOptions folded{.commits = 300, .folded = true};
  const Row rows[] = {
      {"a crash-left log of the file's own, small", small, Before::Nothing, Outcome::Folded,
       LogRefusal::None},
      {"a crash-left log of the file's own, folded", folded, Before::Nothing, Outcome::Folded,
       LogRefusal::None},
      {"an older session's small log beside a hand-restored backup", small, Before::BackupOver,
       Outcome::SetAside, LogRefusal::Older},
      // Played, this one gives "btreeInitPage() returns error code 11".
      {"an older session's folded log beside a hand-restored backup", folded, Before::BackupOver,
       Outcome::SetAside, LogRefusal::Damages},
      {"an older session's log beside a hand copy of dat.db put back", small, Before::HandCopyOver,
       Outcome::SetAside, LogRefusal::Older},
      {"another shop's log", small, Before::ForeignLogOver, Outcome::SetAside, LogRefusal::None},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempShop shop;
    const std::string db = shop.dbPath();
    const std::string backup = shop.dir().toStdString() + "数据库备份.nBAK";
    const std::string handCopy = shop.dir().toStdString() + "copy-of-dat.db";
    {
      const auto c = OpenShopDatabase(db);
      for (int i = 0; i < 3; ++i) c->exec("INSERT INTO goodschange (remark) VALUES ('备份前')");
      ASSERT_EQ(CopyDatabase(*c, backup), "");
    }
    fs::copy_file(db, handCopy);  // closed: the file alone holds everything
    QTemporaryDir otherShop;
    const std::string otherDb = (otherShop.path() + "/dat.db").toStdString();
    if (r.before == Before::ForeignLogOver) {
      CreateInstalledDatabase(otherDb);
      CrashAfterCommits(otherDb, r.crash);
    } else {
      CrashAfterCommits(db, r.crash);
    }
    const std::string log = LogPathFor(r.before == Before::ForeignLogOver ? otherDb : db);
    ASSERT_TRUE(ReadLogFrames(log).replays());
    const std::string logSha = FileSha(log);
    switch (r.before) {
      case Before::Nothing:
        break;
      case Before::BackupOver:
        fs::copy_file(backup, db, fs::copy_options::overwrite_existing);
        break;
      case Before::HandCopyOver:
        shop::test::AfterTheFileClockMoves(log);
        fs::copy_file(handCopy, db, fs::copy_options::overwrite_existing);
        break;
      case Before::ForeignLogOver:
        fs::rename(log, LogPathFor(db));
        fs::rename(LogIndexPathFor(otherDb), LogIndexPathFor(db));
        break;
    }
    const std::string fileSha = FileSha(db);

    shop::test::FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15)));
    const StartLogCheck got = CheckLogAtStart(db, clock);
    EXPECT_EQ(got.outcome, r.want);
    EXPECT_FALSE(fs::exists(LogPathFor(db))) << "a log is left where SQLite would play it";
    for (const auto& e : fs::directory_iterator(shop.dir().toStdString()))
      EXPECT_NE(e.path().filename().string().rfind(".shop-check-", 0), 0u) << "a check's copies are left";
    if (r.want == Outcome::Folded) {
      // dat.db alone holds the whole session.
      const std::string alone = shop.dir().toStdString() + "alone.db";
      fs::copy_file(db, alone);
      EXPECT_EQ(RowsIn(alone, "崩溃前"), r.crash.commits);
      EXPECT_EQ(RowsIn(alone, "备份前"), 3);
      EXPECT_EQ(shop::test::IntegrityCheck(alone), "ok");
      EXPECT_TRUE(got.notice.empty());
    } else {
      // Nothing of the file changed, and the log is kept as it was.
      EXPECT_EQ(FileSha(db), fileSha);
      EXPECT_EQ(got.setAside.log, "dat.db-wal.2024-05-01-093015");
      EXPECT_EQ(got.setAside.index, "dat.db-shm.2024-05-01-093015");
      EXPECT_EQ(FileSha(shop.dir().toStdString() + got.setAside.log), logSha);
      if (r.why != LogRefusal::None) {
        EXPECT_EQ(got.why, r.why);
      }
      EXPECT_NE(got.notice.find(got.setAside.log), std::string::npos) << got.notice;
      EXPECT_NE(got.notice.find(NotOwnReason(got.why, false)), std::string::npos) << got.notice;
      EXPECT_EQ(RowsIn(db, "崩溃前"), 0);
      EXPECT_EQ(RowsIn(db, "备份前"), 3);
      EXPECT_EQ(shop::test::IntegrityCheck(db), "ok");
    }
    // And the programs open it.
    const auto program = OpenShopDatabase(db);
    EXPECT_NO_THROW((void)PrepareShopDatabase(*program));
  }
}

TEST(StartLogCheck, LeavesALogAnotherProgramHasOpenAndAnEmptiedOne) {
  TempShop shop;
  const std::string db = shop.dbPath();
  {
    const auto running = OpenShopDatabase(db);
    running->execScript("PRAGMA wal_autocheckpoint=0");
    running->exec("INSERT INTO goodschange (remark) VALUES ('在用')");
    const std::string before = FileSha(LogPathFor(db));
    EXPECT_EQ(CheckLogAtStart(db).outcome, Outcome::InUse);
    EXPECT_EQ(FileSha(LogPathFor(db)), before);
    EXPECT_EQ(RowsMarked(db, "在用"), 1);
    // A fold empties the log and leaves it there; a crash then leaves it empty.
    running->execScript("PRAGMA wal_checkpoint(TRUNCATE)");
    fs::copy_file(LogPathFor(db), LogPathFor(db) + ".kept");
  }
  fs::rename(LogPathFor(db) + ".kept", LogPathFor(db));
  ASSERT_EQ(fs::file_size(LogPathFor(db)), 0u);
  EXPECT_EQ(CheckLogAtStart(db).outcome, Outcome::Nothing);
  EXPECT_TRUE(fs::exists(LogPathFor(db)));
}
