// What users are told about database errors: our words, never SQLite's text
// or the statement.
#include "common/core/db/db_errors.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "common/core/db/connection.h"
#include "common/core/db/upgrade.h"
#include "common/core/user_error.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;

// Each row pairs an error code and SQLite's text, sometimes with a statement, with the message
// users see. The message follows the code, and the last row shows that text of ours is not passed
// on unless it is marked.
TEST(DbErrors, MessagesAreOursAndHoldNoSql) {
  struct Row {
    const char* name;
    DbError error;
    const char* want;
  } rows[] = {
      {"busy", DbError(SQLITE_BUSY, "database is locked", "UPDATE member SET balance=?"),
       "数据库正忙，请稍后再试"},
      {"locked table", DbError(SQLITE_LOCKED, "database table is locked"), "数据库正忙，请稍后再试"},
      {"malformed", DbError(SQLITE_CORRUPT, "database disk image is malformed"),
       "数据库文件已损坏或不是本系统的数据库文件"},
      {"not a database", DbError(SQLITE_NOTADB, "file is encrypted or is not a database"),
       "数据库文件已损坏或不是本系统的数据库文件"},
      {"replace under way", DbError(kErrBeingReplaced, "shared lock refused"), "数据库正在恢复，请稍后再试"},
      {"cannot open", DbError(SQLITE_CANTOPEN, "unable to open database file"), "无法打开数据库文件"},
      {"read-only", DbError(SQLITE_READONLY, "attempt to write a readonly database"),
       "数据库文件不能写入，请检查文件和文件夹的权限"},
      {"other", DbError(SQLITE_ERROR, "no such table: shop_info", "SELECT * FROM shop_info"),
       "数据库操作失败，请重试"},
      {"unmarked text of ours", DbError(0, "数据库未连接"), "数据库操作失败，请重试"},
  };
  for (const auto& r : rows) EXPECT_EQ(DbErrorMessage(r.error), r.want) << r.name;
  // Marked through UserErrorOf, the same text is shown as it stands.
  EXPECT_EQ(DbErrorMessage(shop::UserErrorOf<DbError>(0, "数据库未连接")), "数据库未连接");
}

TEST(DbErrors, TheWrapperKeepsTheStatementOutOfWhat) {
  TempShop shop;
  try {
    shop.conn().exec("SELECT nonsense FROM no_such_table WHERE a=?", 1);
    ADD_FAILURE() << "no error";
  } catch (const DbError& e) {
    // what() must not contain the statement's text, while sql() still keeps it for whoever logs
    // the error.
    EXPECT_EQ(std::string(e.what()).find("no_such_table WHERE"), std::string::npos) << e.what();
    EXPECT_NE(e.sql().find("no_such_table"), std::string::npos);
    EXPECT_EQ(ErrorMessage(e), "数据库操作失败，请重试");
  }
}

TEST(DbErrors, OnlyUserErrorsKeepTheirText) {
  struct Row {
    const char* name;
    std::string shown;
    const char* want;
  } rows[] = {
      {"user refusal", ErrorMessage(shop::UserRefusal("无法写入打印设置文件 cash.ini")),
       "无法写入打印设置文件 cash.ini"},
      {"marked logic error", ErrorMessage(shop::UserErrorOf<std::logic_error>("该列表不能删除")),
       "该列表不能删除"},
      {"library text", ErrorMessage(std::logic_error("SqlRowModel: no field x")), "操作失败，发生内部错误"},
      // Not ours just because it is not ASCII: a library's or the system's localized text.
      {"unmarked non-ascii", ErrorMessage(std::runtime_error("Permission denied: 拒绝访问")),
       "操作失败，发生内部错误"},
  };
  // ErrorMessage passes on text only from errors marked as the user's; any other exception,
  // whatever its script, gets the internal-error words.
  for (const Row& r : rows) EXPECT_EQ(r.shown, r.want) << r.name;
}

TEST(DbErrors, OpenFailureNamesTheFileTheReasonAndTheNewestBackup) {
  struct Row {
    const char* name;
    QByteArray content;
    const char* reason;
  } rows[] = {
      {"damaged", QByteArray(), "数据库文件已损坏"},
      {"random bytes", QByteArray(4096, '\x33'), "不是本系统的数据库文件，或密钥不符"},
      {"empty", QByteArray(""), "不是本系统的数据库文件（空文件）"},
  };
  for (const auto& r : rows) {
    TempShop shop;
    // 300 rows of 800 random bytes make a file of some hundred kilobytes; 100 KiB of filler
    // written from offset 20 KiB leave the first pages readable.
    if (std::string(r.name) == "damaged") {
      // Keep the first pages (the file opens) and overwrite the rest.
      shop.openConnection()->execScript(
          "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < "
          "300) "
          "INSERT INTO filler SELECT randomblob(800) FROM n;");
      QFile f(QString::fromStdString(shop.dbPath()));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.seek(20 * 1024);
      f.write(QByteArray(100 * 1024, '\x77'));
    } else {
      // The other cases replace dat.db with the row's bytes: 4096 bytes of one value, or a file of
      // length zero.
      shop.writeFile("dat.db", r.content);
    }
    // A file in the backup folder, so that the message has a newest backup to name.
    QDir(shop.dir()).mkpath("数据库备份");
    shop.writeFile("数据库备份/2026-12-01.nBAK", "x");
    QFile::copy(QString::fromStdString(shop.dbPath()), shop.file("keep"));
    // Read before the open, so that the test can show that neither the open nor building the
    // message changed the file.
    const QByteArray before = shop.readFile("dat.db");
    std::string message;
    try {
      // Opening and both queries go through the same catch, whichever of them fails first.
      Connection c(shop.dbPath(), DatabaseKey());
      (void)c.scalarText("SELECT count(*) FROM filler");
      (void)c.scalarText("PRAGMA integrity_check");
      message = OpenFailureMessage(shop.dbPath(), std::runtime_error("opened"));
    } catch (const DbError& e) {
      message = OpenFailureMessage(shop.dbPath(), e);
    }
    EXPECT_NE(message.find(shop.dbPath()), std::string::npos) << r.name << ": " << message;
    EXPECT_NE(message.find(r.reason), std::string::npos) << r.name << ": " << message;
    EXPECT_NE(message.find("2026-12-01.nBAK"), std::string::npos) << r.name << ": " << message;
    EXPECT_NE(message.find("从备份中恢复数据库"), std::string::npos) << r.name << ": " << message;
    // SQLite's English texts must not leak into the message.
    EXPECT_EQ(message.find("malformed"), std::string::npos) << message;
    EXPECT_EQ(message.find("not a database"), std::string::npos) << message;
    EXPECT_EQ(shop.readFile("dat.db"), before) << r.name;
  }
}

// A folder or file that cannot be written is a matter of permissions, not of
// a damaged file: the words say which cannot be written and point at no
// backup. (What makes the check fail needs an ordinary account; the words
// hold for every account.)
TEST(DbErrors, AShopThatCannotBeWrittenSaysSoNotThatItCannotBeOpened) {
  TempShop shop;
  QDir(shop.dir()).mkpath("数据库备份");
  shop.writeFile("数据库备份/2026-12-01.nBAK", "x");
  for (const char* words : {"程序文件夹 /shop 不能写入", "数据库文件 /shop/dat.db 不能写入"}) {
    SCOPED_TRACE(words);
    const std::string message =
        OpenFailureMessage(shop.dbPath(), shop::UserErrorOf<DbError>(SQLITE_READONLY, words));
    // rfind with position 0 checks that the message starts with the given words.
    EXPECT_EQ(message.rfind(words, 0), 0u) << message;
    EXPECT_EQ(message.find("无法打开"), std::string::npos) << message;
    EXPECT_EQ(message.find("2026-12-01.nBAK"), std::string::npos) << message;
    EXPECT_NE(message.find("数据库文件未作任何改动"), std::string::npos) << message;
  }
  // A sound folder passes the check without a file being made.
  const auto before = QDir(shop.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_NO_THROW(CheckShopFolderWritable(shop.dbPath()));
  EXPECT_EQ(QDir(shop.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A shop file without a table the upgrade cannot make is refused before the
// upgrade writes, in the restore's words.
TEST(DbErrors, AFileWithoutABaseTableIsRefusedInTheRestoresWords) {
  TempShop shop;
  // Dropping cashbox takes away a base table; setting checkdate to NULL gives the check at the end
  // a value to see unchanged.
  shop.conn().execScript("DROP TABLE cashbox; UPDATE shop_info SET checkdate = NULL");
  const QByteArray before = shop.readFile("dat.db");
  try {
    auto c = OpenShopDatabase(shop.dbPath());
    (void)PrepareShopDatabase(*c);
    ADD_FAILURE() << "not refused";
  } catch (const DbError& e) {
    EXPECT_EQ(ErrorMessage(e), "不是本系统的数据库文件（缺少本系统的数据表）");
    EXPECT_NE(OpenFailureMessage(shop.dbPath(), e).find("缺少本系统的数据表"), std::string::npos);
  }
  // Compared on the shop's own connection after the refused one has been destroyed with its try
  // block.
  EXPECT_EQ(shop.readFile("dat.db"), before);
  EXPECT_EQ(shop.conn().scalarText("SELECT ifnull(checkdate, 'none') FROM shop_info"), "none");
}
