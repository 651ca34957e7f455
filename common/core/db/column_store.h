#pragma once
// The raw values of a list, column by column: per cell a kind and one 8-byte
// slot (the integer, the real's bits, or where its bytes are), in runs of a
// few thousand rows so a growing list never copies or over-reserves; the
// texts and blobs of every column in one buffer of large blocks. A list of
// 100,000 members is a few flat arrays rather than millions of QVariants;
// cells become QVariants or texts only when a view asks for them.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/core/db/connection.h"

namespace shop::ui {

class ColumnStore {
 public:
  using Kind = db::Statement::Kind;

  explicit ColumnStore(int columns = 0) : cols_(static_cast<size_t>(columns)) {}
  ColumnStore(ColumnStore&& o) noexcept { *this = std::move(o); }
  ColumnStore& operator=(ColumnStore&& o) noexcept;

  int columns() const { return static_cast<int>(cols_.size()); }
  size_t rows() const { return rows_; }

  // Appends a row from the statement's current row: store column c from
  // statement column first + c.
  void appendFrom(const db::Statement& st, int first);
  // Appends a row of NULLs.
  void appendNullRow();
  // Adds a column of NULLs at the end.
  void addColumn();
  // Sets one cell of an existing row.
  void set(size_t row, int col, const db::Value& v);
  void setFrom(size_t row, int col, const db::Statement& st, int stCol);
  // Copies one cell of another store (same column layout or not).
  void assignCell(size_t row, int col, const ColumnStore& other, size_t otherRow);
  // Appends the rows from..end of other (same columns); other is emptied.
  void appendRows(ColumnStore&& other, size_t from = 0);

  Kind kind(size_t row, int col) const { return run(row, col).kinds[row & kRunMask]; }
  bool isNull(size_t row, int col) const { return kind(row, col) == Kind::Null; }
  int64_t intAt(size_t row, int col) const { return run(row, col).cells[row & kRunMask]; }
  double realAt(size_t row, int col) const;
  // Text or blob bytes ("" for other kinds).
  std::string_view bytesAt(size_t row, int col) const;
  // The cell as the models hand it out: NULL invalid, integers qlonglong,
  // reals double, texts QString, blobs QByteArray.
  QVariant variant(size_t row, int col) const;
  // A number cell or a text that reads as one, as QVariant::toDouble does.
  double toDouble(size_t row, int col, bool* ok = nullptr) const;
  // Whether two rows hold the same values in every column.
  bool sameRow(size_t row, const ColumnStore& other, size_t otherRow) const;

  // Bytes held (cells and text blocks), for the benchmarks.
  size_t memoryBytes() const;

 private:
  static constexpr size_t kRunBits = 10;
  static constexpr size_t kRunRows = size_t{1} << kRunBits;
  static constexpr size_t kRunMask = kRunRows - 1;
  struct Run {
    Kind kinds[kRunRows];
    int64_t cells[kRunRows];
  };
  struct Column {
    std::vector<std::unique_ptr<Run>> runs;
  };
  const Run& run(size_t row, int col) const { return *cols_[static_cast<size_t>(col)].runs[row >> kRunBits]; }
  Run& run(size_t row, int col) { return *cols_[static_cast<size_t>(col)].runs[row >> kRunBits]; }
  // Makes room for one more row in every column.
  void grow();
  // A text's slot: block, offset and length packed (see the .cpp).
  int64_t putBytes(std::string_view bytes);
  void setCell(size_t row, int col, Kind k, const db::Statement& st, int stCol);

  std::vector<Column> cols_;
  size_t rows_ = 0;
  struct Block {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;
  };
  std::vector<Block> blocks_;
};

}  // namespace shop::ui
