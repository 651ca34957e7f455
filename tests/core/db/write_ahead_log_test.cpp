// The live file in the write-ahead log: the programs' connections put it
// there, its log and index are for the owner only, the log stays bounded and
// goes with the last connection, and a new shop file leaves no old log beside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/schema.h"
#include "common/core/db/upgrade.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::string JournalMode(const std::string& path) {
  Connection c(path, DatabaseKey());
  return c.scalarText("PRAGMA journal_mode");
}

bool LogLeft(const std::string& path) {
  return fs::exists(LogPathFor(path)) || fs::exists(LogIndexPathFor(path));
}

}  // namespace

TEST(WriteAheadLog, AProgramsConnectionPutsAnOlderFileInTheLog) {
  TempShop shop;
  {
    Connection c(shop.dbPath(), DatabaseKey());
    ASSERT_EQ(c.scalarText("PRAGMA journal_mode=DELETE"), "delete");  // as an older install left it
  }
  const auto conn = OpenShopDatabase(shop.dbPath());
  EXPECT_EQ(conn->scalarText("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(conn->scalarText("PRAGMA journal_size_limit"), std::to_string(kLogSizeLimit));
}

TEST(WriteAheadLog, TheLogAndItsIndexAreTheOwnersOnly) {
  TempShop shop;
  const std::string log = LogPathFor(shop.dbPath()), index = LogIndexPathFor(shop.dbPath());
  {
    // An older run left the file and its log readable by all.
    auto c = std::make_unique<Connection>(shop.dbPath(), DatabaseKey());
    c->exec("UPDATE shop_info SET shop_name = '店'");
    for (const std::string& p : {shop.dbPath(), log, index}) {
      ASSERT_TRUE(fs::exists(p)) << p;
      fs::permissions(p, fs::perms(0644), fs::perm_options::replace);
    }
    const auto program = OpenShopDatabase(shop.dbPath());
    for (const std::string& p : {shop.dbPath(), log, index}) EXPECT_EQ(ModeOf(p), 0600u) << p;
  }
}

TEST(WriteAheadLog, TheLogStaysBoundedAndGoesWithTheLastConnection) {
  TempShop shop;
  const std::string log = LogPathFor(shop.dbPath());
  {
    const auto conn = OpenShopDatabase(shop.dbPath());
    conn->execScript("PRAGMA synchronous=OFF; CREATE TABLE bulk (x)");
    // Some 40 MB through the log, a sale's worth at a time.
    for (int i = 0; i < 2000; ++i) {
      Transaction t(*conn);
      conn->exec("INSERT INTO bulk SELECT randomblob(20000)");
      t.commit();
      ASSERT_LE(fs::file_size(log), static_cast<uintmax_t>(kLogSizeLimit)) << "after commit " << i;
    }
  }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(LogIndexPathFor(shop.dbPath())));
  EXPECT_EQ(JournalMode(shop.dbPath()), "wal");
}

// Whatever a program did with the file, its log and index go when it lets go
// of it, or every start and exit would leave two files beside dat.db.
TEST(WriteAheadLog, NoLogIsLeftOnceTheProgramsConnectionCloses) {
  struct Case {
    const char* name;
    void (*run)(const std::string& path);
  };
  const Case cases[] = {
      {"closed after a read",
       [](const std::string& path) {
         (void)OpenShopDatabase(path)->scalarText("SELECT count(*) FROM seller");
       }},
      {"closed after a save",
       [](const std::string& path) {
         const auto conn = OpenShopDatabase(path);
         Transaction t(*conn);
         conn->exec("UPDATE shop_info SET shop_name = '店'");
         t.commit();
       }},
      {"closed after a refused open, as the starts report it",
       [](const std::string& path) {
         Connection(path, DatabaseKey()).execScript("DROP TABLE seller");
         try {
           (void)PrepareShopDatabase(*OpenShopDatabase(path));
           ADD_FAILURE() << "a file without seller was not refused";
         } catch (const std::exception& e) {
           EXPECT_NE(OpenFailureMessage(path, e).find("缺少本系统的数据表"), std::string::npos);
         }
       }},
      {"checked read-only",
       [](const std::string& path) { EXPECT_TRUE(CheckShopFile(path, DatabaseKey()).sound()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    (void)OpenShopDatabase(shop.dbPath());  // the file in the log, as the programs leave it
    ASSERT_FALSE(LogLeft(shop.dbPath()));
    c.run(shop.dbPath());
    EXPECT_FALSE(fs::exists(LogPathFor(shop.dbPath())));
    EXPECT_FALSE(fs::exists(LogIndexPathFor(shop.dbPath())));
    EXPECT_EQ(JournalMode(shop.dbPath()), "wal");
  }
}

// A reader beside a program: it writes nothing, and takes neither the log nor
// the program's unfolded rows with it when it closes.
TEST(WriteAheadLog, AReadOnlyConnectionWritesNothingAndLeavesTheProgramsLog) {
  TempShop shop;
  const auto program = OpenShopDatabase(shop.dbPath());
  program->execScript("PRAGMA wal_autocheckpoint=0");
  program->exec("UPDATE shop_info SET shop_name = '在用'");
  const auto fileBefore = fs::file_size(shop.dbPath());
  {
    Connection reader(shop.dbPath(), DatabaseKey(), {.readOnly = true});
    EXPECT_EQ(reader.scalarText("SELECT shop_name FROM shop_info"), "在用");
    try {
      reader.exec("UPDATE shop_info SET shop_name = '别动'");
      ADD_FAILURE() << "a read-only connection wrote";
    } catch (const DbError& e) {
      EXPECT_EQ(e.code() & 0xff, SQLITE_READONLY);
    }
  }
  EXPECT_TRUE(fs::exists(LogPathFor(shop.dbPath())));
  EXPECT_EQ(fs::file_size(shop.dbPath()), fileBefore);
  EXPECT_EQ(program->scalarText("SELECT shop_name FROM shop_info"), "在用");
}

TEST(WriteAheadLog, ANewShopFileIsInTheLogAndLeavesNoOldLogBeside) {
  TempShop shop({.noDatabase = true});
  const std::string path = shop.dbPath();
  CreateInstalledDatabase(path);
  EXPECT_EQ(JournalMode(path), "wal");
  for (const std::string& p : {LogPathFor(path), LogIndexPathFor(path), path + ".new"})
    EXPECT_FALSE(fs::exists(p)) << p;

  // A crashed program left committed rows in the old file's log: written
  // over, the new file gets none of them.
  {
    Connection c(path, DatabaseKey());
    c.execScript("PRAGMA wal_autocheckpoint=0");
    c.exec("UPDATE shop_info SET shop_name = '旧店'");
    fs::copy_file(path, path + ".crashed");
    fs::copy_file(LogPathFor(path), LogPathFor(path) + ".crashed");
  }
  fs::rename(path + ".crashed", path);
  fs::rename(LogPathFor(path) + ".crashed", LogPathFor(path));
  {
    // Read from a copy of the pair: the last connection to close folds its log in.
    const std::string probe = path + ".probe";
    fs::copy_file(path, probe);
    fs::copy_file(LogPathFor(path), LogPathFor(probe));
    ASSERT_EQ(
        Connection(probe, DatabaseKey(), {.readOnly = true}).scalarText("SELECT shop_name FROM shop_info"),
        "旧店");
  }
  ASSERT_TRUE(fs::exists(LogPathFor(path)));
  CreateInstalledDatabase(path, {.overwrite = true});
  EXPECT_FALSE(fs::exists(LogPathFor(path)));
  Connection fresh(path, DatabaseKey());
  EXPECT_EQ(fresh.scalarText("SELECT shop_name FROM shop_info"), "");
}

TEST(WriteAheadLog, ANewShopFileIsNotWrittenOverAFileAProgramHasOpen) {
  TempShop shop;
  const auto program = OpenShopDatabase(shop.dbPath());
  program->exec("UPDATE shop_info SET shop_name = '在用'");
  EXPECT_THROW(CreateInstalledDatabase(shop.dbPath(), {.overwrite = true}), DbError);
  EXPECT_EQ(program->scalarText("SELECT shop_name FROM shop_info"), "在用");
  EXPECT_FALSE(fs::exists(shop.dbPath() + ".new"));
}
