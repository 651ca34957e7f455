// The background read of a long list: a task on a connection of its own
// reads the rows after the first screen and hands them over in large steps;
// rows written or deleted meanwhile are mended when they arrive.
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "common/core/background.h"
#include "common/core/db/db_errors.h"
#include "common/ui/sqlrowmodel.h"
#include "common/ui/sqlrowmodel_rows.h"

namespace shop::ui {
namespace {

// Rows a background read hands over at a time after the first screen.
constexpr size_t kChunkRows = 65536;

}  // namespace

// The rows a background read hands over at once.
struct SqlRowModel::Chunk {
  ColumnStore rows;
  std::vector<int64_t> rowids;  // table mode
  bool done = false;
  QString error;  // the user's message when the read failed
};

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
      rows::BindAll(st, params);
      auto chunk = std::make_shared<Chunk>();
      chunk->rows = ColumnStore(columns);
      // The first hand-over holds the rows already shown, to see they are the same.
      size_t target = skip + kChunkRows;
      while (st.step()) {
        if (cancel->load(std::memory_order_relaxed)) return;
        rows::AppendRow(st, withRowid, chunk->rows, chunk->rowids);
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
    if (withRowid)
      rowids_.insert(rowids_.end(), chunk->rowids.begin() + static_cast<ptrdiff_t>(from),
                     chunk->rowids.end());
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

}  // namespace shop::ui
