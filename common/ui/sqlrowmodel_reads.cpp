// Reading a list into the column store: the fields a list reads, the first
// rows (all of them, or the first screen when the rest come from the
// background read), one row again after a write, a field asked for late.
#include <QStringList>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"
#include "common/ui/sqlrowmodel.h"
#include "common/ui/sqlrowmodel_rows.h"

namespace shop::ui {
namespace {

UserRefusal RowGone() { return UserRefusal(kRowGoneText); }

// Every field of the table as "SELECT *" names them (the statement is only
// prepared, never stepped).
QStringList TableFields(db::Connection& conn, const QString& table) {
  db::Statement st(conn, (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table)).toStdString());
  QStringList out;
  for (int i = 0; i < st.columnCount(); ++i) out << QString::fromStdString(st.columnName(i));
  return out;
}

QStringList ResultFields(const db::Statement& st, int first) {
  QStringList out;
  for (int i = first; i < st.columnCount(); ++i) out << QString::fromStdString(st.columnName(i));
  return out;
}

}  // namespace

QString SqlRowModel::selectSql(const std::vector<int>& fields, bool oneRow) const {
  QString sql = QStringLiteral("SELECT rowid");
  for (int f : fields) sql += QStringLiteral(", ") + QuoteIdentifier(fields_[f]);
  sql += QStringLiteral(" FROM ") + QuoteIdentifier(table_);
  if (oneRow) return sql + QStringLiteral(" WHERE rowid = ?");
  if (!where_.trimmed().isEmpty()) sql += QStringLiteral(" WHERE (") + where_ + u')';
  if (!orderBy_.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy_;
  return sql;
}

void SqlRowModel::indexFields(QStringList fields) {
  fields_ = std::move(fields);
  fieldIndex_.clear();
  for (int i = 0; i < fields_.size(); ++i) fieldIndex_.insert(fields_[i].toLower(), i);
}

std::vector<int> SqlRowModel::fieldsToRead() const {
  std::vector<int> out;
  if (defaultColumns_) {
    out.resize(static_cast<size_t>(fields_.size()));
    std::iota(out.begin(), out.end(), 0);
    return out;
  }
  std::vector<char> want(static_cast<size_t>(fields_.size()), 0);
  auto add = [&](const QString& f) {
    const int i = fieldIndex(f);
    if (i >= 0) want[static_cast<size_t>(i)] = 1;
  };
  for (const ColumnSpec& c : columns_) {
    if (!c.field.isEmpty()) add(c.field);
    for (const QString& f : c.reads) add(f);
  }
  for (const QString& f : extraFields_) add(f);
  for (const QString& f : lateFields_) add(f);
  // In the table's order, as the rows are stored.
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i]) out.push_back(static_cast<int>(i));
  return out;
}

// What refresh() has read before it shows the rows.
struct SqlRowModel::FirstRead {
  QString sql;
  std::vector<int> loaded;  // the fields read, in the store's order
  ColumnStore store;
  std::vector<int64_t> rowids;  // table mode
  bool more = false;            // rows are left for the background read
};

void SqlRowModel::refresh() {
  stopBackgroundRead();
  db::Connection& c = conn();
  const QStringList oldFields = fields_;
  const QHash<QString, int> oldIndex = fieldIndex_;
  FirstRead read;
  try {
    if (!isTableMode() && query_.isEmpty())
      throw std::logic_error("SqlRowModel: neither table nor query set");
    db::Statement st = isTableMode() ? prepareTableRead(c, read) : prepareQueryRead(c, read);
    readFirstRows(st, read);
  } catch (...) {
    // The rows shown stay those of the last read, under their own names.
    fields_ = oldFields;
    fieldIndex_ = oldIndex;
    throw;
  }
  resetRows(std::move(read.store), std::move(read.rowids), std::move(read.loaded));
  if (isTableMode()) {
    readWhere_ = where_;
    readParams_ = whereParams_;
  }
  if (read.more)
    startBackgroundRead(read.sql, isTableMode() ? whereParams_ : queryParams_, store_.columns(),
                        store_.rows());
}

db::Statement SqlRowModel::prepareTableRead(db::Connection& c, FirstRead& read) {
  // A table's fields change only when a program brings the file up to date,
  // which it does before it lets a list read; they are asked once per
  // connection, and again when the list's statement no longer fits.
  const bool cached = fieldsOf_ == c.handle() && fieldsTable_ == table_;
  if (!cached) {
    tableFields_ = TableFields(c, table_);
    fieldsOf_ = c.handle();
    fieldsTable_ = table_;
  }
  indexFields(tableFields_);
  read.loaded = fieldsToRead();
  read.sql = selectSql(read.loaded, false);
  std::optional<db::Statement> prepared;
  try {
    prepared.emplace(c, read.sql.toStdString());
  } catch (const db::DbError&) {
    if (!cached) throw;
    tableFields_ = TableFields(c, table_);
    indexFields(tableFields_);
    read.loaded = fieldsToRead();
    read.sql = selectSql(read.loaded, false);
    prepared.emplace(c, read.sql.toStdString());
  }
  rows::BindAll(*prepared, whereParams_);
  return std::move(*prepared);
}

db::Statement SqlRowModel::prepareQueryRead(db::Connection& c, FirstRead& read) {
  read.sql = query_;
  db::Statement st(c, read.sql.toStdString());
  rows::BindAll(st, queryParams_);
  indexFields(ResultFields(st, 0));
  read.loaded.resize(static_cast<size_t>(fields_.size()));
  std::iota(read.loaded.begin(), read.loaded.end(), 0);
  return st;
}

// Every row, or the first screen when a task reads the rest (none at all
// when the task reads them all).
void SqlRowModel::readFirstRows(db::Statement& st, FirstRead& read) const {
  read.store = ColumnStore(static_cast<int>(read.loaded.size()));
  const size_t limit = taskConnection_ ? static_cast<size_t>(firstRows_) : 0;
  read.more = readsAllOnThePool();
  while (!read.more && st.step()) {
    if (limit && read.store.rows() == limit) {
      read.more = true;
      break;
    }
    rows::AppendRow(st, isTableMode(), read.store, read.rowids);
  }
}

void SqlRowModel::resetRows(ColumnStore store, std::vector<int64_t> rowids, std::vector<int> loaded) {
  const bool hadBuffer = buffer_.has_value();
  beginResetModel();
  store_ = std::move(store);
  rowids_ = std::move(rowids);
  storeColumnOf_.assign(static_cast<size_t>(fields_.size()), -1);
  for (size_t sc = 0; sc < loaded.size(); ++sc)
    storeColumnOf_[static_cast<size_t>(loaded[sc])] = static_cast<int>(sc);
  order_.resize(store_.rows());
  std::iota(order_.begin(), order_.end(), 0);
  if (defaultColumns_) {
    columns_.clear();
    for (const QString& f : fields_) columns_.push_back({f, f});
  }
  bindColumns();
  buffer_.reset();
  bufferStoreRow_ = -1;
  open_ = true;
  invalidateTotals();
  if (sortColumn_ >= 0 && sortColumn_ < columnCount()) {
    const std::vector<int> perm = sortedOrder();
    std::vector<int> sorted(perm.size());
    for (size_t i = 0; i < perm.size(); ++i) sorted[i] = order_[static_cast<size_t>(perm[i])];
    order_ = std::move(sorted);
  }
  endResetModel();
  if (hadBuffer) Q_EMIT stateChanged(State::Browse);
}

void SqlRowModel::readRowInto(size_t storeRow, int64_t rowid) {
  // The store's columns in their order: the fields read with the list and
  // those read since.
  std::vector<int> fieldOfColumn(static_cast<size_t>(store_.columns()), -1);
  for (size_t f = 0; f < storeColumnOf_.size(); ++f)
    if (storeColumnOf_[f] >= 0) fieldOfColumn[static_cast<size_t>(storeColumnOf_[f])] = static_cast<int>(f);
  db::Statement st(conn(), selectSql(fieldOfColumn, true).toStdString());
  st.bind(1, rowid);
  if (!st.step()) throw RowGone();
  ColumnStore one(store_.columns());
  one.appendFrom(st, 1);
  for (int c = 0; c < store_.columns(); ++c) store_.assignCell(storeRow, c, one, 0);
  rowids_[storeRow] = rowid;
}

// A field nobody named before the list was read: read it now for every row
// (by rowid, within the filter the rows came from) and from now on with the
// list.
int SqlRowModel::storeColumn(int field) const {
  const int known = storeColumnOf_.empty() ? -1 : storeColumnOf_[static_cast<size_t>(field)];
  if (known >= 0 || !isTableMode() || !open_) return known;
  const QString name = fields_[field];
  lateFields_.insert(name.toLower());
  const int sc = store_.columns();
  store_.addColumn();
  storeColumnOf_[static_cast<size_t>(field)] = sc;
  qCDebug(lcUi) << "field" << name << "of" << table_ << "read after its list; the page can name it";
  loadColumn(field, sc);
  return sc;
}

void SqlRowModel::loadColumn(int field, int sc) const {
  const QString name = fields_[field];
  try {
    db::Connection& c = conn();
    std::unordered_map<int64_t, size_t> rowOf;
    rowOf.reserve(rowids_.size());
    for (size_t s = 0; s < rowids_.size(); ++s)
      if (static_cast<int>(s) != bufferStoreRow_ || !buffer_ || !buffer_->isNew) rowOf.emplace(rowids_[s], s);
    QString sql = QStringLiteral("SELECT rowid, ") + QuoteIdentifier(name) + QStringLiteral(" FROM ") +
                  QuoteIdentifier(table_);
    if (!readWhere_.trimmed().isEmpty()) sql += QStringLiteral(" WHERE (") + readWhere_ + u')';
    db::Statement st(c, sql.toStdString());
    rows::BindAll(st, readParams_);
    std::vector<char> found(rowids_.size(), 0);
    while (st.step()) {
      auto it = rowOf.find(st.getInt(0));
      if (it == rowOf.end()) continue;
      store_.setFrom(it->second, sc, st, 1);
      found[it->second] = 1;
    }
    // Rows written since the list was read may lie outside its filter.
    db::Statement one(c, (QStringLiteral("SELECT ") + QuoteIdentifier(name) + QStringLiteral(" FROM ") +
                          QuoteIdentifier(table_) + QStringLiteral(" WHERE rowid = ?"))
                             .toStdString());
    for (const auto& [rowid, s] : rowOf) {
      if (found[s]) continue;
      one.reset();
      one.bind(1, rowid);
      if (one.step()) store_.setFrom(s, sc, one, 0);
    }
  } catch (const std::exception& e) {
    // Drawn while painting: the cells stay empty and the log says why.
    db::LogDbError("SqlRowModel late field", e);
  }
}

void SqlRowModel::clear() {
  stopBackgroundRead();
  const bool hadBuffer = buffer_.has_value();
  beginResetModel();
  store_ = ColumnStore(store_.columns());
  rowids_.clear();
  order_.clear();
  buffer_.reset();
  bufferStoreRow_ = -1;
  open_ = false;
  invalidateTotals();
  endResetModel();
  if (hadBuffer) Q_EMIT stateChanged(State::Browse);
}

}  // namespace shop::ui
