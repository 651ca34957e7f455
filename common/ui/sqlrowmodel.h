#pragma once
// Grid model over the database wrapper. In table mode it reads
// "SELECT rowid, <fields> FROM <table>" (with an optional filter and order
// written in code, values bound) and writes edits back by rowid, so rows of
// tables without a key (member, barcode) are told apart even when they share
// every other value. In query mode it shows the rows of any SELECT, read-only.
//
// The values are kept raw, column by column (common/core/db/column_store.h); a
// cell is formatted only when a view asks for it, and sorting and the
// footers' sums work on the raw values. A table-mode model reads only the
// fields its columns show, the fields its calculated columns say they read,
// and the extra fields the page declares (a key it deletes by); a field
// asked for later is read then, once, and kept for the next reads. Blobs are
// read only when something shows or asks for them.
//
// Edits go through one buffer, as a dataset's edit/insert/post/cancel:
// setData or setValue starts editing a row, post() writes it inside a
// Transaction and re-reads it, cancel() forgets it. Errors are thrown; the
// caller shows them.
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/core/db/column_store.h"
#include "common/core/db/connection.h"
#include "common/core/db/row_edit.h"
#include "common/core/db/row_source.h"
#include "common/core/text/money.h"

namespace shop::ui {

enum class ColumnKind { Text, Money, Flag, Number };

class SqlRowModel;

// One row's values by field name (case-insensitive), with the unposted edits
// of the row laid over them.
class RowView {
 public:
  RowView(const SqlRowModel* model, size_t storeRow, const std::map<int, QVariant>* overlay, int64_t rowid)
      : model_(model), storeRow_(storeRow), overlay_(overlay), rowid_(rowid) {}
  // Invalid QVariant for NULL and for a field the row does not have.
  QVariant value(const QString& field) const;
  bool has(const QString& field) const;
  int64_t rowid() const { return rowid_; }

 private:
  const SqlRowModel* model_;
  size_t storeRow_;
  const std::map<int, QVariant>* overlay_;
  int64_t rowid_;
};

struct ColumnSpec {
  QString field;    // result column; empty for a calculated column
  QString caption;  // column title
  ColumnKind kind = ColumnKind::Text;
  // Shown text from the raw value; the kind's own look when empty.
  std::function<QString(const QVariant& raw)> format = {};
  // Calculated column: its raw value from the row. Never written back.
  std::function<QVariant(const RowView& row)> calculate = {};
  bool readOnly = false;
  // Zero: right for money and numbers, centred for flags, left for text.
  Qt::Alignment alignment = {};
  // The fields a calculated column reads, so a table-mode model reads them
  // with the list (one it does not name is read when first asked for).
  QStringList reads = {};
};

class SqlRowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class State { Browse, Edit, Insert };

  // Where the model finds its connection each time it reads or writes, so a
  // model outlives a reconnect of its data module.
  using ConnectionSource = std::function<db::Connection*()>;
  // Opens a connection of its own for a background read.
  using TaskConnectionSource = std::function<std::unique_ptr<db::Connection>()>;

  explicit SqlRowModel(db::Connection* conn = nullptr, QObject* parent = nullptr);
  ~SqlRowModel() override;

  void setConnection(db::Connection* conn);
  void setConnectionSource(ConnectionSource source) { connSource_ = std::move(source); }
  db::Connection* connection() const { return connSource_ ? connSource_() : nullptr; }

  // Columns shown, in order (the owner names them in an enum). Without any,
  // every field of the result is shown as text.
  void setColumns(std::vector<ColumnSpec> columns);
  const ColumnSpec& column(int c) const { return columns_.at(static_cast<size_t>(c)); }
  // Index of the shown column of that field, -1 when none.
  int columnOf(const QString& field) const;
  // Fields the page reads beside its columns (a key it deletes by), read
  // with the list from the next refresh on.
  void setExtraFields(QStringList fields);

  // Table mode. Names come from code and are quoted as identifiers.
  void setTable(const QString& table);
  const QString& table() const { return table_; }
  // WHERE fragment written in code with "?" for each value, e.g.
  // "g_type = ? AND hide = ?". User text only ever travels in params.
  void setFilter(const QString& where, std::vector<db::Value> params = {});
  // ORDER BY fragment written in code, e.g. "change_date ASC".
  void setOrderBy(const QString& orderBy);
  // Query mode: a SELECT written in code, its values bound. Read-only.
  void setQuery(const QString& select, std::vector<db::Value> params = {});
  bool isTableMode() const { return !table_.isEmpty(); }
  // Either mode at once, as a service's named query gives it.
  void setSource(const RowSource& source);

  // A list that can run to a million rows (a card's history, the payment
  // records, the members): refresh() reads the first rows itself, so the
  // first screen shows at once, and a task on a connection of its own reads
  // the rest, which joins the list in large steps (rowsInserted); the
  // window's page cache is not filled with the whole table. A sort asked for
  // meanwhile is made when the last rows are in; rows may be edited
  // meanwhile. Small lists are read whole by refresh() as always.
  // firstRows 0: refresh() reads no row at all, for a query whose first row
  // comes only after the whole file is read (a total per member).
  void setReadInBackground(TaskConnectionSource open, int firstRows = 1000);
  // Whether rows are still coming from a background read.
  bool isReading() const { return reading_; }
  bool readsAllOnThePool() const { return taskConnection_ && firstRows_ == 0; }

  // The service functions that write this table's rows. Without a post
  // function nothing is editable; without a delete function no row can be
  // removed.
  void setWriters(RowPostFn post, RowDeleteFn remove = {});
  bool canPost() const { return isTableMode() && static_cast<bool>(post_); }
  bool canRemove() const { return isTableMode() && static_cast<bool>(remove_); }

  // Values a new row starts with (handed to the service with it on post).
  void setDefaults(std::map<QString, db::Value> defaults) { defaults_ = std::move(defaults); }

  // Reads the rows again (dropping an unposted edit), keeping the sort.
  void refresh();
  // Forgets the rows (the dataset is closed).
  void clear();
  bool isOpen() const { return open_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // In memory, on the raw value; stable, NULL first.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Raw value of a shown column (the buffer's while the row is edited).
  QVariant raw(int row, int column) const;
  // Raw value of any field of the row.
  QVariant fieldValue(int row, const QString& field) const;
  QString fieldText(int row, const QString& field) const;
  int64_t rowid(int row) const;
  // Row showing that rowid, -1 when none.
  int rowOfRowid(int64_t rowid) const;
  RowView rowView(int row) const;
  const QStringList& fields() const { return fields_; }

  // The sums of a shown column over every row from the raw values (NULL
  // counts nothing, a text its number), as the grid's footer shows them:
  // plain, and as money (each value taken to the ten-thousandth). Kept up to
  // date as single rows change; the list is walked again only after a read.
  double columnSum(int column) const;
  Money columnMoneySum(int column) const;

  State state() const { return buffer_ ? (buffer_->isNew ? State::Insert : State::Edit) : State::Browse; }
  // Row of the buffer, -1 in Browse state.
  int editRow() const;
  bool isModified() const { return buffer_ && !buffer_->changes.empty(); }
  // Starts editing row. Throws when the model has no post function or
  // another row has an unposted edit.
  void edit(int row);
  // Adds a new row at row (at the end when -1) in Insert state and returns
  // its index. Throws as edit() does.
  int insert(int row = -1);
  // Sets a field of row in the buffer (starting the edit).
  void setValue(int row, const QString& field, const QVariant& value);
  // Hands the buffer to the post function and, when it wrote, re-reads that
  // row and leaves the edit. A refusal keeps the buffer for the user to
  // correct or cancel. Nothing to post answers ok.
  RowWriteResult post();
  // Drops the buffer; a new row disappears.
  void cancel();
  // Hands the row to the delete function and, when it deleted, drops it from
  // the list. A new row is only cancelled.
  RowWriteResult removeRowAt(int row);

 Q_SIGNALS:
  void stateChanged(shop::ui::SqlRowModel::State state);
  void posted(qint64 rowid);
  // A background read has brought its last rows (or stopped on an error).
  void readFinished();
  // A background read failed; the message is the user's (the error mapper's).
  void readFailed(const QString& message);

 private:
  friend class RowView;
  struct Buffer {
    bool isNew = false;
    std::map<int, QVariant> changes;  // field index -> value
  };
  // A column's sums as the footer asks for them (computed on first use).
  struct Totals {
    bool valid = false;
    double sum = 0;
    double carry = 0;  // compensation of the running sum
    Money money;
  };
  struct Chunk;
  struct FirstRead;

  db::Connection& conn() const;
  void requireTable(const char* what) const;
  QString selectSql(const std::vector<int>& fields, bool oneRow) const;
  std::vector<int> fieldsToRead() const;
  db::Statement prepareTableRead(db::Connection& c, FirstRead& read);
  db::Statement prepareQueryRead(db::Connection& c, FirstRead& read);
  void readFirstRows(db::Statement& st, FirstRead& read) const;
  void indexFields(QStringList fields);
  void bindColumns();
  void resetRows(ColumnStore store, std::vector<int64_t> rowids, std::vector<int> loaded);
  std::vector<int> sortedOrder() const;
  void applySort();
  void readRowInto(size_t storeRow, int64_t rowid);
  int bufferRow() const;
  size_t storeRowOf(int row) const { return static_cast<size_t>(order_[static_cast<size_t>(row)]); }
  const std::map<int, QVariant>* overlayFor(size_t storeRow) const;
  QVariant rawOf(int row, int column) const;
  QVariant valueOf(size_t storeRow, int field, const std::map<int, QVariant>* overlay) const;
  QVariant storedValue(size_t storeRow, int field) const;
  int storeColumn(int field) const;
  void loadColumn(int field, int storeColumn) const;
  int fieldIndex(const QString& field) const;
  void emitRowChanged(int row);
  bool convertForColumn(int column, const QVariant& in, int role, QVariant* out) const;

  // Sums of one row's cell of a column, and the running totals around a change.
  void accumulate(int column, int fromRow, int toRow, double sign) const;
  void addToTotals(int row, double sign) const;
  void invalidateTotals();
  void onDataChanged(const QModelIndex& from, const QModelIndex& to);

  void startBackgroundRead(const QString& sql, const std::vector<db::Value>& params, int columns,
                           size_t skip);
  void stopBackgroundRead();
  void takeChunk(int generation, std::shared_ptr<Chunk> chunk);
  void mendWritesWhileReading();

  ConnectionSource connSource_;
  std::vector<ColumnSpec> columns_;
  std::vector<int> columnField_;  // shown column -> field index, -1 for calculated or unknown
  bool defaultColumns_ = true;
  QStringList extraFields_;
  QString table_;
  QString where_;
  std::vector<db::Value> whereParams_;
  QString orderBy_;
  QString query_;
  std::vector<db::Value> queryParams_;
  std::map<QString, db::Value> defaults_;
  RowPostFn post_;
  RowDeleteFn remove_;

  bool open_ = false;
  // Every field of the table (or the result); those read sit in store
  // columns, the others are read when first asked for.
  QStringList fields_;
  QHash<QString, int> fieldIndex_;  // lower-case name -> index
  // The table's fields as last asked of that connection.
  QStringList tableFields_;
  const void* fieldsOf_ = nullptr;
  QString fieldsTable_;
  mutable std::vector<int> storeColumnOf_;  // field index -> store column, -1 not read
  mutable ColumnStore store_;
  std::vector<int64_t> rowids_;  // per store row
  std::vector<int> order_;       // shown row -> store row
  // The filter the rows were read with, for a field read later.
  QString readWhere_;
  std::vector<db::Value> readParams_;
  mutable QSet<QString> lateFields_;  // lower-case; read with the list from then on
  std::optional<Buffer> buffer_;
  int bufferStoreRow_ = -1;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  mutable std::vector<Totals> totals_;
  bool ownChange_ = false;  // dataChanged of our own making: the totals are already kept

  TaskConnectionSource taskConnection_;
  int firstRows_ = 0;
  bool reading_ = false;
  int readGeneration_ = 0;
  size_t firstRead_ = 0;                      // rows refresh() read itself before the task took over
  size_t readReceived_ = 0;                   // rows the task has handed over
  int readColumns_ = 0;                       // the store's columns when the task began
  std::vector<int64_t> writtenWhileReading_;  // rowids posted meanwhile
  std::vector<int64_t> removedWhileReading_;  // rowids deleted meanwhile
  std::shared_ptr<std::atomic<bool>> readCancel_;
};

}  // namespace shop::ui
