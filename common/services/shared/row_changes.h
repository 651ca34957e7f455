#pragma once
// Saves of the single-row tables (setting, shop_info) write only the columns
// the window changed: each column comes with the value the window read and
// the value it holds now, and only those that differ go into the UPDATE. What
// another window or the till saved meanwhile in the other columns survives.
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "common/core/db/connection.h"

namespace shop::bo {

class RowChanges {
 public:
  // table and columns are names of our own, never text a user typed.
  explicit RowChanges(std::string table) : table_(std::move(table)) {}

  // Takes the column when after differs from before (kind or text).
  RowChanges& set(const char* column, const db::Value& before, const db::Value& after);
  // Takes the column whatever it held.
  RowChanges& always(const char* column, const db::Value& value);

  bool empty() const { return columns_.empty(); }
  // The columns that will be written, in the order they were given.
  QStringList columns() const;

  // One UPDATE of the table's first row, inside the caller's transaction.
  // False when the table has no row (nothing written).
  [[nodiscard]] bool apply(db::Connection& conn) const;

 private:
  std::string table_;
  std::vector<std::pair<std::string, db::Value>> columns_;
};

// Columns as the window would store them, in its order.
using ColumnValues = std::vector<std::pair<const char*, db::Value>>;
// Takes every column of now that differs from was (same order, same names).
RowChanges ChangedColumns(std::string table, const ColumnValues& was, const ColumnValues& now);
// The stored values of now's columns in the table's first row (all NULL when
// it has none): a save without what the window read compares with these.
ColumnValues StoredColumns(db::Connection& conn, const std::string& table, const ColumnValues& now);

// Same kind and same text: a column that did not change.
bool SameColumnValue(const db::Value& a, const db::Value& b);

}  // namespace shop::bo
