/*
 * Collects the changed columns of a single-row table and writes them in one UPDATE of the row with
 * the lowest rowid. ChangedColumns and set keep a column only when SameColumnValue finds that
 * before and after differ. When the window has no before values, StoredColumns reads them from the
 * table.
 */
#include "common/services/shared/row_changes.h"

namespace shop::bo {

bool SameColumnValue(const db::Value& a, const db::Value& b) {
  // Kind and text must both match, so integer 1 and text "1" count as different.
  return a.index() == b.index() && db::ValueText(a) == db::ValueText(b);
}

RowChanges ChangedColumns(std::string table, const ColumnValues& was, const ColumnValues& now) {
  RowChanges changes(std::move(table));
  for (size_t i = 0; i < now.size(); ++i)
    changes.set(now[i].first, i < was.size() ? was[i].second : db::Null{}, now[i].second);
  return changes;
}

ColumnValues StoredColumns(db::Connection& conn, const std::string& table, const ColumnValues& now) {
  ColumnValues out;
  std::string sql = "SELECT ";
  for (size_t i = 0; i < now.size(); ++i) sql += (i ? ", " : "") + std::string(now[i].first);
  sql += " FROM " + table + " ORDER BY rowid LIMIT 1";
  db::Statement st = conn.prepare(sql);
  const bool row = st.step();
  for (size_t i = 0; i < now.size(); ++i)
    out.emplace_back(now[i].first, row ? st.value(static_cast<int>(i)) : db::Value(db::Null{}));
  return out;
}

RowChanges& RowChanges::set(const char* column, const db::Value& before, const db::Value& after) {
  if (!SameColumnValue(before, after)) columns_.emplace_back(column, after);
  return *this;
}

RowChanges& RowChanges::always(const char* column, const db::Value& value) {
  columns_.emplace_back(column, value);
  return *this;
}

QStringList RowChanges::columns() const {
  QStringList out;
  for (const auto& c : columns_) out << QString::fromStdString(c.first);
  return out;
}

bool RowChanges::apply(db::Connection& conn) const {
  const std::string first = "(SELECT min(rowid) FROM " + table_ + ")";
  // With nothing to write, the result only says whether the table has a row.
  if (columns_.empty()) return conn.scalar("SELECT 1 FROM " + table_ + " LIMIT 1").has_value();
  std::string sql = "UPDATE " + table_ + " SET ";
  for (size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + columns_[i].first + " = ?";
  sql += " WHERE rowid = " + first;
  db::Statement st = conn.prepare(sql);
  int n = 1;
  for (const auto& c : columns_) st.bind(n++, c.second);
  return st.exec() == 1;
}

}  // namespace shop::bo
