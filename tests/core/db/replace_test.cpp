// Replacing dat.db (a restore): a stale journal, candidates that are no shop
// file, and a file still in use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/schema.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened, including a missing one, hashes to an empty array.
QByteArray FileHash(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Opens its own connection with the shop key for each read, so the result shows the file as it now
// lies.
std::string ShopName(const std::string& path) {
  Connection c(path, DatabaseKey());
  return c.scalarText("SELECT shop_name FROM shop_info");
}

// A child process commits a sale's worth of rows into dat.db, then writes
// with a tiny page cache, so changed pages reach the file (or its log)
// before the commit, and is killed mid-transaction: the hot journal or the
// log it leaves is what a till crash leaves.
void CrashWriterMidTransaction(const std::string& dbPath) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      Connection w(dbPath, DatabaseKey());
      // An 8-page cache makes changed pages spill to the file or its log long before any commit,
      // and no automatic checkpoint folds the log away.
      w.execScript("PRAGMA cache_size=8; PRAGMA wal_autocheckpoint=0");
      // Committed on its own before the transaction opens: the only one of the child's rows that
      // should survive.
      w.exec("INSERT INTO goodschange (remark) VALUES ('提交了')");
      w.execScript("BEGIN IMMEDIATE");
      w.exec("UPDATE shop_info SET shop_name=?", "写了一半");
      // 3000 rows of 400 bytes are far more than 8 cached pages hold.
      for (int i = 0; i < 3000; ++i)
        w.exec("INSERT INTO goodschange (remark) VALUES (?)", std::string(400, 'x'));
      ::kill(::getpid(), SIGKILL);  // with the transaction open
    } catch (const std::exception& e) {
      // A failure in the child is printed and ends in exit code 1, which the parent's SIGKILL
      // check then rejects.
      std::fprintf(stderr, "child writer: %s\n", e.what());
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Only a death by SIGKILL shows that the child reached its open transaction.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace

TEST(Replace, WhatACrashedWriterLeftIsNotPlayedOntoTheNewFile) {
  struct Row {
    const char* name;
    const char* journalMode;  // of the live file
    const char* left;         // what the crash leaves beside it
  };
  for (const Row& row :
       {Row{"an older file's journal", "DELETE", "-journal"}, Row{"the write-ahead log", "WAL", "-wal"}}) {
    SCOPED_TRACE(row.name);
    TempShop shop;
    const std::string candidate = shop.dir().toStdString() + "candidate.nBAK";
    const std::string kept = shop.dir().toStdString() + "dat.dbbak";
    {
      auto live = shop.openConnection();
      // Runs once with a rollback journal and once with the write-ahead log, so each crash leaves
      // its own kind of file.
      live->execScript(std::string("PRAGMA journal_mode=") + row.journalMode);
      live->exec("UPDATE shop_info SET shop_name=?", "旧店");
      // 2000 rows of 300 random bytes give the live file many pages for the crashed writer to
      // spill over.
      live->execScript(
          "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
          "WHERE i < 2000) INSERT INTO filler SELECT randomblob(300) FROM n;");
      // The backup to restore: a copy of this very shop (same salt) with other content.
      ASSERT_EQ(CopyDatabase(*live, candidate), "");
      Connection c(candidate, DatabaseKey());
      c.exec("UPDATE shop_info SET shop_name=?", "从备份来");
      // Emptying filler makes the candidate differ from the live file in its rows as well as in
      // the shop name.
      c.execScript("DELETE FROM filler");
    }

    CrashWriterMidTransaction(shop.dbPath());
    const std::string left = shop.dbPath() + row.left;
    ASSERT_TRUE(fs::exists(left));
    // The crash did leave a non-empty journal or log, so the replace must face it.
    ASSERT_GT(fs::file_size(left), 0u);

    // An empty result means the replace succeeded; the file it replaces is kept at the kept path.
    EXPECT_EQ(ReplaceDatabaseVerified(candidate, shop.dbPath(), DatabaseKey(), {.keepOldAs = kept}), "");
    for (const char* suffix : {"-journal", "-wal", "-shm"})
      EXPECT_FALSE(fs::exists(shop.dbPath() + suffix)) << suffix;
    Connection fresh(shop.dbPath(), DatabaseKey());
    // The new file is whole and holds the candidate's content, with none of the crashed writer's
    // half-written pages played onto it.
    EXPECT_EQ(fresh.scalarText("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(fresh.scalarText("SELECT shop_name FROM shop_info"), "从备份来");
    EXPECT_EQ(fresh.scalarText("SELECT count(*) FROM filler"), "0");
    EXPECT_FALSE(fs::exists(shop.dbPath() + ".before-restore"));
    // The old file kept is whole and one file: what the crashed writer had
    // committed is in it, what it had not is not.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(kept + suffix)) << suffix;
    Connection old(kept, DatabaseKey());
    // The uncommitted name 写了一半 is absent, the committed row is there once, and none of the 3000
    // uncommitted rows are.
    EXPECT_EQ(old.scalarText("SELECT shop_name FROM shop_info"), "旧店");
    EXPECT_EQ(old.scalarText("SELECT count(*) FROM goodschange WHERE remark='提交了'"), "1");
    EXPECT_EQ(old.scalarText("SELECT count(*) FROM goodschange WHERE remark<>'提交了'"), "0");
  }
}

TEST(Replace, ACandidatesLogComesAlongAndTheNewFileIsOneFile) {
  TempShop shop;
  TempShop other;
  // The candidate is another folder's dat.db, left with rows still in its log.
  auto writer = OpenShopDatabase(other.dbPath());
  // With automatic checkpoints off, the renamed shop stays in the other file's log, not in its
  // main file.
  writer->execScript("PRAGMA wal_autocheckpoint=0");
  writer->exec("UPDATE shop_info SET shop_name=?", "日志里的店名");
  ASSERT_GT(fs::file_size(LogPathFor(other.dbPath())), 0u);
  // The writer still has the candidate open while it is replaced from, and is closed only
  // afterwards.
  EXPECT_EQ(ReplaceDatabaseVerified(other.dbPath(), shop.dbPath(), DatabaseKey()), "");
  writer.reset();
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    EXPECT_FALSE(fs::exists(shop.dbPath() + suffix)) << suffix;
  Connection fresh(shop.dbPath(), DatabaseKey(), {.readOnly = true});
  // Opened read-only, the new file reports the delete journal mode: a single file with no log of
  // its own.
  EXPECT_EQ(fresh.scalarText("PRAGMA journal_mode"), "delete");
  // The name that lay only in the candidate's log reached the new file.
  EXPECT_EQ(fresh.scalarText("SELECT shop_name FROM shop_info"), "日志里的店名");
}

TEST(Replace, CandidatesThatAreNoShopFileAreRefusedAndDatDbIsUntouched) {
  struct Row {
    const char* name;
    std::function<std::string(TempShop&)> make;  // returns the candidate's path
    const char* want;
  };
  // Builds a row's maker: it writes the given bytes into a file in the shop folder and returns
  // that file's path.
  const auto bytes = [](const char* file, QByteArray content) {
    return [=](TempShop& s) {
      s.writeFile(file, content);
      return s.file(file).toStdString();
    };
  };
  const Row rows[] = {
      {"empty file", bytes("empty.nBAK", {}), "不是本系统的数据库文件（空文件）"},
      {"random bytes", bytes("random.nBAK", QByteArray(8192, '\x5a')), "不是本系统的数据库文件，或密钥不符"},
      {"truncated shop file",
       [](TempShop& s) {
         TempShop other;
         other.openConnection()->execScript(
             "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
             "i+1 FROM n WHERE i < 500) INSERT INTO filler SELECT randomblob(500) FROM n;");
         const std::string out = s.file("cut.nBAK").toStdString();
         fs::copy_file(other.dbPath(), out);
         // Halving a file of 500 rows of 500 bytes cuts away half its pages, so it must read as
         // damaged.
         fs::resize_file(out, fs::file_size(out) / 2);
         return out;
       },
       "数据库文件已损坏"},
      {"shop file with another key",
       [](TempShop& s) {
         const std::string out = s.file("otherkey.nBAK").toStdString();
         CreateInstalledDatabase(out, {.key = "other"});
         return out;
       },
       "不是本系统的数据库文件，或密钥不符"},
      {"unencrypted shop file",
       [](TempShop& s) {
         const std::string out = s.file("plain.nBAK").toStdString();
         // An empty key gives a file without encryption that still holds the shop's base tables.
         Connection c(out, "", {.create = true});
         CreateBaseTables(c);
         return out;
       },
       "不是本系统的数据库文件（未加密的数据库）"},
      {"right key, no shop tables",
       [](TempShop& s) {
         const std::string out = s.file("foreign.nBAK").toStdString();
         Connection c(out, DatabaseKey(), {.create = true});
         c.execScript("CREATE TABLE notes (a); INSERT INTO notes VALUES (1);");
         return out;
       },
       "不是本系统的数据库文件（缺少本系统的数据表）"},
      {"folder named dat.db",
       [](TempShop& s) {
         QDir(s.dir()).mkpath("sub/dat.db");
         return s.file("sub/dat.db").toStdString();
       },
       "不是本系统的数据库文件（这是一个文件夹）"},
      {"missing file", [](TempShop& s) { return s.file("nothing.nBAK").toStdString(); }, "文件不存在"},
  };
  for (const auto& r : rows) {
    // A fresh shop for each row, with a known name to check after the refusal.
    TempShop shop;
    shop.openConnection()->exec("UPDATE shop_info SET shop_name=?", "好店");
    const QByteArray before = FileHash(shop.dbPath());
    const std::string candidate = r.make(shop);
    EXPECT_EQ(ReplaceDatabaseVerified(candidate, shop.dbPath(), DatabaseKey()), r.want) << r.name;
    // A refusal leaves dat.db byte for byte as before, with its name, and no .restore file beside
    // it.
    EXPECT_EQ(FileHash(shop.dbPath()), before) << r.name;
    EXPECT_EQ(ShopName(shop.dbPath()), "好店") << r.name;
    EXPECT_FALSE(fs::exists(shop.dbPath() + ".restore")) << r.name;
  }
}

TEST(Replace, RefusedWhileAProgramOrAConnectionHoldsTheFile) {
  struct Row {
    const char* name;
    // The holder returned is kept alive for the block, so the file stays held while the replace is
    // tried.
    std::function<std::shared_ptr<void>(const std::string&)> hold;
  } rows[] = {
      {"a program's shared lock",
       [](const std::string& p) { return std::make_shared<DbFileLock>(p, DbFileLock::Mode::Shared); }},
      {"an open program connection",
       [](const std::string& p) { return std::shared_ptr<void>(OpenShopDatabase(p)); }},
  };
  for (const auto& r : rows) {
    TempShop shop;
    TempShop other;
    other.openConnection()->exec("UPDATE shop_info SET shop_name=?", "从备份来");
    {
      auto held = r.hold(shop.dbPath());
      EXPECT_EQ(ReplaceDatabaseVerified(other.dbPath(), shop.dbPath(), DatabaseKey()), "数据库文件正在使用")
          << r.name;
      // The refused replace left the fresh shop's empty name in place.
      EXPECT_EQ(ShopName(shop.dbPath()), "") << r.name;
    }
    // Once the holder is released, the same call goes through.
    EXPECT_EQ(ReplaceDatabaseVerified(other.dbPath(), shop.dbPath(), DatabaseKey()), "") << r.name;
    EXPECT_EQ(ShopName(shop.dbPath()), "从备份来") << r.name;
  }
}

TEST(Replace, KeepsTheReplacedFileAndTakesALockTheCallerHolds) {
  TempShop shop;
  TempShop backup;
  shop.openConnection()->exec("UPDATE shop_info SET shop_name=?", "现在的店");
  backup.openConnection()->exec("UPDATE shop_info SET shop_name=?", "从备份来");
  const std::string kept = shop.dbPath() + "bak";
  {
    // An older kept file gives way to the one replaced now.
    TempShop older;
    older.openConnection()->exec("UPDATE shop_info SET shop_name=?", "更早的");
    // An older file already lies at the kept path before the replace.
    fs::copy_file(older.dbPath(), kept);
  }
  std::string dbPath = shop.dbPath();
  // The caller takes the exclusive lock on dat.db first and passes it in as heldLock.
  DbFileLock mine(dbPath, DbFileLock::Mode::Exclusive);
  ASSERT_TRUE(mine.held());
  EXPECT_EQ(
      ReplaceDatabaseVerified(backup.dbPath(), dbPath, DatabaseKey(), {.keepOldAs = kept, .heldLock = &mine}),
      "");
  EXPECT_EQ(ShopName(dbPath), "从备份来");
  // The kept path now holds the file just replaced, and the older one there is gone.
  EXPECT_EQ(ShopName(kept), "现在的店");
  // Without the held lock the same call finds the file taken: by this very lock.
  EXPECT_EQ(ReplaceDatabaseVerified(backup.dbPath(), dbPath, DatabaseKey(), {.keepOldAs = kept}),
            "数据库文件正在使用");
  // The refused call left the kept file untouched as well.
  EXPECT_EQ(ShopName(kept), "现在的店");
}
