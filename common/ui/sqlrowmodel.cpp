#include "common/ui/sqlrowmodel.h"

#include <QCollator>
#include <QCoreApplication>
#include <QModelIndexList>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "common/core/background.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/ui/display.h"
#include "common/ui/roles.h"
#include "common/core/user_error.h"

namespace shop::ui {

QVariant RowView::value(const QString& field) const {
  const int fi = model_->fieldIndex(field);
  if (fi < 0) return {};
  return model_->valueOf(storeRow_, fi, overlay_);
}

bool RowView::has(const QString& field) const { return model_->fieldIndex(field) >= 0; }

namespace {

// Rows a background read hands over at a time after the first screen.
constexpr size_t kChunkRows = 65536;

void BindAll(db::Statement& st, const std::vector<db::Value>& params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i) st.bind(first + static_cast<int>(i), params[i]);
}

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

// Running sums with compensation, so a sum kept up to date through many
// single-row changes stays what a fresh pass gives.
void AddTo(double& sum, double& carry, double x) {
  const double s = sum + x;
  if (std::fabs(sum) >= std::fabs(x))
    carry += (sum - s) + x;
  else
    carry += (x - s) + sum;
  sum = s;
}

// Texts of capitals and digits only sort by their bytes in every collation
// the programs meet, which spares a collation key per row for the numbers
// and codes most lists sort by.
bool SortsByBytes(std::string_view t) {
  for (char ch : t)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))) return false;
  return true;
}

}  // namespace

// The rows a background read hands over at once.
struct SqlRowModel::Chunk {
  ColumnStore rows;
  std::vector<int64_t> rowids;  // table mode
  bool done = false;
  QString error;  // the user's message when the read failed
};

SqlRowModel::SqlRowModel(db::Connection* conn, QObject* parent) : QAbstractTableModel(parent) {
  setConnection(conn);
  // Connected first, so the totals are right before any view reads them.
  connect(this, &QAbstractItemModel::dataChanged, this, &SqlRowModel::onDataChanged);
}

SqlRowModel::~SqlRowModel() { stopBackgroundRead(); }

void SqlRowModel::setConnection(db::Connection* conn) {
  if (conn)
    connSource_ = [conn] { return conn; };
  else
    connSource_ = {};
}

db::Connection& SqlRowModel::conn() const {
  db::Connection* c = connection();
  if (!c) throw UserErrorOf<db::DbError>(0, "数据库未连接");
  return *c;
}

void SqlRowModel::setSource(const RowSource& source) {
  if (!source.table.isEmpty()) {
    setTable(source.table);
    setFilter(source.where, source.params);
    setOrderBy(source.orderBy);
  } else {
    setQuery(source.select, source.params);
  }
}

void SqlRowModel::setWriters(RowPostFn post, RowDeleteFn remove) {
  post_ = std::move(post);
  remove_ = std::move(remove);
  if (rowCount() > 0 && columnCount() > 0) {
    ownChange_ = true;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    ownChange_ = false;
  }
}

void SqlRowModel::requireTable(const char* what) const {
  if (!isTableMode()) throw std::logic_error(std::string("SqlRowModel: ") + what + " needs a table");
}

void SqlRowModel::setColumns(std::vector<ColumnSpec> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  defaultColumns_ = columns_.empty();
  if (defaultColumns_)
    for (const QString& f : fields_) columns_.push_back({f, f});
  if (sortColumn_ >= static_cast<int>(columns_.size())) sortColumn_ = -1;
  bindColumns();
  invalidateTotals();
  endResetModel();
}

void SqlRowModel::bindColumns() {
  columnField_.assign(columns_.size(), -1);
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!columns_[c].calculate && !columns_[c].field.isEmpty()) columnField_[c] = fieldIndex(columns_[c].field);
}

int SqlRowModel::columnOf(const QString& field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (!columns_[i].field.isEmpty() && columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

void SqlRowModel::setExtraFields(QStringList fields) { extraFields_ = std::move(fields); }

void SqlRowModel::setTable(const QString& table) {
  table_ = table;
  query_.clear();
  queryParams_.clear();
}

void SqlRowModel::setFilter(const QString& where, std::vector<db::Value> params) {
  where_ = where;
  whereParams_ = std::move(params);
}

void SqlRowModel::setOrderBy(const QString& orderBy) { orderBy_ = orderBy; }

void SqlRowModel::setQuery(const QString& select, std::vector<db::Value> params) {
  table_.clear();
  query_ = select;
  queryParams_ = std::move(params);
}

void SqlRowModel::setReadInBackground(TaskConnectionSource open, int firstRows) {
  taskConnection_ = std::move(open);
  firstRows_ = std::max(0, firstRows);
}

// ---- reading ----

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

void SqlRowModel::refresh() {
  stopBackgroundRead();
  db::Connection& c = conn();
  const QStringList oldFields = fields_;
  const QHash<QString, int> oldIndex = fieldIndex_;
  ColumnStore store;
  std::vector<int64_t> rowids;
  std::vector<int> loaded;
  bool more = false;
  QString sql;
  try {
    if (isTableMode()) {
      // A table's fields change only when a program brings the file up to
      // date, which it does before it lets a list read; they are asked once
      // per connection, and again when the list's statement no longer fits.
      const bool cached = fieldsOf_ == c.handle() && fieldsTable_ == table_;
      if (!cached) {
        tableFields_ = TableFields(c, table_);
        fieldsOf_ = c.handle();
        fieldsTable_ = table_;
      }
      indexFields(tableFields_);
      loaded = fieldsToRead();
      sql = selectSql(loaded, false);
      std::optional<db::Statement> prepared;
      try {
        prepared.emplace(c, sql.toStdString());
      } catch (const db::DbError&) {
        if (!cached) throw;
        tableFields_ = TableFields(c, table_);
        indexFields(tableFields_);
        loaded = fieldsToRead();
        sql = selectSql(loaded, false);
        prepared.emplace(c, sql.toStdString());
      }
      db::Statement& st = *prepared;
      BindAll(st, whereParams_);
      store = ColumnStore(static_cast<int>(loaded.size()));
      const size_t limit = taskConnection_ ? static_cast<size_t>(firstRows_) : 0;
      more = readsAllOnThePool();
      while (!more && st.step()) {
        if (limit && store.rows() == limit) {
          more = true;
          break;
        }
        rowids.push_back(st.getInt(0));
        store.appendFrom(st, 1);
      }
    } else if (!query_.isEmpty()) {
      sql = query_;
      db::Statement st(c, sql.toStdString());
      BindAll(st, queryParams_);
      indexFields(ResultFields(st, 0));
      loaded.resize(static_cast<size_t>(fields_.size()));
      std::iota(loaded.begin(), loaded.end(), 0);
      store = ColumnStore(static_cast<int>(loaded.size()));
      const size_t limit = taskConnection_ ? static_cast<size_t>(firstRows_) : 0;
      more = readsAllOnThePool();
      while (!more && st.step()) {
        if (limit && store.rows() == limit) {
          more = true;
          break;
        }
        store.appendFrom(st, 0);
      }
    } else {
      throw std::logic_error("SqlRowModel: neither table nor query set");
    }
  } catch (...) {
    // The rows shown stay those of the last read, under their own names.
    fields_ = oldFields;
    fieldIndex_ = oldIndex;
    throw;
  }
  resetRows(std::move(store), std::move(rowids), std::move(loaded));
  if (isTableMode()) {
    readWhere_ = where_;
    readParams_ = whereParams_;
  }
  if (more)
    startBackgroundRead(sql, isTableMode() ? whereParams_ : queryParams_, store_.columns(), store_.rows());
}

void SqlRowModel::resetRows(ColumnStore store, std::vector<int64_t> rowids, std::vector<int> loaded) {
  const bool hadBuffer = buffer_.has_value();
  beginResetModel();
  store_ = std::move(store);
  rowids_ = std::move(rowids);
  storeColumnOf_.assign(static_cast<size_t>(fields_.size()), -1);
  for (size_t sc = 0; sc < loaded.size(); ++sc) storeColumnOf_[static_cast<size_t>(loaded[sc])] = static_cast<int>(sc);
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
    BindAll(st, readParams_);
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

// ---- background read ----

void SqlRowModel::startBackgroundRead(const QString& sql, const std::vector<db::Value>& params, int columns,
                                      size_t skip) {
  readCancel_ = std::make_shared<std::atomic<bool>>(false);
  reading_ = true;
  firstRead_ = skip;
  readReceived_ = 0;
  readColumns_ = columns;
  const int generation = ++readGeneration_;
  const bool withRowid = isTableMode();
  QPointer<SqlRowModel> self(this);
  TaskPool().start([self, generation, open = taskConnection_, cancel = readCancel_, sql = sql.toStdString(),
                    params, columns, skip, withRowid] {
    auto hand = [self, generation](std::shared_ptr<Chunk> chunk) {
      QCoreApplication* app = QCoreApplication::instance();
      if (!app) return;
      QMetaObject::invokeMethod(
          app,
          [self, generation, chunk] {
            if (self) self->takeChunk(generation, chunk);
          },
          Qt::QueuedConnection);
    };
    try {
      std::unique_ptr<db::Connection> conn = open();
      db::Statement st(*conn, sql);
      BindAll(st, params);
      auto chunk = std::make_shared<Chunk>();
      chunk->rows = ColumnStore(columns);
      // The first hand-over holds the rows already shown, to see they are the same.
      size_t target = skip + kChunkRows;
      while (st.step()) {
        if (cancel->load(std::memory_order_relaxed)) return;
        if (withRowid) chunk->rowids.push_back(st.getInt(0));
        chunk->rows.appendFrom(st, withRowid ? 1 : 0);
        if (chunk->rows.rows() >= target) {
          hand(chunk);
          chunk = std::make_shared<Chunk>();
          chunk->rows = ColumnStore(columns);
          target = kChunkRows;
        }
      }
      chunk->done = true;
      hand(chunk);
    } catch (const std::exception& e) {
      auto failed = std::make_shared<Chunk>();
      failed->done = true;
      failed->error = QString::fromStdString(db::ErrorMessage(e));
      hand(failed);
    }
  });
}

void SqlRowModel::stopBackgroundRead() {
  if (readCancel_) readCancel_->store(true);
  readCancel_.reset();
  if (reading_) ++readGeneration_;  // what is still on its way is dropped
  reading_ = false;
}

void SqlRowModel::takeChunk(int generation, std::shared_ptr<Chunk> chunk) {
  if (generation != readGeneration_ || !reading_) return;
  if (!chunk->error.isEmpty()) {
    // What is shown stays; the user is told the rest could not be read.
    reading_ = false;
    readCancel_.reset();
    Q_EMIT readFailed(chunk->error);
    Q_EMIT readFinished();
    return;
  }
  size_t from = 0;
  const size_t got = chunk->rows.rows();
  const bool withRowid = isTableMode();
  // Fields first asked for while the rows came: theirs are read at the end.
  while (chunk->rows.columns() < store_.columns()) chunk->rows.addColumn();
  if (readReceived_ == 0 && firstRead_ > 0) {
    // The rows refresh() showed come first; when the file changed in between
    // the task's rows replace them all.
    bool same = got >= firstRead_;
    for (size_t r = 0; same && r < firstRead_; ++r)
      same = store_.sameRow(r, chunk->rows, r) && (!withRowid || rowids_[r] == chunk->rowids[r]);
    if (same) {
      from = firstRead_;
    } else {
      const bool hadBuffer = buffer_.has_value();
      beginResetModel();
      store_ = std::move(chunk->rows);
      chunk->rows = ColumnStore(store_.columns());
      if (withRowid) rowids_ = std::move(chunk->rowids);
      chunk->rowids.clear();
      order_.resize(store_.rows());
      std::iota(order_.begin(), order_.end(), 0);
      buffer_.reset();
      bufferStoreRow_ = -1;
      invalidateTotals();
      endResetModel();
      if (hadBuffer) Q_EMIT stateChanged(State::Browse);
    }
  }
  readReceived_ += got;
  if (chunk->rows.rows() > from) {
    const int first = rowCount();
    const size_t n = chunk->rows.rows() - from;
    beginInsertRows({}, first, first + static_cast<int>(n) - 1);
    const size_t base = store_.rows();
    store_.appendRows(std::move(chunk->rows), from);
    if (withRowid) rowids_.insert(rowids_.end(), chunk->rowids.begin() + static_cast<ptrdiff_t>(from), chunk->rowids.end());
    for (size_t i = 0; i < n; ++i) order_.push_back(static_cast<int>(base + i));
    for (int c = 0; c < static_cast<int>(totals_.size()); ++c)
      if (totals_[static_cast<size_t>(c)].valid) accumulate(c, first, rowCount(), 1);
    endInsertRows();
  }
  if (withRowid && (!writtenWhileReading_.empty() || !removedWhileReading_.empty())) mendWritesWhileReading();
  if (!chunk->done) return;
  reading_ = false;
  readCancel_.reset();
  writtenWhileReading_.clear();
  removedWhileReading_.clear();
  // A field first asked for meanwhile is read for the rows that came after.
  for (size_t f = 0; f < storeColumnOf_.size(); ++f)
    if (storeColumnOf_[f] >= readColumns_) loadColumn(static_cast<int>(f), storeColumnOf_[f]);
  if (sortColumn_ >= 0 && sortColumn_ < columnCount()) applySort();
  Q_EMIT readFinished();
}

// Rows the page wrote or deleted while the task read may have come from it
// as they were before: each shows once, as the file now holds it.
void SqlRowModel::mendWritesWhileReading() {
  std::unordered_map<int64_t, int> seen;  // rowid -> shown row
  std::vector<int> drop;
  for (size_t i = 0; i < order_.size(); ++i) {
    const int s = order_[i];
    if (buffer_ && buffer_->isNew && s == bufferStoreRow_) continue;
    const int64_t id = rowids_[static_cast<size_t>(s)];
    const bool removed =
        std::find(removedWhileReading_.begin(), removedWhileReading_.end(), id) != removedWhileReading_.end();
    if (removed || !seen.emplace(id, static_cast<int>(i)).second) drop.push_back(static_cast<int>(i));
  }
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
    if (buffer_ && order_[static_cast<size_t>(*it)] == bufferStoreRow_) continue;
    addToTotals(*it, -1);
    beginRemoveRows({}, *it, *it);
    order_.erase(order_.begin() + *it);
    endRemoveRows();
  }
  for (int64_t id : writtenWhileReading_) {
    const int row = rowOfRowid(id);
    if (row < 0 || storeRowOf(row) == static_cast<size_t>(bufferStoreRow_)) continue;
    try {
      addToTotals(row, -1);
      readRowInto(storeRowOf(row), id);
      addToTotals(row, 1);
      emitRowChanged(row);
    } catch (const std::exception& e) {
      addToTotals(row, 1);
      db::LogDbError("SqlRowModel re-reading a row written while the list was read", e);
    }
  }
}

// ---- cells ----

int SqlRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int SqlRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int SqlRowModel::fieldIndex(const QString& field) const { return fieldIndex_.value(field.toLower(), -1); }

int SqlRowModel::bufferRow() const {
  if (!buffer_) return -1;
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i] == bufferStoreRow_) return static_cast<int>(i);
  return -1;
}

int SqlRowModel::editRow() const { return bufferRow(); }

const std::map<int, QVariant>* SqlRowModel::overlayFor(size_t storeRow) const {
  return buffer_ && static_cast<int>(storeRow) == bufferStoreRow_ ? &buffer_->changes : nullptr;
}

QVariant SqlRowModel::storedValue(size_t storeRow, int field) const {
  const int sc = storeColumn(field);
  if (sc < 0 || storeRow >= store_.rows()) return {};
  return store_.variant(storeRow, sc);
}

QVariant SqlRowModel::valueOf(size_t storeRow, int field, const std::map<int, QVariant>* overlay) const {
  if (overlay) {
    auto it = overlay->find(field);
    if (it != overlay->end()) return it->second;
  }
  return storedValue(storeRow, field);
}

QVariant SqlRowModel::rawOf(int row, int column) const {
  const size_t s = storeRowOf(row);
  const ColumnSpec& col = columns_[static_cast<size_t>(column)];
  if (col.calculate) return col.calculate(RowView(this, s, overlayFor(s), rowids_.empty() ? 0 : rowids_[s]));
  const int fi = columnField_[static_cast<size_t>(column)];
  if (fi < 0) return {};
  return valueOf(s, fi, overlayFor(s));
}

QVariant SqlRowModel::raw(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  return rawOf(row, column);
}

QVariant SqlRowModel::fieldValue(int row, const QString& field) const {
  if (row < 0 || row >= rowCount()) return {};
  return rowView(row).value(field);
}

QString SqlRowModel::fieldText(int row, const QString& field) const {
  return ValueDisplayText(fieldValue(row, field));
}

int64_t SqlRowModel::rowid(int row) const {
  if (row < 0 || row >= rowCount() || rowids_.empty()) return 0;
  return rowids_[storeRowOf(row)];
}

int SqlRowModel::rowOfRowid(int64_t rowid) const {
  if (rowids_.empty()) return rowid == 0 && rowCount() > 0 ? 0 : -1;
  for (size_t i = 0; i < order_.size(); ++i) {
    const int s = order_[i];
    if (buffer_ && buffer_->isNew && s == bufferStoreRow_) continue;
    if (rowids_[static_cast<size_t>(s)] == rowid) return static_cast<int>(i);
  }
  return -1;
}

RowView SqlRowModel::rowView(int row) const {
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::rowView: no such row");
  const size_t s = storeRowOf(row);
  return RowView(this, s, overlayFor(s), rowids_.empty() ? 0 : rowids_[s]);
}

QVariant SqlRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const ColumnSpec& col = columns_[static_cast<size_t>(index.column())];
  switch (role) {
    case RawRole:
    case Qt::EditRole:
      return rawOf(index.row(), index.column());
    case Qt::DisplayRole: {
      const QVariant raw = rawOf(index.row(), index.column());
      if (col.format) return col.format(raw);
      switch (col.kind) {
        case ColumnKind::Money:
          return MoneyGetText(raw);
        case ColumnKind::Flag:
          return QString();
        default:
          return ValueDisplayText(raw);
      }
    }
    case Qt::CheckStateRole:
      if (col.kind != ColumnKind::Flag) return {};
      return FlagIsSet(rawOf(index.row(), index.column())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
      Qt::Alignment a = col.alignment;
      if (!(a & Qt::AlignHorizontal_Mask)) {
        switch (col.kind) {
          case ColumnKind::Money:
          case ColumnKind::Number:
            a |= Qt::AlignRight;
            break;
          case ColumnKind::Flag:
            a |= Qt::AlignHCenter;
            break;
          default:
            a |= Qt::AlignLeft;
            break;
        }
      }
      if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
      return QVariant::fromValue(a);
    }
    default:
      return {};
  }
}

QVariant SqlRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  const ColumnSpec& col = columns_[static_cast<size_t>(section)];
  return col.caption.isEmpty() ? col.field : col.caption;
}

Qt::ItemFlags SqlRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ColumnSpec& col = columns_[static_cast<size_t>(index.column())];
  if (canPost() && !col.readOnly && !col.calculate && columnField_[static_cast<size_t>(index.column())] >= 0) {
    f |= Qt::ItemIsEditable;
    if (col.kind == ColumnKind::Flag) f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

// ---- footers' sums ----

void SqlRowModel::invalidateTotals() { totals_.assign(columns_.size(), Totals{}); }

void SqlRowModel::accumulate(int column, int fromRow, int toRow, double sign) const {
  Totals& t = totals_[static_cast<size_t>(column)];
  const int field = columnField_[static_cast<size_t>(column)];
  const int sc = field >= 0 ? storeColumn(field) : -1;
  for (int r = fromRow; r < toRow; ++r) {
    const size_t s = storeRowOf(r);
    double d = 0;
    const std::map<int, QVariant>* overlay = overlayFor(s);
    if (sc >= 0 && !(overlay && overlay->count(field))) {
      // The stored value itself, without a QVariant.
      if (store_.isNull(s, sc)) continue;
      d = store_.toDouble(s, sc);
    } else {
      const QVariant v = rawOf(r, column);
      if (!v.isValid() || v.isNull()) continue;
      d = v.toDouble();
    }
    AddTo(t.sum, t.carry, sign * d);
    const Money m = Money::FromDouble(d);
    if (sign > 0)
      t.money += m;
    else
      t.money -= m;
  }
}

void SqlRowModel::addToTotals(int row, double sign) const {
  for (int c = 0; c < static_cast<int>(totals_.size()); ++c)
    if (totals_[static_cast<size_t>(c)].valid) accumulate(c, row, row + 1, sign);
}

double SqlRowModel::columnSum(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  if (totals_.size() != columns_.size()) totals_.assign(columns_.size(), Totals{});
  Totals& t = totals_[static_cast<size_t>(column)];
  if (!t.valid) {
    t = Totals{};
    accumulate(column, 0, rowCount(), 1);
    t.valid = true;
  }
  return t.sum + t.carry;
}

Money SqlRowModel::columnMoneySum(int column) const {
  if (column < 0 || column >= columnCount()) return Money();
  (void)columnSum(column);  // fills totals_, which holds the money sum too
  return totals_[static_cast<size_t>(column)].money;
}

void SqlRowModel::onDataChanged(const QModelIndex& from, const QModelIndex& to) {
  if (ownChange_) return;
  // Someone else said the cells changed (a period behind a calculated
  // column): those sums are made again when next asked for.
  for (int c = from.column(); c <= to.column() && c < static_cast<int>(totals_.size()); ++c)
    if (c >= 0) totals_[static_cast<size_t>(c)].valid = false;
}

void SqlRowModel::emitRowChanged(int row) {
  if (columnCount() == 0) return;
  ownChange_ = true;
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  ownChange_ = false;
}

// ---- editing ----

bool SqlRowModel::convertForColumn(int column, const QVariant& in, int role, QVariant* out) const {
  const ColumnSpec& col = columns_[static_cast<size_t>(column)];
  const bool isNull = !in.isValid() || in.isNull();
  switch (col.kind) {
    case ColumnKind::Flag:
      if (role == Qt::CheckStateRole) {
        *out = static_cast<qlonglong>(in.toInt() == Qt::Checked ? -1 : 0);
      } else {
        // A 1 typed or pasted into a flag column is stored as -1.
        bool whole = false;
        const bool one = in.toString().trimmed().toInt(&whole) == 1 && whole;
        *out = static_cast<qlonglong>(
            FlagIsSet(in) || one ||
                    (in.typeId() == QMetaType::QString &&
                     in.toString().trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                ? -1
                : 0);
      }
      return true;
    case ColumnKind::Money:
    case ColumnKind::Number: {
      if (role != Qt::EditRole) return false;
      if (isNull) {
        *out = QVariant();
        return true;
      }
      if (in.typeId() != QMetaType::QString) {
        bool ok = false;
        in.toDouble(&ok);
        if (!ok) return false;
        *out = in;
        return true;
      }
      QString t = in.toString().trimmed();
      if (col.kind == ColumnKind::Money) t.remove(u'￥').remove(u',');
      if (t.isEmpty()) {
        *out = col.kind == ColumnKind::Money ? QVariant(0.0) : QVariant();
        return true;
      }
      bool ok = false;
      const qlonglong i = t.toLongLong(&ok);
      if (ok && col.kind == ColumnKind::Number) {
        *out = i;
        return true;
      }
      const double d = t.toDouble(&ok);
      if (!ok) return false;
      *out = d;
      return true;
    }
    case ColumnKind::Text:
      if (role != Qt::EditRole) return false;
      *out = isNull ? QVariant() : in;
      return true;
  }
  return false;
}

bool SqlRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
  if (buffer_ && bufferRow() != index.row()) return false;  // the other row is posted first
  QVariant v;
  if (!convertForColumn(index.column(), value, role, &v)) return false;
  setValue(index.row(), columns_[static_cast<size_t>(index.column())].field, v);
  return true;
}

void SqlRowModel::edit(int row) {
  requireTable("edit");
  if (!post_) throw UserErrorOf<std::logic_error>("该列表不能修改");
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::edit: no such row");
  if (buffer_) {
    if (bufferRow() == row) return;
    throw UserErrorOf<std::logic_error>("另一条记录正在编辑，请先保存或取消");
  }
  buffer_ = Buffer{};
  bufferStoreRow_ = static_cast<int>(storeRowOf(row));
  Q_EMIT stateChanged(State::Edit);
}

int SqlRowModel::insert(int row) {
  requireTable("insert");
  if (!post_) throw UserErrorOf<std::logic_error>("该列表不能新增");
  if (!open_) throw std::logic_error("SqlRowModel::insert: not open");
  if (buffer_) throw UserErrorOf<std::logic_error>("另一条记录正在编辑，请先保存或取消");
  Buffer b;
  b.isNew = true;
  for (const auto& [field, value] : defaults_) {
    const int fi = fieldIndex(field);
    if (fi < 0) throw std::invalid_argument("SqlRowModel: no field " + field.toStdString());
    b.changes[fi] = ToVariant(value);
  }
  const int pos = (row < 0 || row > rowCount()) ? rowCount() : row;
  beginInsertRows({}, pos, pos);
  const int s = static_cast<int>(store_.rows());
  store_.appendNullRow();
  rowids_.push_back(0);
  order_.insert(order_.begin() + pos, s);
  buffer_ = std::move(b);
  bufferStoreRow_ = s;
  addToTotals(pos, 1);
  endInsertRows();
  Q_EMIT stateChanged(State::Insert);
  return pos;
}

void SqlRowModel::setValue(int row, const QString& field, const QVariant& value) {
  requireTable("setValue");
  const int fi = fieldIndex(field);
  if (fi < 0) throw std::invalid_argument("SqlRowModel: no field " + field.toStdString());
  if (!buffer_) edit(row);
  if (bufferRow() != row) throw UserErrorOf<std::logic_error>("另一条记录正在编辑，请先保存或取消");
  addToTotals(row, -1);
  buffer_->changes[fi] = value;
  addToTotals(row, 1);
  emitRowChanged(row);
}

RowWriteResult SqlRowModel::post() {
  if (!buffer_) return RowWriteResult::Written(0);
  requireTable("post");
  const int r = bufferRow();
  const size_t s = static_cast<size_t>(bufferStoreRow_);
  const Buffer& b = *buffer_;
  if (!b.isNew && b.changes.empty()) {
    buffer_.reset();
    bufferStoreRow_ = -1;
    Q_EMIT stateChanged(State::Browse);
    return RowWriteResult::Written(rowids_[s]);
  }
  if (!post_) throw UserErrorOf<std::logic_error>("该列表不能修改");

  RowEdit e;
  e.rowid = b.isNew ? 0 : rowids_[s];
  for (const auto& [fi, v] : b.changes) e.changes.emplace_back(fields_[fi].toStdString(), ToValue(v));
  db::Connection& c = conn();
  RowWriteResult result = post_(c, e);
  if (!result.ok) return result;
  if (result.rowid == 0) throw std::logic_error("SqlRowModel: the post function named no row");

  if (reading_) writtenWhileReading_.push_back(result.rowid);
  // The row as the service left it (defaults and triggers included).
  addToTotals(r, -1);
  try {
    readRowInto(s, result.rowid);
  } catch (...) {
    addToTotals(r, 1);
    throw;
  }
  buffer_.reset();
  bufferStoreRow_ = -1;
  addToTotals(r, 1);
  emitRowChanged(r);
  Q_EMIT stateChanged(State::Browse);
  Q_EMIT posted(result.rowid);
  return result;
}

void SqlRowModel::cancel() {
  if (!buffer_) return;
  const int r = bufferRow();
  addToTotals(r, -1);
  if (buffer_->isNew) {
    beginRemoveRows({}, r, r);
    order_.erase(order_.begin() + r);
    buffer_.reset();
    bufferStoreRow_ = -1;
    endRemoveRows();
  } else {
    buffer_.reset();
    bufferStoreRow_ = -1;
    addToTotals(r, 1);
    emitRowChanged(r);
  }
  Q_EMIT stateChanged(State::Browse);
}

RowWriteResult SqlRowModel::removeRowAt(int row) {
  requireTable("removeRowAt");
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::removeRowAt: no such row");
  const size_t s = storeRowOf(row);
  if (buffer_ && buffer_->isNew && static_cast<int>(s) == bufferStoreRow_) {
    cancel();
    return RowWriteResult::Written(0);
  }
  if (!remove_) throw UserErrorOf<std::logic_error>("该列表不能删除");
  const int64_t id = rowids_[s];
  RowWriteResult result = remove_(conn(), id);
  if (!result.ok) return result;
  if (reading_) removedWhileReading_.push_back(id);
  const bool wasBuffered = buffer_ && static_cast<int>(s) == bufferStoreRow_;
  addToTotals(row, -1);
  beginRemoveRows({}, row, row);
  order_.erase(order_.begin() + row);
  if (wasBuffered) {
    buffer_.reset();
    bufferStoreRow_ = -1;
  }
  endRemoveRows();
  if (wasBuffered) Q_EMIT stateChanged(State::Browse);
  return result;
}

// ---- sorting ----

std::vector<int> SqlRowModel::sortedOrder() const {
  const size_t n = order_.size();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  const int c = sortColumn_;
  const bool desc = sortOrder_ == Qt::DescendingOrder;
  // Keys made once per row from the raw values: numbers as numbers, texts
  // as their bytes when every one of them sorts so, else as collation keys
  // (comparing the strings in the locale's order converts them at every
  // comparison, far too slow for a list of members); the order is
  // CompareRaw's: NULL first, then numbers, then texts.
  struct Key {
    int kind = 3;  // 0 NULL, 1 number, 2 text, 3 anything else
    bool whole = false;
    qlonglong i = 0;
    double d = 0;
    std::string_view bytes;
    int owned = -1;  // index of a text not in the store (an edit, a calculation)
  };
  std::vector<Key> keys(n);
  std::vector<std::string> owned;
  const int field = columnField_[static_cast<size_t>(c)];
  const int sc = field >= 0 ? storeColumn(field) : -1;
  bool bytesOrder = true;
  auto fromVariant = [&](Key& k, const QVariant& raw) {
    switch (raw.typeId()) {
      case QMetaType::UnknownType:
        k.kind = 0;
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        k.kind = 1;
        k.whole = true;
        k.i = raw.toLongLong();
        k.d = static_cast<double>(k.i);
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        k.kind = 1;
        k.d = raw.toDouble();
        break;
      case QMetaType::QString:
        k.kind = 2;
        k.owned = static_cast<int>(owned.size());
        owned.push_back(raw.toString().toStdString());
        break;
      default:
        break;
    }
    if (raw.isNull()) k.kind = 0;
  };
  for (size_t r = 0; r < n; ++r) {
    Key& k = keys[r];
    const size_t s = storeRowOf(static_cast<int>(r));
    const std::map<int, QVariant>* overlay = overlayFor(s);
    if (sc < 0 || (overlay && overlay->count(field))) {
      fromVariant(k, rawOf(static_cast<int>(r), c));
    } else {
      switch (store_.kind(s, sc)) {
        case ColumnStore::Kind::Null:
          k.kind = 0;
          break;
        case ColumnStore::Kind::Int:
          k.kind = 1;
          k.whole = true;
          k.i = store_.intAt(s, sc);
          k.d = static_cast<double>(k.i);
          break;
        case ColumnStore::Kind::Real:
          k.kind = 1;
          k.d = store_.realAt(s, sc);
          break;
        case ColumnStore::Kind::Text:
          k.kind = 2;
          k.bytes = store_.bytesAt(s, sc);
          break;
        case ColumnStore::Kind::Blob:
          k.kind = 3;
          break;
      }
    }
    if (k.kind == 2) {
      if (k.owned >= 0) k.bytes = owned[static_cast<size_t>(k.owned)];
      if (bytesOrder && !SortsByBytes(k.bytes)) bytesOrder = false;
    }
  }
  std::vector<std::optional<QCollatorSortKey>> collated;
  if (!bytesOrder) {
    const QCollator collator;
    collated.resize(n);
    for (size_t r = 0; r < n; ++r)
      if (keys[r].kind == 2)
        collated[r].emplace(collator.sortKey(
            QString::fromUtf8(keys[r].bytes.data(), static_cast<qsizetype>(keys[r].bytes.size()))));
  }
  auto compare = [&](int a, int b) -> int {
    const Key& x = keys[static_cast<size_t>(a)];
    const Key& y = keys[static_cast<size_t>(b)];
    if (x.kind == 3 || y.kind == 3) return CompareRaw(rawOf(a, c), rawOf(b, c));
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind == 1) {
      if (x.whole && y.whole) return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
      return x.d < y.d ? -1 : (x.d > y.d ? 1 : 0);
    }
    if (x.kind == 2) {
      if (bytesOrder) return x.bytes.compare(y.bytes) < 0 ? -1 : (x.bytes == y.bytes ? 0 : 1);
      return collated[static_cast<size_t>(a)]->compare(*collated[static_cast<size_t>(b)]);
    }
    return 0;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int cmp = compare(a, b);
    return desc ? cmp > 0 : cmp < 0;
  });
  return order;
}

void SqlRowModel::applySort() {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<int> perm = sortedOrder();
  std::vector<int> newRowOf(perm.size());
  std::vector<int> sorted(perm.size());
  for (size_t i = 0; i < perm.size(); ++i) {
    newRowOf[static_cast<size_t>(perm[i])] = static_cast<int>(i);
    sorted[i] = order_[static_cast<size_t>(perm[i])];
  }
  order_ = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) to.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  changePersistentIndexList(from, to);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SqlRowModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  // Rows still coming are sorted with the rest when the last of them is in.
  if (reading_) return;
  applySort();
}

}  // namespace shop::ui
