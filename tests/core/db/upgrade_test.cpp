/*
 * Tests the shop database upgrade and the opening and installing of the shop file.
 * PrepareShopDatabase turns an old-layout file into the full schema and reports true. A second run
 * on that file reports false and leaves its bytes unchanged. Other tests cover damaged files, a
 * failing upgrade that must be undone whole, two connections upgrading at once, opening with a
 * wrong key or a missing path, and the refusal to overwrite an installed file. ExpectFullSchema is
 * the shared check of a complete file: its table count, change marks, schema marker, two built-in
 * goods rows and the columns the upgrade adds.
 */
#include "common/core/db/upgrade.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <functional>
#include <thread>

#include "common/core/db/change_marks.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;
using shop::test::TempShop;

namespace {

// Hashes the whole file with SHA-256 so two states of it can be compared byte for byte.
QByteArray UpgradedFileHash(const std::string& path) {
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Leaves out sqlite_sequence, which SQLite creates by itself once an AUTOINCREMENT table is used,
// so the count depends only on the schema.
int TableCount(Connection& c) {
  return static_cast<int>(std::get<int64_t>(
      *c.scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence'")));
}

void ExpectFullSchema(Connection& c) {
  // The shop's 25 tables and the change marks the statistics keep by.
  EXPECT_EQ(TableCount(c), 26);
  EXPECT_TRUE(ChangeMarksPresent(c));
  // The marker in checkdate is what DamagedFiles clears to make a file look not yet upgraded.
  EXPECT_EQ(c.scalarText("SELECT checkdate FROM shop_info"), kSchemaMarker);
  // The built-in goods rows sit at fixed negative ids, clear of the ids new goods take from 1.
  EXPECT_EQ(c.scalarText("SELECT barcode FROM goods WHERE goods_id=-2"), "bk");
  EXPECT_EQ(c.scalarText("SELECT barcode FROM goods WHERE goods_id=-3"), "cz");
  for (auto [t, col] : {std::pair{"orderlist", "alitransfer"},
                        {"member", "openid"},
                        {"member", "mbatch"},
                        {"tejia", "mtype_id"},
                        {"card_batch", "enddate"},
                        {"goods", "ticheng"}}) {
    // The streamed table.column names which column was missing when this fails.
    EXPECT_TRUE(CheckField(c, t, col)) << t << "." << col;
  }
}

}  // namespace

// The old layout has 19 tables. The hash is taken only after the first connection's scope has
// closed it, so the second run is judged against the file as the upgrade left it.
TEST(Upgrade, OldLayoutBecomesFullSchemaAndSecondRunWritesNothing) {
  TempShop shop({.oldLayout = true});
  {
    Connection c(shop.dbPath(), DatabaseKey());
    EXPECT_EQ(TableCount(c), 19);
    EXPECT_TRUE(PrepareShopDatabase(c));
    ExpectFullSchema(c);
  }
  const QByteArray before = UpgradedFileHash(shop.dbPath());
  {
    Connection c(shop.dbPath(), DatabaseKey());
    EXPECT_FALSE(PrepareShopDatabase(c));
  }
  EXPECT_EQ(UpgradedFileHash(shop.dbPath()), before);
}

TEST(Upgrade, InstalledFileIsComplete) {
  TempShop shop;
  ExpectFullSchema(shop.conn());
  // New goods take ids from 1 while the built-in rows keep theirs.
  shop.conn().exec("INSERT INTO goods (barcode, name) VALUES ('1', 'x')");
  EXPECT_EQ(shop.conn().lastInsertRowid(), 1);
  // Exactly two seller rows must hold passwords that begin with pbkdf2$.
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM seller WHERE pass LIKE 'pbkdf2$%'"), "2");
}

// One damaged-file scenario. damage is an SQL script run on a freshly installed file. keepMarker
// leaves the schema marker set, so the upgrade must find the damage even on a file marked as done.
// check asserts the repair.
struct DamageCase {
  const char* name;
  const char* damage;  // applied to an upgraded file after clearing the marker (unless keepMarker)
  bool keepMarker;
  std::function<void(Connection&)> check;
};

TEST(Upgrade, DamagedFiles) {
  // In the letter-case case the rebuilt orderlist names its column Send and the check asks for
  // send. CheckField must therefore match regardless of case, as SQLite column names do. Adding
  // another send column would throw a duplicate-column error, which EXPECT_NO_THROW catches.
  const DamageCase cases[] = {
      {"marker set, openid missing",
       "CREATE TABLE m2 AS SELECT card_id, wxcardid, wxnickname, wxheadpic FROM member; DROP TABLE member;"
       "ALTER TABLE m2 RENAME TO member;",
       true, [](Connection& c) { EXPECT_TRUE(CheckField(c, "member", "openid")); }},
      {"card fee row under another id",
       "DELETE FROM goods WHERE goods_id IN (-2,-3); INSERT INTO goods (goods_id, name) VALUES (77, '办卡');",
       false,
       [](Connection& c) {
         // The row moved to id 77 already carries this name, so a count of 1 means the upgrade did
         // not add a second one.
         EXPECT_EQ(c.scalarText("SELECT count(*) FROM goods WHERE name='办卡'"), "1");
         // The other built-in row, deleted by the damage, must be back at its fixed id -3.
         EXPECT_EQ(c.scalarText("SELECT goods_id FROM goods WHERE name='充值'"), "-3");
       }},
      {"column in other letter case",
       "CREATE TABLE o2 (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian,"
       " cash, Send smallint, weixin, zhifb, ticheng, wxtransfer, alitransfer); DROP TABLE orderlist;"
       "ALTER TABLE o2 RENAME TO orderlist;",
       false, [](Connection& c) { EXPECT_TRUE(CheckField(c, "orderlist", "send")); }},
      {"no tejia at all", "DROP TABLE tejia;", false,
       [](Connection& c) { EXPECT_TRUE(CheckField(c, "tejia", "mtype_id")); }},
      {"extrapay present, card_batch missing", "DROP TABLE card_batch; DROP TABLE card_gift;", false,
       [](Connection& c) {
         // card_batch must come back with enddate, and card_gift, dropped with it, must exist
         // again.
         EXPECT_TRUE(CheckField(c, "card_batch", "enddate"));
         EXPECT_TRUE(c.tableExists("card_gift"));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own installed file, so damage from one case never reaches the next.
    TempShop shop;
    {
      Connection c(shop.dbPath(), DatabaseKey());
      c.execScript(k.damage);
      if (!k.keepMarker) c.execScript("UPDATE shop_info SET checkdate=NULL");
    }
    Connection c(shop.dbPath(), DatabaseKey());
    // Only the absence of an exception is required; the return value is not checked.
    EXPECT_NO_THROW(PrepareShopDatabase(c));
    k.check(c);
    // Every case must end with the marker set, including the one that never cleared it.
    EXPECT_EQ(c.scalarText("SELECT checkdate FROM shop_info"), kSchemaMarker);
  }
}

// After the DbError, neither orderlist.send nor shop_info.checkdate may exist. This shows that
// column additions made in the same run were undone and no marker was written.
TEST(Upgrade, FailedUpgradeRollsBackWholeAndLeavesNoMarker) {
  TempShop shop({.oldLayout = true});
  {
    // A view under a table's name makes the column additions fail.
    Connection c(shop.dbPath(), DatabaseKey());
    c.execScript("DROP TABLE sales; CREATE VIEW sales AS SELECT 1 AS sales_id;");
  }
  Connection c(shop.dbPath(), DatabaseKey());
  EXPECT_THROW(PrepareShopDatabase(c), DbError);
  EXPECT_FALSE(CheckField(c, "orderlist", "send"));
  EXPECT_FALSE(CheckField(c, "shop_info", "checkdate"));
}

TEST(Upgrade, TwoConnectionsAtOnce) {
  TempShop shop({.oldLayout = true});
  std::string errors[2];
  auto run = [&](int i) {
    try {
      Connection c(shop.dbPath(), DatabaseKey());
      PrepareShopDatabase(c);
    } catch (const std::exception& e) {
      // Each thread records its error in its own slot instead of asserting inside the thread, and
      // the main thread checks both slots after the joins.
      errors[i] = e.what();
    }
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  Connection c(shop.dbPath(), DatabaseKey());
  ExpectFullSchema(c);
  // Exactly two goods rows with hide=-1 may exist after both runs, so the concurrent upgrades did
  // not each insert their own.
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM goods WHERE hide=-1"), "2");
}

// A wrong or empty key must throw DbError while the right key opens. A path that does not exist
// must throw and must not be created by the attempt.
TEST(Open, WrongKeyAndMissingFile) {
  TempShop shop;
  EXPECT_THROW(Connection(shop.dbPath(), "wrong"), DbError);
  EXPECT_THROW(Connection(shop.dbPath(), ""), DbError);
  EXPECT_NO_THROW(Connection(shop.dbPath(), DatabaseKey()));
  const std::string missing = shop.dir().toStdString() + "nothing.db";
  EXPECT_THROW(Connection(missing, DatabaseKey()), DbError);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST(Install, RefusesToOverwriteUnlessTold) {
  TempShop shop;
  // By default an existing file is refused; it is replaced only with overwrite set.
  EXPECT_THROW(CreateInstalledDatabase(shop.dbPath()), DbError);
  EXPECT_NO_THROW(CreateInstalledDatabase(shop.dbPath(), {.overwrite = true}));
}
