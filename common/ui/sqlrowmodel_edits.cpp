// The grid model's edit buffer: a row is edited or inserted, then handed to
// the page's service to post, or cancelled; a row is deleted through the
// service's delete function.
#include <stdexcept>
#include <string>

#include "common/core/db/value_variant.h"
#include "common/core/user_error.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {

bool SqlRowModel::convertForColumn(int column, const QVariant& in, int role, QVariant* out) const {
  const ColumnSpec& col = columns_[static_cast<size_t>(column)];
  const bool isNull = !in.isValid() || in.isNull();
  switch (col.kind) {
    case ColumnKind::Flag:
      // A checkbox click stores -1 for checked and 0 otherwise, the same values as typed input
      // gets below.
      if (role == Qt::CheckStateRole) {
        *out = static_cast<qlonglong>(in.toInt() == Qt::Checked ? -1 : 0);
      } else {
        // A 1 typed or pasted into a flag column is stored as -1.
        bool whole = false;
        // toInt must succeed for the input to count as 1, so " 1 " counts but "1.5" or "1x" does
        // not.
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
      // Number and money columns take only EditRole; returning false here makes setData return
      // false and the cell keeps its value.
      if (role != Qt::EditRole) return false;
      if (isNull) {
        *out = QVariant();
        return true;
      }
      // Values that are not text, such as a double from a spin box, are kept unchanged as long as
      // they convert to a double.
      if (in.typeId() != QMetaType::QString) {
        bool ok = false;
        in.toDouble(&ok);
        if (!ok) return false;
        *out = in;
        return true;
      }
      QString t = in.toString().trimmed();
      if (col.kind == ColumnKind::Money) t.remove(u'￥').remove(u',');
      // The currency sign and thousands commas are stripped, so "￥1,234" becomes "1234"; a money
      // cell left blank becomes 0.0, while a blank number cell becomes null.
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
  // Reached only for a column kind that none of the cases handle, which setData treats as not
  // editable.
  return false;
}

bool SqlRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
  // Only one row can be buffered; a write to any other row is refused until the buffered row is
  // posted or cancelled.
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
    // Asking again for the row already being edited keeps its buffer and pending changes.
    if (bufferRow() == row) return;
    throw UserErrorOf<std::logic_error>("另一条记录正在编辑，请先保存或取消");
  }
  buffer_ = Buffer{};
  // The buffer remembers the store row rather than the shown row, so sorting or inserting rows
  // does not move it to a different record.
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
    // An unknown default field throws before any row is added, so the model is left as it was.
    if (fi < 0) throw std::invalid_argument("SqlRowModel: no field " + field.toStdString());
    b.changes[fi] = ToVariant(value);
  }
  // A negative or out-of-range position appends the new row at the end, e.g. insert(-1) with 10
  // rows gives 10.
  const int pos = (row < 0 || row > rowCount()) ? rowCount() : row;
  beginInsertRows({}, pos, pos);
  // The new row always goes at the end of the store with rowid 0 as a placeholder; only order_
  // places it at pos on screen.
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
  // With no buffer, the first write opens one through edit(), which also applies edit()'s checks.
  if (!buffer_) edit(row);
  if (bufferRow() != row) throw UserErrorOf<std::logic_error>("另一条记录正在编辑，请先保存或取消");
  // The row's share of the totals is taken out before the change and put back after, so the totals
  // follow the buffered value.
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
  // An edit with no changes just closes the buffer without calling the service.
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
  // When the service refuses, the buffer stays open so the user can correct the row and post
  // again.
  if (!result.ok) return result;
  if (result.rowid == 0) throw std::logic_error("SqlRowModel: the post function named no row");

  // Recording the rowid lets the background read re-read this row if an older copy of it arrives
  // later.
  if (reading_) writtenWhileReading_.push_back(result.rowid);
  // The row as the service left it (defaults and triggers included).
  addToTotals(r, -1);
  try {
    readRowInto(s, result.rowid);
  } catch (...) {
    // If the re-read fails, the totals are restored and the buffer stays open before the error is
    // passed on.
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
    // The placeholder row stays in the store but is no longer shown, because its store index is
    // removed from order_.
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
  // A new row that was never posted is only cancelled; the delete service is not called for it.
  if (buffer_ && buffer_->isNew && static_cast<int>(s) == bufferStoreRow_) {
    cancel();
    return RowWriteResult::Written(0);
  }
  if (!remove_) throw UserErrorOf<std::logic_error>("该列表不能删除");
  const int64_t id = rowids_[s];
  RowWriteResult result = remove_(conn(), id);
  if (!result.ok) return result;
  // Noted so that a copy of this row still arriving from the background read is dropped.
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
  // Browse is emitted after endRemoveRows, so views see the row already gone.
  if (wasBuffered) Q_EMIT stateChanged(State::Browse);
  return result;
}

}  // namespace shop::ui
