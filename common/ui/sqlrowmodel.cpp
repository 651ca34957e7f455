#include "common/ui/sqlrowmodel.h"

#include <QCollator>
#include <QModelIndexList>
#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "common/ui/display.h"
#include "common/ui/roles.h"

namespace shop::ui {

QString QuoteIdentifier(const QString& name) {
  QString q = name;
  q.replace(u'"', QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

QVariant RowView::value(const QString& field) const {
  auto it = index_->constFind(field.toLower());
  if (it == index_->constEnd()) return {};
  if (overlay_) {
    auto o = overlay_->find(*it);
    if (o != overlay_->end()) return o->second;
  }
  return (*values_)[static_cast<size_t>(*it)];
}

bool RowView::has(const QString& field) const { return index_->contains(field.toLower()); }

namespace {

void BindAll(db::Statement& st, const std::vector<db::Value>& params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i) st.bind(first + static_cast<int>(i), params[i]);
}

std::runtime_error RowGone() { return std::runtime_error("该记录已不存在，请刷新后再试"); }

}  // namespace

SqlRowModel::SqlRowModel(db::Connection* conn, QObject* parent) : QAbstractTableModel(parent) {
  setConnection(conn);
}

void SqlRowModel::setConnection(db::Connection* conn) {
  if (conn)
    connSource_ = [conn] { return conn; };
  else
    connSource_ = {};
}

db::Connection& SqlRowModel::conn() const {
  db::Connection* c = connection();
  if (!c) throw db::DbError(0, "数据库未连接");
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
  if (rowCount() > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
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
  endResetModel();
}

int SqlRowModel::columnOf(const QString& field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (!columns_[i].field.isEmpty() && columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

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

QString SqlRowModel::selectSql(bool oneRow) const {
  QString sql = QStringLiteral("SELECT rowid, * FROM ") + QuoteIdentifier(table_);
  if (oneRow) return sql + QStringLiteral(" WHERE rowid = ?");
  if (!where_.trimmed().isEmpty()) sql += QStringLiteral(" WHERE (") + where_ + u')';
  if (!orderBy_.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy_;
  return sql;
}

std::vector<SqlRowModel::Row> SqlRowModel::load(db::Statement& st, bool withRowid,
                                                QStringList* fields) const {
  const int first = withRowid ? 1 : 0;
  const int n = st.columnCount();
  if (fields) {
    fields->clear();
    for (int i = first; i < n; ++i) fields->push_back(QString::fromStdString(st.columnName(i)));
  }
  std::vector<Row> rows;
  while (st.step()) {
    Row r;
    if (withRowid) r.rowid = st.getInt(0);
    r.values.reserve(static_cast<size_t>(n - first));
    for (int i = first; i < n; ++i) r.values.push_back(ToVariant(st.value(i)));
    rows.push_back(std::move(r));
  }
  return rows;
}

SqlRowModel::Row SqlRowModel::readRow(int64_t rowid) const {
  db::Statement st(conn(), selectSql(true).toStdString());
  st.bind(1, rowid);
  std::vector<Row> rows = load(st, true, nullptr);
  if (rows.empty()) throw RowGone();
  return std::move(rows.front());
}

void SqlRowModel::refresh() {
  std::vector<Row> rows;
  QStringList fields;
  if (isTableMode()) {
    db::Statement st(conn(), selectSql(false).toStdString());
    BindAll(st, whereParams_);
    rows = load(st, true, &fields);
  } else if (!query_.isEmpty()) {
    db::Statement st(conn(), query_.toStdString());
    BindAll(st, queryParams_);
    rows = load(st, false, &fields);
  } else {
    throw std::logic_error("SqlRowModel: neither table nor query set");
  }

  const bool hadBuffer = buffer_.has_value();
  beginResetModel();
  fields_ = fields;
  fieldIndex_.clear();
  for (int i = 0; i < fields_.size(); ++i) fieldIndex_.insert(fields_[i].toLower(), i);
  if (defaultColumns_) {
    columns_.clear();
    for (const QString& f : fields_) columns_.push_back({f, f});
  }
  rows_ = std::move(rows);
  buffer_.reset();
  open_ = true;
  if (sortColumn_ >= 0 && sortColumn_ < columnCount()) {
    std::vector<int> order = sortedOrder();
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (int i : order) sorted.push_back(std::move(rows_[static_cast<size_t>(i)]));
    rows_ = std::move(sorted);
  }
  endResetModel();
  if (hadBuffer) Q_EMIT stateChanged(State::Browse);
}

void SqlRowModel::clear() {
  const bool hadBuffer = buffer_.has_value();
  beginResetModel();
  rows_.clear();
  buffer_.reset();
  open_ = false;
  endResetModel();
  if (hadBuffer) Q_EMIT stateChanged(State::Browse);
}

int SqlRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SqlRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int SqlRowModel::fieldIndex(const QString& field) const { return fieldIndex_.value(field.toLower(), -1); }

int SqlRowModel::bufferRow() const {
  if (!buffer_) return -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].buffered) return static_cast<int>(i);
  return -1;
}

int SqlRowModel::editRow() const { return bufferRow(); }

const std::map<int, QVariant>* SqlRowModel::overlayFor(int row) const {
  return buffer_ && rows_[static_cast<size_t>(row)].buffered ? &buffer_->changes : nullptr;
}

QVariant SqlRowModel::rawOf(const Row& r, const std::map<int, QVariant>* overlay, int column) const {
  const ColumnSpec& col = columns_[static_cast<size_t>(column)];
  if (col.calculate) return col.calculate(RowView(&fieldIndex_, &r.values, overlay, r.rowid));
  const int fi = fieldIndex(col.field);
  if (fi < 0) return {};
  if (overlay) {
    auto it = overlay->find(fi);
    if (it != overlay->end()) return it->second;
  }
  return r.values[static_cast<size_t>(fi)];
}

QVariant SqlRowModel::rawOf(int row, int column) const {
  return rawOf(rows_[static_cast<size_t>(row)], overlayFor(row), column);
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
  if (row < 0 || row >= rowCount()) return 0;
  return rows_[static_cast<size_t>(row)].rowid;
}

int SqlRowModel::rowOfRowid(int64_t rowid) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].isNew && rows_[i].rowid == rowid) return static_cast<int>(i);
  return -1;
}

RowView SqlRowModel::rowView(int row) const {
  const Row& r = rows_.at(static_cast<size_t>(row));
  return RowView(&fieldIndex_, &r.values, overlayFor(row), r.rowid);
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
  if (canPost() && !col.readOnly && !col.calculate && fieldIndex(col.field) >= 0) {
    f |= Qt::ItemIsEditable;
    if (col.kind == ColumnKind::Flag) f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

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

void SqlRowModel::emitRowChanged(int row) {
  if (columnCount() == 0) return;
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void SqlRowModel::edit(int row) {
  requireTable("edit");
  if (!post_) throw std::logic_error("该列表不能修改");
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::edit: no such row");
  if (buffer_) {
    if (bufferRow() == row) return;
    throw std::logic_error("另一条记录正在编辑，请先保存或取消");
  }
  buffer_ = Buffer{};
  rows_[static_cast<size_t>(row)].buffered = true;
  Q_EMIT stateChanged(State::Edit);
}

int SqlRowModel::insert(int row) {
  requireTable("insert");
  if (!post_) throw std::logic_error("该列表不能新增");
  if (!open_) throw std::logic_error("SqlRowModel::insert: not open");
  if (buffer_) throw std::logic_error("另一条记录正在编辑，请先保存或取消");
  Buffer b;
  b.isNew = true;
  for (const auto& [field, value] : defaults_) {
    const int fi = fieldIndex(field);
    if (fi < 0) throw std::invalid_argument("SqlRowModel: no field " + field.toStdString());
    b.changes[fi] = ToVariant(value);
  }
  const int pos = (row < 0 || row > rowCount()) ? rowCount() : row;
  beginInsertRows({}, pos, pos);
  Row r;
  r.isNew = true;
  r.buffered = true;
  r.values.resize(static_cast<size_t>(fields_.size()));
  rows_.insert(rows_.begin() + pos, std::move(r));
  buffer_ = std::move(b);
  endInsertRows();
  Q_EMIT stateChanged(State::Insert);
  return pos;
}

void SqlRowModel::setValue(int row, const QString& field, const QVariant& value) {
  requireTable("setValue");
  const int fi = fieldIndex(field);
  if (fi < 0) throw std::invalid_argument("SqlRowModel: no field " + field.toStdString());
  if (!buffer_) edit(row);
  if (bufferRow() != row) throw std::logic_error("另一条记录正在编辑，请先保存或取消");
  buffer_->changes[fi] = value;
  emitRowChanged(row);
}

RowWriteResult SqlRowModel::post() {
  if (!buffer_) return RowWriteResult::Written(0);
  requireTable("post");
  const int r = bufferRow();
  const Buffer& b = *buffer_;
  if (!b.isNew && b.changes.empty()) {
    rows_[static_cast<size_t>(r)].buffered = false;
    buffer_.reset();
    Q_EMIT stateChanged(State::Browse);
    return RowWriteResult::Written(rows_[static_cast<size_t>(r)].rowid);
  }
  if (!post_) throw std::logic_error("该列表不能修改");

  RowEdit e;
  e.rowid = b.isNew ? 0 : rows_[static_cast<size_t>(r)].rowid;
  for (const auto& [fi, v] : b.changes) e.changes.emplace_back(fields_[fi].toStdString(), ToValue(v));
  db::Connection& c = conn();
  RowWriteResult result = post_(c, e);
  if (!result.ok) return result;
  if (result.rowid == 0) throw std::logic_error("SqlRowModel: the post function named no row");

  // The row as the service left it (defaults and triggers included).
  rows_[static_cast<size_t>(r)] = readRow(result.rowid);
  buffer_.reset();
  emitRowChanged(r);
  Q_EMIT stateChanged(State::Browse);
  Q_EMIT posted(result.rowid);
  return result;
}

void SqlRowModel::cancel() {
  if (!buffer_) return;
  const int r = bufferRow();
  if (buffer_->isNew) {
    beginRemoveRows({}, r, r);
    rows_.erase(rows_.begin() + r);
    buffer_.reset();
    endRemoveRows();
  } else {
    rows_[static_cast<size_t>(r)].buffered = false;
    buffer_.reset();
    emitRowChanged(r);
  }
  Q_EMIT stateChanged(State::Browse);
}

RowWriteResult SqlRowModel::removeRowAt(int row) {
  requireTable("removeRowAt");
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::removeRowAt: no such row");
  if (rows_[static_cast<size_t>(row)].isNew) {
    cancel();
    return RowWriteResult::Written(0);
  }
  if (!remove_) throw std::logic_error("该列表不能删除");
  const int64_t rowid = rows_[static_cast<size_t>(row)].rowid;
  RowWriteResult result = remove_(conn(), rowid);
  if (!result.ok) return result;
  const bool wasBuffered = rows_[static_cast<size_t>(row)].buffered;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  if (wasBuffered) buffer_.reset();
  endRemoveRows();
  if (wasBuffered) Q_EMIT stateChanged(State::Browse);
  return result;
}

std::vector<int> SqlRowModel::sortedOrder() const {
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  const int c = sortColumn_;
  const bool desc = sortOrder_ == Qt::DescendingOrder;
  // Keys made once per row: numbers as numbers, texts as collation keys
  // (comparing the strings in the locale's order converts them at every
  // comparison, far too slow for a list of members); the order is
  // CompareRaw's: NULL first, then numbers, then texts.
  struct Key {
    int kind = 3;  // 0 NULL, 1 number, 2 text, 3 anything else
    bool whole = false;
    qlonglong i = 0;
    double d = 0;
    std::optional<QCollatorSortKey> text;
  };
  const QCollator collator;
  std::vector<Key> keys(rows_.size());
  for (size_t r = 0; r < rows_.size(); ++r) {
    Key& k = keys[r];
    const QVariant raw = rawOf(static_cast<int>(r), c);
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
        k.text.emplace(collator.sortKey(raw.toString()));
        break;
      default:
        break;
    }
    if (raw.isNull()) k.kind = 0;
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
    if (x.kind == 2) return x.text->compare(*y.text);
    return 0;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int cmp = compare(a, b);
    return desc ? cmp > 0 : cmp < 0;
  });
  return order;
}

void SqlRowModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<int> perm = sortedOrder();
  std::vector<int> newRowOf(perm.size());
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (size_t i = 0; i < perm.size(); ++i) {
    newRowOf[static_cast<size_t>(perm[i])] = static_cast<int>(i);
    sorted.push_back(std::move(rows_[static_cast<size_t>(perm[i])]));
  }
  rows_ = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) to.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  changePersistentIndexList(from, to);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace shop::ui
