// An open the programs refuse leaves the file's bytes as they were: the shop's
// tables are looked for, and a file not yet in the log checked, before the
// switch to the log writes its first page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/schema.h"
#include "common/core/db/upgrade.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::FileSha;
using shop::test::TempShop;
namespace fs = std::filesystem;

// Each row leaves a file the shop refuses for its own reason. The message must name that reason
// and say the file was not changed, the file's hash must match, and no journal, log or
// shared-memory file may be left beside it.
TEST(RefusedOpen, KeepsTheBytesOfAFileItRefusesAndSaysWhy) {
  struct Row {
    const char* name;
    std::function<void(const std::string& db)> make;
    const char* words;
  };
  const Row rows[] = {
      {"an empty file", [](const std::string& db) { std::ofstream(db, std::ios::trunc).close(); },
       "不是本系统的数据库文件（空文件）"},
      {"the right key, no shop tables, in the rollback journal",
       [](const std::string& db) {
         fs::remove(db);
         // Created with the shop key but holding only an unrelated table, so the key is right but
         // the shop's tables are missing.
         Connection c(db, DatabaseKey(), {.create = true});
         c.execScript("CREATE TABLE notes (a); INSERT INTO notes VALUES (1);");
       },
       "缺少本系统的数据表"},
      {"a shop file of another key",
       [](const std::string& db) {
         fs::remove(db);
         CreateInstalledDatabase(db, {.key = "other"});
       },
       "不是本系统的数据库文件，或密钥不符"},
      {"a shop file in the rollback journal damaged in a later page",
       [](const std::string& db) {
         {
           Connection c(db, DatabaseKey());
           // 300 rows of 500 random bytes make a file of many pages, and journal_mode=DELETE
           // leaves it as one file in the rollback journal.
           c.execScript(
               "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
               "WHERE i < 300) INSERT INTO filler SELECT randomblob(500) FROM n;");
           ASSERT_EQ(c.scalarText("PRAGMA journal_mode=DELETE"), "delete");
         }
         std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
         // Eight bytes written 100 bytes past the point 20 KiB before the end damage a later page
         // while the first page still opens.
         f.seekp(static_cast<std::streamoff>(fs::file_size(db) - 20 * 1024 + 100));
         f.write("damaged!", 8);
       },
       "数据库文件已损坏"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempShop shop;
    r.make(shop.dbPath());
    const std::string before = FileSha(shop.dbPath());
    std::string message;
    try {
      // Opening and preparing both sit in the try, so a refusal at either step is caught and
      // turned into the message.
      const auto conn = OpenShopDatabase(shop.dbPath());
      (void)PrepareShopDatabase(*conn);
      ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
      message = OpenFailureMessage(shop.dbPath(), e);
    }
    EXPECT_NE(message.find(r.words), std::string::npos) << message;
    EXPECT_NE(message.find("数据库文件未作任何改动"), std::string::npos) << message;
    EXPECT_EQ(FileSha(shop.dbPath()), before);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
      EXPECT_FALSE(fs::exists(shop.dbPath() + suffix)) << suffix;
  }
}
