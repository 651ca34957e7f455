#include "common/core/db/change_marks.h"

#include <optional>
#include <string>

#include "common/core/db/connection.h"

namespace shop::db {

namespace {

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS change_mark (seq integer PRIMARY KEY AUTOINCREMENT, what text NOT NULL)";
// One row per key: the writers look it up to give it the next seq. (Not in
// the lookup index list: it belongs to the table, made and checked with it.)
const char* const kCreateIndex = "CREATE INDEX IF NOT EXISTS change_mark_what_ix ON change_mark(what)";

// The day an order or a recharge belongs to, as a mark.
std::string DayKey(const std::string& column) { return "ifnull(substr(" + column + ", 1, 10), '')"; }
// The same for a row of that day changed where it stands (kChangedInPlace).
std::string InPlaceKey(const std::string& column) { return DayKey(column) + " || '" + kChangedInPlace + "'"; }
// A new row is added at the end unless the writer chose a lower rowid.
std::string NewRowKey(const std::string& table, const std::string& column) {
  return "CASE WHEN NEW.rowid < (SELECT max(rowid) FROM " + table + ") THEN " + InPlaceKey(column) +
         " ELSE " + DayKey(column) + " END";
}

// The days of every order of these numbers: a line counts with all of them.
std::string NumberDays(const std::string& numbers) {
  return "SELECT DISTINCT " + DayKey("order_date") + " AS k FROM orderlist WHERE order_id IN (" + numbers +
         ")";
}

// Gives each key of `keys` (a SELECT of one column) the next seq, except the
// one that is the newest mark already.
std::string MarkBody(const std::string& keys) {
  const std::string newest = "(SELECT what FROM change_mark ORDER BY seq DESC LIMIT 1)";
  const std::string set = "SELECT k FROM (" + keys + ")";
  return "DELETE FROM change_mark WHERE what IN (" + set + ") AND what IS NOT " + newest +
         "; INSERT INTO change_mark (what) " + set + " WHERE k IS NOT " + newest + ";";
}

std::string Keys(const std::string& first, const std::string& rest = {}) {
  return "SELECT " + first + " AS k" + (rest.empty() ? std::string() : " UNION " + rest);
}

struct Trigger {
  std::string name;
  std::string event;  // "AFTER INSERT ON orderlist"
  std::string keys;
};

// The columns the figures read; a change of any other (the send flag of an
// uploaded order, a stock count) leaves the marks alone.
const char* const kOrderColumns =
    "order_id, order_date, card_id, total_cost, total_money, seller, sales_id, yinlian, weixin, zhifb, "
    "wxtransfer, alitransfer, cash, ticheng";
const char* const kLineColumns = "detail_id, order_id, barcode, amount, subtotal, goods_id, ticheng";
const char* const kRechargeColumns = "recharge, gifts, recharge_date";
const char* const kGoodsColumns = "goods_id, barcode, goods_no, name, guige, class_name, price";

std::vector<Trigger> Triggers() {
  const std::string goods = std::string("'") + kGoodsMark + "'";
  const std::string members = std::string("'") + kMembersMark + "'";
  return {
      {"orderlist_insert_mark", "AFTER INSERT ON orderlist",
       Keys(NewRowKey("orderlist", "NEW.order_date"), NumberDays("NEW.order_id"))},
      {"orderlist_delete_mark", "AFTER DELETE ON orderlist",
       Keys(InPlaceKey("OLD.order_date"), NumberDays("OLD.order_id"))},
      {"orderlist_update_mark", std::string("AFTER UPDATE OF ") + kOrderColumns + " ON orderlist",
       Keys(InPlaceKey("OLD.order_date"),
            "SELECT " + InPlaceKey("NEW.order_date") + " UNION " + NumberDays("OLD.order_id, NEW.order_id"))},
      {"order_detail_insert_mark", "AFTER INSERT ON order_detail", NumberDays("NEW.order_id")},
      {"order_detail_delete_mark", "AFTER DELETE ON order_detail", NumberDays("OLD.order_id")},
      {"order_detail_update_mark", std::string("AFTER UPDATE OF ") + kLineColumns + " ON order_detail",
       NumberDays("OLD.order_id, NEW.order_id")},
      {"recharge_his_insert_mark", "AFTER INSERT ON recharge_his",
       Keys(NewRowKey("recharge_his", "NEW.recharge_date"))},
      {"recharge_his_delete_mark", "AFTER DELETE ON recharge_his", Keys(InPlaceKey("OLD.recharge_date"))},
      {"recharge_his_update_mark", std::string("AFTER UPDATE OF ") + kRechargeColumns + " ON recharge_his",
       Keys(InPlaceKey("OLD.recharge_date"), "SELECT " + InPlaceKey("NEW.recharge_date"))},
      {"goods_insert_mark", "AFTER INSERT ON goods", Keys(goods)},
      {"goods_delete_mark", "AFTER DELETE ON goods", Keys(goods)},
      {"goods_update_mark", std::string("AFTER UPDATE OF ") + kGoodsColumns + " ON goods", Keys(goods)},
      {"member_insert_mark", "AFTER INSERT ON member", Keys(members)},
      {"member_delete_mark", "AFTER DELETE ON member", Keys(members)},
  };
}

void Mark(Connection& conn, const char* key) {
  conn.exec("DELETE FROM change_mark WHERE what = ?", key);
  conn.exec("INSERT INTO change_mark (what) VALUES (?)", key);
}

// The statement as the file keeps it (sqlite_master.sql).
std::string CreateSql(const Trigger& t) {
  return "CREATE TRIGGER " + t.name + " " + t.event + " BEGIN " + MarkBody(t.keys) + " END";
}

bool TriggerAsWritten(Connection& conn, const Trigger& t) {
  const std::optional<Value> sql =
      conn.scalar("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", t.name);
  return sql && std::holds_alternative<std::string>(*sql) && std::get<std::string>(*sql) == CreateSql(t);
}

}  // namespace

void CreateChangeMarks(Connection& conn) {
  conn.execScript(kCreateTable);
  conn.execScript(kCreateIndex);
  // A trigger of an earlier build that marked otherwise is made again.
  for (const Trigger& t : Triggers()) {
    if (TriggerAsWritten(conn, t)) continue;
    conn.execScript("DROP TRIGGER IF EXISTS " + t.name);
    conn.execScript(CreateSql(t));
  }
}

bool ChangeMarksPresent(Connection& conn) {
  if (!conn.tableExists(kChangeMarkTable)) return false;
  for (const Trigger& t : Triggers())
    if (!TriggerAsWritten(conn, t)) return false;
  return true;
}

void MarkEverythingChanged(Connection& conn) { Mark(conn, kEverythingMark); }

void WithoutChangeMarks(Connection& conn, const std::function<void()>& clear) {
  for (const Trigger& t : Triggers()) conn.execScript("DROP TRIGGER IF EXISTS " + t.name);
  clear();
  CreateChangeMarks(conn);
  MarkEverythingChanged(conn);
}

ChangeMarks ReadChangeMarks(Connection& conn, int64_t after) {
  ChangeMarks out;
  {
    // Not looked up in sqlite_master first: after another program's commit
    // that would read the whole schema's pages again on every click.
    std::optional<Statement> st;
    try {
      st.emplace(conn.prepare("SELECT seq, what FROM change_mark ORDER BY seq DESC LIMIT 1"));
    } catch (const DbError&) {
      return out;  // a file without the table: nothing is kept by it
    }
    out.present = true;
    if (st->step()) {
      out.newestSeq = st->getInt(0);
      out.newestKey = st->getString(1);
    }
  }
  if (after < 0 || after >= out.newestSeq) return out;
  Statement st = conn.prepare("SELECT what FROM change_mark WHERE seq > ? ORDER BY seq");
  st.bind(1, after);
  while (st.step()) out.keys.push_back(st.getString(0));
  return out;
}

}  // namespace shop::db
