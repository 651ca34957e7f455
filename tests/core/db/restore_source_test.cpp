// A restore never changes the file it restores from: a log beside the
// candidate comes along only when it is the candidate's own, a candidate on a
// read-only medium restores, and the kept old file is the live file as it
// was, whole, whatever log lay beside it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <map>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/own_log.h"
#include "common/core/db/schema.h"
#include "common/core/db/wal_frames.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/read_only_folder.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::CrashAfterCommits;
using shop::test::FileSha;
using shop::test::RowsMarked;
using shop::test::TempShop;
namespace fs = std::filesystem;

namespace {

// Every file of a folder and its content.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  // Keyed by file name and valued by FileSha, so two maps are equal only when the same names hold
  // the same content; only the folder's top level is read, not its subfolders.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = FileSha(e.path());
  return out;
}

// One exec per row, each with remark set to mark, so RowsMarked can later count exactly these rows
// by that mark.
void AddRows(Connection& c, int n, const char* mark) {
  for (int i = 0; i < n; ++i) c.exec("INSERT INTO goodschange (remark) VALUES (?)", mark);
}

// Another shop's log, as a crash left it, moved beside `dbPath`.
void PutAnotherShopsLogBeside(const std::string& dbPath) {
  // The other shop lives in a temporary folder that is removed when this function returns; only
  // its log and index outlive it, because they are renamed out first.
  QTemporaryDir other;
  const std::string otherDb = (other.path() + "/dat.db").toStdString();
  CreateInstalledDatabase(otherDb);
  // Four commits marked 别家 are left in the log; the tests count 别家 rows afterwards and expect 0,
  // so none of them may be played into the shop.
  CrashAfterCommits(otherDb, {.commits = 4, .mark = "别家"});
  // Both the log and its index take the names that dbPath's own log and index would have, so
  // beside dbPath they look like its own.
  fs::rename(LogPathFor(otherDb), LogPathFor(dbPath));
  fs::rename(LogIndexPathFor(otherDb), LogIndexPathFor(dbPath));
}

struct Candidate {
  std::string path;
  int rows;            // the rows marked "备份" a restore of it must give
  bool logComesAlong;  // the log beside it is its own
};

}  // namespace

TEST(RestoreSource, ALogBesideTheCandidateComesAlongOnlyWhenItIsItsOwn) {
  struct Row {
    const char* name;
    std::function<Candidate(const std::string& stick)> make;
  };
  // Each row builds a candidate on the stick and says how many 备份 rows the restored shop must hold
  // and whether the log beside it is the candidate's own.
  const Row rows[] = {
      {"its own log, left by a crash",
       [](const std::string& stick) {
         TempShop other;
         AddRows(*other.openConnection(), 3, "备份");
         // 3 rows committed before plus 5 crash commits, all marked 备份, so the restored shop holds
         // 3 + 5 = 8 rows only when the crash-left log is played in.
         CrashAfterCommits(other.dbPath(), {.commits = 5, .mark = "备份"});
         // Only the database and its log are copied, not the index, each under its own file name
         // on the stick.
         for (const std::string& p : {other.dbPath(), LogPathFor(other.dbPath())})
           fs::copy_file(p, stick + "/" + fs::path(p).filename().string());
         return Candidate{stick + "/dat.db", 8, true};
       }},
      {"an older log of the same shop beside a newer file",
       [](const std::string& stick) {
         TempShop other;
         const auto c = OpenShopDatabase(other.dbPath());
         // With the automatic checkpoint off, the 20 rows stay in the log, so the copies taken
         // next are a file plus a log that holds those rows.
         c->execScript("PRAGMA wal_autocheckpoint=0");
         AddRows(*c, 20, "备份");
         fs::copy_file(other.dbPath(), stick + "/dat.db");
         fs::copy_file(LogPathFor(other.dbPath()), stick + "/dat.db-wal");
         // 40 more rows, then the truncating checkpoint folds all 60 into the file itself; that
         // file later overwrites the stick's dat.db.
         AddRows(*c, 40, "备份");
         c->execScript("PRAGMA wal_checkpoint(TRUNCATE)");
         shop::test::AfterTheFileClockMoves(stick + "/dat.db-wal");
         fs::copy_file(other.dbPath(), stick + "/dat.db", fs::copy_options::overwrite_existing);
         // 60 rows: the newer file alone already holds them, so the older 20-row log beside it
         // must not be played.
         return Candidate{stick + "/dat.db", 60, false};
       }},
      {"another shop's log beside a backup",
       [](const std::string& stick) {
         TempShop other;
         const auto c = OpenShopDatabase(other.dbPath());
         AddRows(*c, 6, "备份");
         const std::string backup = stick + "/最新备份.nBAK";
         EXPECT_EQ(CopyDatabase(*c, backup), "");
         // The backup holds 6 rows and gets another shop's log beside it; only the 6 rows may come
         // through.
         PutAnotherShopsLogBeside(backup);
         return Candidate{backup, 6, false};
       }},
      {"an older session's folded log beside a backup (it would damage it)",
       [](const std::string& stick) {
         TempShop other;
         const std::string backup = stick + "/最新备份.nBAK";
         {
           const auto c = OpenShopDatabase(other.dbPath());
           AddRows(*c, 6, "备份");
           EXPECT_EQ(CopyDatabase(*c, backup), "");
         }
         // 300 folded commits make a log from a later session of the same shop; the row name says
         // that playing it would damage the backup, so only its 6 rows count.
         CrashAfterCommits(other.dbPath(), {.commits = 300, .folded = true, .mark = "备份"});
         fs::copy_file(LogPathFor(other.dbPath()), LogPathFor(backup));
         return Candidate{backup, 6, false};
       }},
  };
  // Each row gets its own shop to restore into and its own stick folder, both removed at the end
  // of the iteration.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempShop shop;
    QTemporaryDir stickDir;
    const std::string stick = stickDir.path().toStdString();
    const Candidate cand = r.make(stick);
    // Every row's log would replay, so the outcome rests on the restore's choice of whether to
    // play it, not on a broken log.
    ASSERT_TRUE(ReadLogFrames(LogPathFor(cand.path)).replays());
    // The stick is snapshotted once and compared after both the verify and the replace, so either
    // step changing it is caught.
    const auto before = FilesOf(stick);

    EXPECT_EQ(VerifyDatabaseFile(cand.path, DatabaseKey(), shop.dir().toStdString()), "");
    EXPECT_EQ(FilesOf(stick), before) << "the look changed the candidate's folder";
    std::string notice;
    // No old file is kept and no lock is held; the notice is collected for the checks below.
    EXPECT_EQ(ReplaceDatabaseVerified(cand.path, shop.dbPath(), DatabaseKey(),
                                      {.keepOldAs = {}, .heldLock = nullptr, .notice = &notice}),
              "");
    EXPECT_EQ(FilesOf(stick), before) << "the restore changed the candidate's folder";

    EXPECT_EQ(RowsMarked(shop.dbPath(), "备份"), cand.rows);
    EXPECT_EQ(RowsMarked(shop.dbPath(), "别家"), 0);
    EXPECT_EQ(shop::test::IntegrityCheck(shop.dbPath()), "ok");
    // Afterwards the shop file stands alone: no rollback journal, log or index beside it.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
      EXPECT_FALSE(fs::exists(shop.dbPath() + suffix)) << suffix;
    // A log that is the candidate's own brings no notice; any other log must be named in the
    // notice as not merged (没有并入).
    if (cand.logComesAlong) {
      EXPECT_EQ(notice, "");
    } else {
      EXPECT_NE(notice.find("备份文件旁的日志文件 " + fs::path(LogPathFor(cand.path)).filename().string() +
                            " 没有并入"),
                std::string::npos)
          << notice;
    }
  }
}

TEST(RestoreSource, ACandidateOnAReadOnlyMediumRestoresAndStaysAsItWas) {
  struct Row {
    const char* name;
    std::function<Candidate(const std::string& stick)> make;
  };
  const Row rows[] = {
      {"a backup the programs made",
       [](const std::string& stick) {
         TempShop other;
         const auto c = OpenShopDatabase(other.dbPath());
         AddRows(*c, 4, "备份");
         EXPECT_EQ(CopyDatabase(*c, stick + "/最新备份.nBAK"), "");
         return Candidate{stick + "/最新备份.nBAK", 4, false};
       }},
      {"a shop file in the log with its own crash-left log",
       [](const std::string& stick) {
         TempShop other;
         AddRows(*other.openConnection(), 2, "备份");
         CrashAfterCommits(other.dbPath(), {.commits = 3, .mark = "备份"});
         for (const std::string& p : {other.dbPath(), LogPathFor(other.dbPath())})
           fs::copy_file(p, stick + "/" + fs::path(p).filename().string());
         // 2 rows plus 3 crash commits, all marked 备份, give 5 only when the log beside the file is
         // played in.
         return Candidate{stick + "/dat.db", 5, true};
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempShop shop;
    QTemporaryDir stickDir;
    const std::string stick = stickDir.path().toStdString();
    const Candidate cand = r.make(stick);
    // The files are made 0444 before the snapshot; the verify and the replace then run inside
    // RunWithFolderReadOnly.
    for (const auto& e : fs::directory_iterator(stick)) fs::permissions(e.path(), fs::perms(0444));
    const auto before = FilesOf(stick);
    const shop::test::ReadOnlyRun run = shop::test::RunWithFolderReadOnly(stick, [&] {
      // A failed verify is returned with a "verify: " prefix, so the result shows which step
      // failed; the replace runs only after a clean verify.
      const std::string checked = VerifyDatabaseFile(cand.path, DatabaseKey(), shop.dir().toStdString());
      if (!checked.empty()) return "verify: " + checked;
      return ReplaceDatabaseVerified(cand.path, shop.dbPath(), DatabaseKey());
    });
    // A non-empty skipped reason skips the test instead of failing it, before the result is looked
    // at.
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.result, "");
    EXPECT_EQ(FilesOf(stick), before);
    EXPECT_EQ(RowsMarked(shop.dbPath(), "备份"), cand.rows);
    EXPECT_EQ(shop::test::IntegrityCheck(shop.dbPath()), "ok");
  }
}

TEST(RestoreSource, TheKeptFileIsTheLiveFileAsItWasBesideAForeignLog) {
  TempShop shop;
  TempShop backup;
  AddRows(*shop.openConnection(), 5, "现在");
  AddRows(*backup.openConnection(), 2, "备份");
  const std::string kept = shop.dir().toStdString() + "dat.dbbak";
  // The live file gets another shop's log beside it before either hash is taken.
  PutAnotherShopsLogBeside(shop.dbPath());
  // The kept file must match this hash byte for byte, which shows that the foreign log was never
  // played into it.
  const std::string liveSha = FileSha(shop.dbPath());
  const std::string logSha = FileSha(LogPathFor(shop.dbPath()));
  std::string notice;
  ASSERT_EQ(ReplaceDatabaseVerified(backup.dbPath(), shop.dbPath(), DatabaseKey(),
                                    {.keepOldAs = kept, .heldLock = nullptr, .notice = &notice}),
            "");
  EXPECT_EQ(RowsMarked(shop.dbPath(), "备份"), 2);
  // The old file kept is the live file itself, untouched by the other log.
  EXPECT_EQ(FileSha(kept), liveSha);
  EXPECT_EQ(shop::test::IntegrityCheck(kept), "ok");
  EXPECT_EQ(RowsMarked(kept, "现在"), 5);
  EXPECT_EQ(RowsMarked(kept, "别家"), 0);
  // And that log is kept beside the shop file under a dated name.
  std::string setAside;
  // The set-aside log is found by the prefix dat.db-wal.; if several files match, the last one
  // found wins.
  for (const auto& e : fs::directory_iterator(shop.dir().toStdString()))
    if (e.path().filename().string().rfind("dat.db-wal.", 0) == 0) setAside = e.path().string();
  ASSERT_FALSE(setAside.empty());
  // The log is set aside unchanged: it has the same hash it had beside the live file.
  EXPECT_EQ(FileSha(setAside), logSha);
  // The notice must say the log was not the original file's own, and must name the set-aside file.
  EXPECT_NE(notice.find("原数据库文件旁的日志文件不属于它"), std::string::npos) << notice;
  EXPECT_NE(notice.find(fs::path(setAside).filename().string()), std::string::npos) << notice;
}
