#pragma once
// What a grid hands a page's service when a row is posted or deleted, and
// what the service answers. The grid never writes: the service opens its
// Transaction, checks, writes and commits, and either names the row it wrote
// or refuses in the system's words, which the grid shows and keeps the edit.
// Plain values only (shop::ui by name, as the pages call it), so services
// write rows without the models.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/core/db/connection.h"

namespace shop::ui {

struct RowEdit {
  int64_t rowid = 0;  // 0: a row not yet in the file
  // The fields the user changed (and a new row's defaults), in field order.
  std::vector<std::pair<std::string, db::Value>> changes;

  bool isNew() const { return rowid == 0; }
  bool has(std::string_view field) const { return find(field) != nullptr; }
  // nullptr when the field was not changed.
  const db::Value* find(std::string_view field) const;
  // The changed value as the column text ("" when unchanged or NULL).
  std::string text(std::string_view field) const;
};

struct [[nodiscard]] RowWriteResult {
  bool ok = false;
  int64_t rowid = 0;  // the row written
  QString message;    // why it was refused

  static RowWriteResult Written(int64_t rowid) { return {true, rowid, {}}; }
  static RowWriteResult Refused(QString message) { return {false, 0, std::move(message)}; }
};

// A page's service functions, as the model calls them.
using RowPostFn = std::function<RowWriteResult(db::Connection&, const RowEdit&)>;
using RowDeleteFn = std::function<RowWriteResult(db::Connection&, int64_t rowid)>;

// Helpers for a service, inside the Transaction it holds. table comes from
// code; the field names are the model's, read from the table itself.
// INSERT for a new row (DEFAULT VALUES without changes), else UPDATE ... WHERE
// rowid = ?. Returns the row's rowid, 0 when the row to update is gone.
int64_t WriteRowEdit(db::Connection& conn, const char* table, const RowEdit& edit);
// DELETE ... WHERE rowid = ?; false when there was no such row.
[[nodiscard]] bool DeleteRowById(db::Connection& conn, const char* table, int64_t rowid);

// "name" quoted as an SQL identifier.
QString QuoteIdentifier(const QString& name);

}  // namespace shop::ui
