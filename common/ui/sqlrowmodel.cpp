// The model's set-up and its cells. Reading the rows into the column store
// is in sqlrowmodel_reads.cpp, the background read in
// sqlrowmodel_background.cpp, sorting in sqlrowmodel_sort.cpp, the footers'
// sums in sqlrowmodel_totals.cpp and the edit buffer in
// sqlrowmodel_edits.cpp.
#include "common/ui/sqlrowmodel.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/core/db/db_errors.h"
#include "common/core/user_error.h"
#include "common/ui/display.h"
#include "common/ui/roles.h"

namespace shop::ui {

// Resolves the name through the model's lower-cased field map, so any case works; an unknown field
// gives an invalid QVariant, and otherwise valueOf lets the row's unposted edit win over the
// stored value.
QVariant RowView::value(const QString& field) const {
  const int fi = model_->fieldIndex(field);
  if (fi < 0) return {};
  return model_->valueOf(storeRow_, fi, overlay_);
}

// True for every field of the table or result, including one not yet read into a store column.
bool RowView::has(const QString& field) const { return model_->fieldIndex(field) >= 0; }

SqlRowModel::SqlRowModel(db::Connection* conn, QObject* parent) : QAbstractTableModel(parent) {
  setConnection(conn);
  // Connected first, so the totals are right before any view reads them.
  connect(this, &QAbstractItemModel::dataChanged, this, &SqlRowModel::onDataChanged);
}

SqlRowModel::~SqlRowModel() { stopBackgroundRead(); }

// A null pointer clears the source, so connection() answers nullptr and conn() throws; a non-null
// pointer is captured as it is, so following a reconnect needs setConnectionSource instead.
void SqlRowModel::setConnection(db::Connection* conn) {
  if (conn)
    connSource_ = [conn] { return conn; };
  else
    connSource_ = {};
}

// Throws a user error (DbError code 0) rather than handing a null connection to a read or write.
db::Connection& SqlRowModel::conn() const {
  db::Connection* c = connection();
  if (!c) throw UserErrorOf<db::DbError>(0, "数据库未连接");
  return *c;
}

// A non-empty table chooses table mode with its filter and order; otherwise the select is taken as
// query mode, bound with the same params.
void SqlRowModel::setSource(const RowSource& source) {
  if (!source.table.isEmpty()) {
    setTable(source.table);
    setFilter(source.where, source.params);
    setOrderBy(source.orderBy);
  } else {
    setQuery(source.select, source.params);
  }
}

// Whether a post function exists changes flags(), so every cell is announced changed for views to
// ask again; ownChange_ tells onDataChanged that no value moved and the totals stay. An empty
// model emits nothing, since index(-1, ...) would be invalid.
void SqlRowModel::setWriters(RowPostFn post, RowDeleteFn remove) {
  post_ = std::move(post);
  remove_ = std::move(remove);
  if (rowCount() > 0 && columnCount() > 0) {
    ownChange_ = true;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    ownChange_ = false;
  }
}

// With what "post" a query-mode model throws "SqlRowModel: post needs a table".
void SqlRowModel::requireTable(const char* what) const {
  if (!isTableMode()) throw std::logic_error(std::string("SqlRowModel: ") + what + " needs a table");
}

// An empty list means default columns: one per field, captioned by its name. A sort column beyond
// the new list drops to -1, e.g. sorted on column 5 with three new columns; the totals are dropped
// because column indexes changed.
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

// Calculated columns, columns without a field and field names the result lacks all stay -1, so
// rawOf gives them no stored value and flags() never makes them editable.
void SqlRowModel::bindColumns() {
  columnField_.assign(columns_.size(), -1);
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!columns_[c].calculate && !columns_[c].field.isEmpty())
      columnField_[c] = fieldIndex(columns_[c].field);
}

// A linear search; the first case-insensitive match wins, and calculated columns, having no field,
// never match.
int SqlRowModel::columnOf(const QString& field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (!columns_[i].field.isEmpty() && columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

void SqlRowModel::setExtraFields(QStringList fields) { extraFields_ = std::move(fields); }

// Clears the query and its params, so isTableMode() turns true; the filter and order set before
// are kept.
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

// Clears only the table name: the filter and order stay stored but are not part of query mode.
void SqlRowModel::setQuery(const QString& select, std::vector<db::Value> params) {
  table_.clear();
  query_ = select;
  queryParams_ = std::move(params);
}

// A negative count becomes 0, which means refresh() reads no row itself.
void SqlRowModel::setReadInBackground(TaskConnectionSource open, int firstRows) {
  taskConnection_ = std::move(open);
  firstRows_ = std::max(0, firstRows);
}

// Counted from order_, the shown rows, not from the store; a valid parent has no children in this
// flat table.
int SqlRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int SqlRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The map holds lower-case names, so the lookup is case-insensitive; -1 when unknown.
int SqlRowModel::fieldIndex(const QString& field) const { return fieldIndex_.value(field.toLower(), -1); }

// Searches order_ for the buffer's store row, since a sort moves its shown position; -1 with no
// buffer or when that row is not shown.
int SqlRowModel::bufferRow() const {
  if (!buffer_) return -1;
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i] == bufferStoreRow_) return static_cast<int>(i);
  return -1;
}

int SqlRowModel::editRow() const { return bufferRow(); }

// Only the buffer's own store row gets an overlay; every other row reads the store alone.
const std::map<int, QVariant>* SqlRowModel::overlayFor(size_t storeRow) const {
  return buffer_ && static_cast<int>(storeRow) == bufferStoreRow_ ? &buffer_->changes : nullptr;
}

// A field with no store column, or a row past the store, reads as an invalid QVariant, the same as
// NULL.
QVariant SqlRowModel::storedValue(size_t storeRow, int field) const {
  const int sc = storeColumn(field);
  if (sc < 0 || storeRow >= store_.rows()) return {};
  return store_.variant(storeRow, sc);
}

// An overlay entry wins even when it is invalid, so a field set to NULL in the buffer hides its
// stored value.
QVariant SqlRowModel::valueOf(size_t storeRow, int field, const std::map<int, QVariant>* overlay) const {
  if (overlay) {
    auto it = overlay->find(field);
    if (it != overlay->end()) return it->second;
  }
  return storedValue(storeRow, field);
}

// No bounds check; raw() and data() check first. In query mode rowids_ is empty and a calculated
// column sees rowid 0.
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

// 0 for a row out of range and for every row in query mode.
int64_t SqlRowModel::rowid(int row) const {
  if (row < 0 || row >= rowCount() || rowids_.empty()) return 0;
  return rowids_[storeRowOf(row)];
}

// In query mode only rowid 0 matches, on the first row. In table mode the unposted new row is
// skipped; e.g. rowid 42 stored at row 7 and shown third gives 2.
int SqlRowModel::rowOfRowid(int64_t rowid) const {
  if (rowids_.empty()) return rowid == 0 && rowCount() > 0 ? 0 : -1;
  for (size_t i = 0; i < order_.size(); ++i) {
    const int s = order_[i];
    if (buffer_ && buffer_->isNew && s == bufferStoreRow_) continue;
    if (rowids_[static_cast<size_t>(s)] == rowid) return static_cast<int>(i);
  }
  return -1;
}

// Unlike raw() and fieldValue(), a bad row throws here rather than answering an invalid value.
RowView SqlRowModel::rowView(int row) const {
  if (row < 0 || row >= rowCount()) throw std::out_of_range("SqlRowModel::rowView: no such row");
  const size_t s = storeRowOf(row);
  return RowView(this, s, overlayFor(s), rowids_.empty() ? 0 : rowids_[s]);
}

// RawRole and EditRole give the raw value; a column's format overrides its kind's look, and a flag
// shows no text, only its check state.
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
    // Defaults fill only the axis left unset: AlignTop on a money column becomes AlignRight |
    // AlignTop, and no vertical bit gives AlignVCenter.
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

// Rows are numbered from 1 (section 0 shows 1); a column without a caption shows its field name.
QVariant SqlRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  const ColumnSpec& col = columns_[static_cast<size_t>(section)];
  return col.caption.isEmpty() ? col.field : col.caption;
}

// Editable only with a post function in table mode, on a writable, non-calculated column bound to
// a known field; such a flag column is also checkable.
Qt::ItemFlags SqlRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ColumnSpec& col = columns_[static_cast<size_t>(index.column())];
  if (canPost() && !col.readOnly && !col.calculate &&
      columnField_[static_cast<size_t>(index.column())] >= 0) {
    f |= Qt::ItemIsEditable;
    if (col.kind == ColumnKind::Flag) f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

}  // namespace shop::ui
