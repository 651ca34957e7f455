#pragma once
// The raw values of a list, column by column: per cell a kind and one 8-byte
// slot (the integer, the real's bits, or where its bytes are), and the texts
// and blobs of every column in one buffer of large blocks. A list of
// 100,000 members is a few flat arrays rather than millions of QVariants;
// cells become QVariants or texts only when a view asks for them.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/db/connection.h"

namespace shop::ui {

class ColumnStore {
 public:
  using Kind = db::Statement::Kind;

  explicit ColumnStore(int columns = 0) : cols_(static_cast<size_t>(columns)) {}
  ColumnStore(ColumnStore&& o) noexcept { *this = std::move(o); }
  ColumnStore& operator=(ColumnStore&& o) noexcept;

  int columns() const { return static_cast<int>(cols_.size()); }
  size_t rows() const { return rows_; }
  void reserve(size_t rows);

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

  Kind kind(size_t row, int col) const { return cols_[static_cast<size_t>(col)].kinds[row]; }
  bool isNull(size_t row, int col) const { return kind(row, col) == Kind::Null; }
  int64_t intAt(size_t row, int col) const { return cols_[static_cast<size_t>(col)].cells[row]; }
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

  // Bytes held (arrays and text blocks), for the benchmarks.
  size_t memoryBytes() const;

 private:
  struct Column {
    std::vector<Kind> kinds;
    std::vector<int64_t> cells;
  };
  // A text's slot: block index in the high 24 bits, offset in the low 40;
  // the block holds a 4-byte length and then the bytes.
  int64_t putBytes(std::string_view bytes);
  void setCell(Column& c, size_t row, Kind k, const db::Statement& st, int stCol);
  static constexpr size_t kBlockSize = size_t{1} << 20;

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
