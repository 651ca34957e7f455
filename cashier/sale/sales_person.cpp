/*
 * Looks up salespeople in the table sales for the till box and the salesperson dialog. FirstWhere
 * runs a query with one parameter and maps the first row's id, code and name. FindSalesPerson
 * tries the code first and then the name, SalesPersonById goes by id, and the last two functions
 * list the names or test that any row exists.
 */
#include "cashier/sale/sales_person.h"

#include "common/core/db/connection.h"
#include "common/core/text/ascii_trim.h"

namespace shop::till {
namespace {

// The SQL must select sales_id, sales_No and sales_name in that order and have exactly one
// placeholder. It returns none when no row matches.
template <typename Value>
std::optional<SalesPerson> FirstWhere(db::Connection& conn, const char* sql, const Value& value) {
  auto st = conn.prepare(sql);
  st.bind(1, value);
  if (!st.step()) return std::nullopt;
  SalesPerson p;
  p.sales_id = st.getInt(0);
  p.sales_No = st.text(1);
  p.sales_name = st.text(2);
  return p;
}

}  // namespace

std::optional<SalesPerson> FindSalesPerson(db::Connection& conn, const std::string& text) {
  const std::string t = Trimmed(text);
  // Text that is only whitespace finds nobody and runs no query.
  if (t.empty()) return std::nullopt;
  if (auto p = FirstWhere(conn,
                          "SELECT sales_id, sales_No, sales_name FROM sales WHERE sales_No = ? "
                          "ORDER BY rowid LIMIT 1",
                          t)) {
    return p;
  }
  // The name is tried only when no code matched, so a code always wins over a name.
  return FirstWhere(conn,
                    "SELECT sales_id, sales_No, sales_name FROM sales WHERE sales_name = ? "
                    "ORDER BY rowid LIMIT 1",
                    t);
}

std::optional<SalesPerson> SalesPersonById(db::Connection& conn, int64_t salesId) {
  return FirstWhere(
      conn, "SELECT sales_id, sales_No, sales_name FROM sales WHERE sales_id = ? ORDER BY rowid LIMIT 1",
      salesId);
}

std::vector<std::string> SalesNames(db::Connection& conn) {
  std::vector<std::string> names;
  auto st = conn.prepare("SELECT sales_name FROM sales ORDER BY rowid");
  while (st.step()) names.push_back(st.text(0));
  return names;
}

bool AnySalesPerson(db::Connection& conn) { return conn.prepare("SELECT 1 FROM sales LIMIT 1").step(); }

}  // namespace shop::till
