/*
 * Builds parameterized INSERT, UPDATE and DELETE statements for a RowEdit. Every table and field
 * name is quoted, and every value is bound in the order of changes.
 */
#include "common/core/db/row_edit.h"

namespace shop::ui {

QString QuoteIdentifier(const QString& name) {
  QString q = name;
  // Each double quote is doubled so the name stays whole inside quotes: a"b becomes "a""b".
  q.replace(u'"', QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

const db::Value* RowEdit::find(std::string_view field) const {
  // Names match regardless of letter case, and the first match in changes wins.
  for (const auto& [name, value] : changes)
    if (QString::fromStdString(name).compare(
            QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())), Qt::CaseInsensitive) == 0)
      return &value;
  return nullptr;
}

std::string RowEdit::text(std::string_view field) const {
  const db::Value* v = find(field);
  return v ? db::ValueText(*v) : std::string();
}

namespace {

std::string Quoted(const std::string& name) {
  return QuoteIdentifier(QString::fromStdString(name)).toStdString();
}

}  // namespace

int64_t WriteRowEdit(db::Connection& conn, const char* table, const RowEdit& edit) {
  const std::string t = Quoted(table);
  if (edit.isNew()) {
    std::string sql = "INSERT INTO " + t;
    if (edit.changes.empty()) {
      // A new row with no changes is still inserted, and every column takes its default.
      sql += " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (const auto& [field, value] : edit.changes) {
        if (!names.empty()) {
          names += ',';
          marks += ',';
        }
        names += Quoted(field);
        marks += '?';
      }
      sql += " (" + names + ") VALUES (" + marks + ")";
    }
    db::Statement st(conn, sql);
    int i = 1;
    // Values bind from 1, in the same order the names and marks were built.
    for (const auto& [field, value] : edit.changes) st.bind(i++, value);
    st.exec();
    return conn.lastInsertRowid();
  }
  if (edit.changes.empty()) {
    // With nothing to set, the row is only looked up: its rowid comes back when it exists, 0 when
    // it is gone.
    auto v = conn.scalar("SELECT count(*) FROM " + t + " WHERE rowid = ?", edit.rowid);
    return v && std::get<int64_t>(*v) == 1 ? edit.rowid : 0;
  }
  std::string sets;
  for (const auto& [field, value] : edit.changes) {
    if (!sets.empty()) sets += ", ";
    sets += Quoted(field) + " = ?";
  }
  db::Statement st(conn, "UPDATE " + t + " SET " + sets + " WHERE rowid = ?");
  int i = 1;
  for (const auto& [field, value] : edit.changes) st.bind(i++, value);
  // The rowid takes the place right after the last changed value.
  st.bind(i, edit.rowid);
  // Any count other than one gives 0.
  return st.exec() == 1 ? edit.rowid : 0;
}

bool DeleteRowById(db::Connection& conn, const char* table, int64_t rowid) {
  return conn.exec("DELETE FROM " + Quoted(table) + " WHERE rowid = ?", rowid) == 1;
}

}  // namespace shop::ui
