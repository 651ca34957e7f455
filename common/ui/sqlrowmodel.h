#pragma once
// Grid model over the database wrapper. In table mode it reads
// "SELECT rowid, * FROM <table>" (with an optional filter and order written in
// code, values bound) and writes edits back by rowid, so rows of tables
// without a key (member, barcode) are told apart even when they share every
// other value. In query mode it shows the rows of any SELECT, read-only.
//
// Edits go through one buffer, as a dataset's edit/insert/post/cancel:
// setData or setValue starts editing a row, post() writes it inside a
// Transaction and re-reads it, cancel() forgets it. Errors are thrown; the
// caller shows them.
#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/db/connection.h"
#include "common/ui/row_edit.h"

namespace shop::ui {

enum class ColumnKind { Text, Money, Flag, Number };

// One row's values by field name (case-insensitive), with the unposted edits
// of the row laid over them.
class RowView {
 public:
  RowView(const QHash<QString, int>* index, const std::vector<QVariant>* values,
          const std::map<int, QVariant>* overlay, int64_t rowid)
      : index_(index), values_(values), overlay_(overlay), rowid_(rowid) {}
  // Invalid QVariant for NULL and for a field the row does not have.
  QVariant value(const QString& field) const;
  bool has(const QString& field) const;
  int64_t rowid() const { return rowid_; }

 private:
  const QHash<QString, int>* index_;
  const std::vector<QVariant>* values_;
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
};

// A list's rows as a service names them: a table with a filter and order
// written in code (editable through the service), or a SELECT (read-only).
// Values always travel in params.
struct RowSource {
  QString table;
  QString where;
  QString orderBy;
  QString select;
  std::vector<db::Value> params;

  static RowSource Table(QString table, QString where = {}, std::vector<db::Value> params = {},
                         QString orderBy = {}) {
    return {std::move(table), std::move(where), std::move(orderBy), {}, std::move(params)};
  }
  static RowSource Query(QString select, std::vector<db::Value> params = {}) {
    return {{}, {}, {}, std::move(select), std::move(params)};
  }
};

class SqlRowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class State { Browse, Edit, Insert };

  // Where the model finds its connection each time it reads or writes, so a
  // model outlives a reconnect of its data module.
  using ConnectionSource = std::function<db::Connection*()>;

  explicit SqlRowModel(db::Connection* conn = nullptr, QObject* parent = nullptr);

  void setConnection(db::Connection* conn);
  void setConnectionSource(ConnectionSource source) { connSource_ = std::move(source); }
  db::Connection* connection() const { return connSource_ ? connSource_() : nullptr; }

  // Columns shown, in order (the owner names them in an enum). Without any,
  // every field of the result is shown as text.
  void setColumns(std::vector<ColumnSpec> columns);
  const ColumnSpec& column(int c) const { return columns_.at(static_cast<size_t>(c)); }
  // Index of the shown column of that field, -1 when none.
  int columnOf(const QString& field) const;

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

 private:
  struct Row {
    int64_t rowid = 0;
    bool isNew = false;     // inserted, not yet posted
    bool buffered = false;  // the edit buffer belongs to this row
    std::vector<QVariant> values;
  };
  struct Buffer {
    bool isNew = false;
    std::map<int, QVariant> changes;  // field index -> value
  };

  db::Connection& conn() const;
  void requireTable(const char* what) const;
  QString selectSql(bool oneRow) const;
  std::vector<Row> load(db::Statement& st, bool withRowid, QStringList* fields) const;
  std::vector<int> sortedOrder() const;
  Row readRow(int64_t rowid) const;
  int bufferRow() const;
  const std::map<int, QVariant>* overlayFor(int row) const;
  QVariant rawOf(int row, int column) const;
  QVariant rawOf(const Row& r, const std::map<int, QVariant>* overlay, int column) const;
  int fieldIndex(const QString& field) const;
  void emitRowChanged(int row);
  bool convertForColumn(int column, const QVariant& in, int role, QVariant* out) const;

  ConnectionSource connSource_;
  std::vector<ColumnSpec> columns_;
  bool defaultColumns_ = true;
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
  QStringList fields_;
  QHash<QString, int> fieldIndex_;  // lower-case name -> index
  std::vector<Row> rows_;
  std::optional<Buffer> buffer_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// "name" quoted as an SQL identifier.
QString QuoteIdentifier(const QString& name);

}  // namespace shop::ui
