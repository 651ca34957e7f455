#include "common/core/db/upgrade.h"

#include <strings.h>

#include <vector>

#include "common/core/db/change_marks.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"

namespace shop::db {
namespace {

struct ColumnStep {
  const char* table;
  const char* column;
  const char* declaration;
};

// Columns that later versions added, in the order they came.
const ColumnStep kColumnSteps[] = {
    {"orderlist", "send", "smallint"},
    {"orderlist", "weixin", "double DEFAULT 0"},
    {"orderlist", "zhifb", "double DEFAULT 0"},
    {"goods", "ticheng", "varchar(10)"},
    {"sales", "ticheng", "double DEFAULT 0"},
    {"orderlist", "ticheng", "double DEFAULT 0"},
    {"shop_info", "fendian", "smallint"},
    {"order_detail", "ticheng", "double DEFAULT 0"},
    {"member", "goods_id", "integer"},
    {"setting", "newsms", "integer DEFAULT 0"},
    {"member", "wxcardid", "varchar(20)"},
    {"member", "wxnickname", "varchar(20)"},
    {"member", "wxheadpic", "blob"},
    {"orderlist", "wxtransfer", "double DEFAULT 0"},
    {"orderlist", "alitransfer", "double DEFAULT 0"},
};

struct TableStep {
  const char* table;
  const char* const* create;
};

const TableStep kTableSteps[] = {
    {"services", &kCreateServices},    {"goods_price", &kCreateGoodsPrice},
    {"extrapay", &kCreateExtrapay},    {"member_detail", &kCreateMemberDetail},
    {"card_batch", &kCreateCardBatch}, {"card_gift", &kCreateCardGift},
};

std::string AddColumnSql(const std::string& table, const std::string& column, const std::string& decl) {
  return "ALTER TABLE " + table + " ADD COLUMN " + column + " " + decl;
}

bool HasGoodsNamed(Connection& conn, const char* name) {
  return conn.scalar("SELECT 1 FROM goods WHERE name=? LIMIT 1", name).has_value();
}

void InsertBuiltInRows(Connection& conn) {
  const char* sql =
      "INSERT INTO goods (goods_id, barcode, name, price, price2, in_date, ifdis, hide, g_type, amount) "
      "VALUES (?, ?, ?, 0, 0, DATETIME('now','localtime'), 0, -1, 2, 999999)";
  if (!HasGoodsNamed(conn, "办卡")) conn.exec(sql, -2, "bk", "办卡");
  if (!HasGoodsNamed(conn, "充值")) conn.exec(sql, -3, "cz", "充值");
}

std::string ReadMarker(Connection& conn) {
  return conn.scalarText("SELECT checkdate FROM shop_info LIMIT 1");
}

bool PerStartChecksPass(Connection& conn) {
  return CheckField(conn, "shop_info", "checkdate") && ReadMarker(conn) == kSchemaMarker &&
         CheckField(conn, "member", "wxcardid") && CheckField(conn, "member", "wxnickname") &&
         CheckField(conn, "member", "wxheadpic") && CheckField(conn, "member", "openid") &&
         CheckField(conn, "order_detail", "return_of") && CheckField(conn, "order_detail", "jifen") &&
         LookupIndexesPresent(conn) && ChangeMarksPresent(conn);
}

}  // namespace

bool CheckField(Connection& conn, const std::string& table, const std::string& field) {
  for (const auto& c : conn.columns(table)) {
    if (c.size() == field.size() && strcasecmp(c.c_str(), field.c_str()) == 0) return true;
  }
  return false;
}

void CheckField(Connection& conn, const std::string& table, const std::string& field,
                const std::string& addSql) {
  if (!CheckField(conn, table, field)) conn.execScript(addSql);
}

void updateDatabase(Connection& conn) {
  for (const auto& s : kColumnSteps) {
    CheckField(conn, s.table, s.column, AddColumnSql(s.table, s.column, s.declaration));
  }
  // Each missing table is created on its own, so a file that has some of them
  // still gets the others.
  for (const auto& t : kTableSteps) {
    if (!conn.tableExists(t.table)) conn.execScript(*t.create);
  }
  CheckField(conn, "member", "mbatch", AddColumnSql("member", "mbatch", "varchar(10)"));
  InsertBuiltInRows(conn);
  // The old special-price table had no card class; a file without any tejia gets one too.
  if (!conn.tableExists("tejia")) {
    conn.execScript(kCreateTejia);
  } else if (!CheckField(conn, "tejia", "mtype_id")) {
    conn.execScript("DROP TABLE tejia");
    conn.execScript(kCreateTejia);
  }
  CheckField(conn, "card_batch", "enddate", AddColumnSql("card_batch", "enddate", "timestamp"));

  // The marker says the file is complete: check that it is before writing it.
  std::string missing;
  for (const auto& s : kColumnSteps)
    if (!CheckField(conn, s.table, s.column)) missing += std::string(" ") + s.table + "." + s.column;
  for (const auto& t : kTableSteps)
    if (!conn.tableExists(t.table)) missing += std::string(" ") + t.table;
  if (!CheckField(conn, "member", "mbatch")) missing += " member.mbatch";
  if (!CheckField(conn, "tejia", "mtype_id")) missing += " tejia.mtype_id";
  if (!CheckField(conn, "card_batch", "enddate")) missing += " card_batch.enddate";
  if (!HasGoodsNamed(conn, "办卡")) missing += " 办卡";
  if (!HasGoodsNamed(conn, "充值")) missing += " 充值";
  if (!missing.empty()) throw UserErrorOf<DbError>(0, "数据库升级未完成:" + missing);
  conn.exec("UPDATE shop_info SET checkdate=?", kSchemaMarker);
}

void RefuseWithoutBaseTables(Connection& conn) {
  int n = 0;
  const char* const* tables = BaseTableNames(&n);
  for (int i = 0; i < n; ++i) {
    if (conn.tableExists(tables[i])) continue;
    qCWarning(lcDb).noquote() << "shop file without table" << tables[i] << "refused";
    throw UserErrorOf<DbError>(0, kNotShopFileText);
  }
}

bool PrepareShopDatabase(Connection& conn) {
  // The upgrade cannot make these from nothing: a file without one is not
  // brought "up to date" and then found wanting at the first read.
  RefuseWithoutBaseTables(conn);
  if (PerStartChecksPass(conn)) return false;
  // Both programs may start together: the immediate lock makes the second wait
  // and then find the work done.
  Transaction t(conn);
  CheckField(conn, "shop_info", "checkdate", AddColumnSql("shop_info", "checkdate", "varchar(10)"));
  if (ReadMarker(conn) != kSchemaMarker) updateDatabase(conn);
  CheckField(conn, "member", "wxcardid", AddColumnSql("member", "wxcardid", "varchar(20)"));
  CheckField(conn, "member", "wxnickname", AddColumnSql("member", "wxnickname", "varchar(20)"));
  CheckField(conn, "member", "wxheadpic", AddColumnSql("member", "wxheadpic", "blob"));
  CheckField(conn, "member", "openid", AddColumnSql("member", "openid", "varchar(40)"));
  // A return line names the receipt it takes goods back from.
  CheckField(conn, "order_detail", "return_of", AddColumnSql("order_detail", "return_of", "text"));
  // The points a line gave its card, so a return takes back what its receipt
  // gave (NULL on lines saved before).
  CheckField(conn, "order_detail", "jifen", AddColumnSql("order_detail", "jifen", "real"));
  // Older files lack the indexes the till's look-ups need.
  CreateLookupIndexes(conn);
  // Readers that keep figures learn of every later write from the marks; an
  // upgrade may have changed anything, so nothing they kept holds.
  CreateChangeMarks(conn);
  MarkEverythingChanged(conn);
  t.commit();
  return true;
}

}  // namespace shop::db
