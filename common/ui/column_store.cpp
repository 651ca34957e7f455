/*
 * Holds list cells column by column: each Column keeps a kinds array and a parallel array of
 * 8-byte slots. Integers are stored as they are, reals as their bit pattern, and texts and blobs
 * as a slot pointing into append-only blocks filled by putBytes. Rows enter whole through
 * appendFrom or appendNullRow, and set, setFrom or assignCell then overwrite single cells with the
 * same slot encoding. appendRows splices another store's blocks in and shifts its slots, and
 * realAt, bytesAt and variant decode the slots again.
 */
#include "common/ui/column_store.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <variant>

namespace shop::ui {

namespace {

// A slot is the block index shifted left by 40 bits, ORed with the offset in that block; block 2
// at offset 100 gives (2 << 40) | 100.
constexpr int kOffsetBits = 40;
constexpr int64_t kOffsetMask = (int64_t{1} << kOffsetBits) - 1;

bool HoldsBytes(ColumnStore::Kind k) { return k == ColumnStore::Kind::Text || k == ColumnStore::Kind::Blob; }

}  // namespace

// The source is left with no columns, no rows and no blocks, so it reads as an empty store; the
// move constructor goes through here too.
ColumnStore& ColumnStore::operator=(ColumnStore&& o) noexcept {
  cols_ = std::move(o.cols_);
  blocks_ = std::move(o.blocks_);
  rows_ = o.rows_;
  o.cols_.clear();
  o.blocks_.clear();
  o.rows_ = 0;
  return *this;
}

// Only the column arrays are reserved; text blocks are still allocated as bytes arrive.
void ColumnStore::reserve(size_t rows) {
  for (Column& c : cols_) {
    c.kinds.reserve(rows);
    c.cells.reserve(rows);
  }
}

// Each entry is a 4-byte length followed by the bytes, so a 3-byte text takes 7 bytes and the next
// entry starts 7 further on. A new block opens when the last one cannot hold the whole entry,
// sized at least kBlockSize but larger for one long text, so an entry never spans two blocks.
// Block data sits behind a unique_ptr, so slots stay valid when blocks_ grows.
int64_t ColumnStore::putBytes(std::string_view bytes) {
  const size_t need = bytes.size() + sizeof(uint32_t);
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < need) {
    Block b;
    b.capacity = std::max(kBlockSize, need);
    b.data = std::make_unique<char[]>(b.capacity);
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  const size_t at = b.size;
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // memcpy because the offset need not be aligned for a uint32_t.
  std::memcpy(b.data.get() + at, &n, sizeof n);
  if (n) std::memcpy(b.data.get() + at + sizeof n, bytes.data(), n);
  b.size += need;
  return (static_cast<int64_t>(blocks_.size() - 1) << kOffsetBits) | static_cast<int64_t>(at);
}

// A NULL cell stores slot 0, which sameRow relies on when it compares non-byte slots.
void ColumnStore::setCell(Column& c, size_t row, Kind k, const db::Statement& st, int stCol) {
  c.kinds[row] = k;
  switch (k) {
    case Kind::Null:
      c.cells[row] = 0;
      break;
    case Kind::Int:
      c.cells[row] = st.getInt(stCol);
      break;
    case Kind::Real: {
      const double d = st.getDouble(stCol);
      // The double's bits are copied into the int64 slot; realAt copies them back unchanged.
      std::memcpy(&c.cells[row], &d, sizeof d);
      break;
    }
    case Kind::Text:
    case Kind::Blob:
      c.cells[row] = putBytes(st.bytes(stCol));
      break;
  }
}

// Every column first gets a NULL placeholder, then setCell fills index rows_, which is the new row
// because rows_ only grows after all columns are done.
void ColumnStore::appendFrom(const db::Statement& st, int first) {
  for (size_t i = 0; i < cols_.size(); ++i) {
    Column& c = cols_[i];
    c.kinds.push_back(Kind::Null);
    c.cells.push_back(0);
    const int stCol = first + static_cast<int>(i);
    setCell(c, rows_, st.kind(stCol), st, stCol);
  }
  ++rows_;
}

void ColumnStore::appendNullRow() {
  for (Column& c : cols_) {
    c.kinds.push_back(Kind::Null);
    c.cells.push_back(0);
  }
  ++rows_;
}

// The new column is padded with NULLs for every existing row, so all columns keep the same length.
void ColumnStore::addColumn() {
  Column c;
  c.kinds.assign(rows_, Kind::Null);
  c.cells.assign(rows_, 0);
  cols_.push_back(std::move(c));
}

void ColumnStore::setFrom(size_t row, int col, const db::Statement& st, int stCol) {
  setCell(cols_[static_cast<size_t>(col)], row, st.kind(stCol), st, stCol);
}

void ColumnStore::set(size_t row, int col, const db::Value& v) {
  Column& c = cols_[static_cast<size_t>(col)];
  struct Put {
    Column& c;
    size_t row;
    ColumnStore& store;
    void operator()(db::Null) const {
      c.kinds[row] = Kind::Null;
      c.cells[row] = 0;
    }
    void operator()(int64_t i) const {
      c.kinds[row] = Kind::Int;
      c.cells[row] = i;
    }
    void operator()(double d) const {
      c.kinds[row] = Kind::Real;
      std::memcpy(&c.cells[row], &d, sizeof d);
    }
    void operator()(const std::string& s) const {
      c.kinds[row] = Kind::Text;
      c.cells[row] = store.putBytes(s);
    }
    void operator()(const db::Blob& b) const {
      c.kinds[row] = Kind::Blob;
      c.cells[row] = store.putBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
  };
  std::visit(Put{c, row, *this}, v);
}

// Byte cells are copied into this store's own blocks, since the other slot points into the other
// store's blocks; other kinds copy the raw slot, integer or real bits alike.
void ColumnStore::assignCell(size_t row, int col, const ColumnStore& other, size_t otherRow) {
  Column& c = cols_[static_cast<size_t>(col)];
  const Kind k = other.kind(otherRow, col);
  c.kinds[row] = k;
  c.cells[row] = HoldsBytes(k) ? putBytes(other.bytesAt(otherRow, col)) : other.intAt(otherRow, col);
}

void ColumnStore::appendRows(ColumnStore&& other, size_t from) {
  // With nothing to take, nothing moves and other keeps its rows and blocks.
  if (from >= other.rows_) return;
  // The other store's blocks join ours; its byte cells move by our block count.
  const int64_t shift = static_cast<int64_t>(blocks_.size()) << kOffsetBits;
  for (Block& b : other.blocks_) blocks_.push_back(std::move(b));
  other.blocks_.clear();
  for (size_t i = 0; i < cols_.size(); ++i) {
    Column& mine = cols_[i];
    Column& theirs = other.cols_[i];
    const size_t n = other.rows_ - from;
    mine.kinds.insert(mine.kinds.end(), theirs.kinds.begin() + static_cast<ptrdiff_t>(from), theirs.kinds.end());
    const size_t start = mine.cells.size();
    mine.cells.insert(mine.cells.end(), theirs.cells.begin() + static_cast<ptrdiff_t>(from), theirs.cells.end());
    // Example: with 3 blocks here, a slot (0 << 40) | 50 from other becomes (3 << 40) | 50;
    // other's blocks for rows before from come along too, but nothing here points into them.
    for (size_t r = 0; r < n; ++r)
      if (HoldsBytes(mine.kinds[start + r])) mine.cells[start + r] += shift;
  }
  rows_ += other.rows_ - from;
  // other is rebuilt as an empty store with the same column count.
  other = ColumnStore(other.columns());
}

double ColumnStore::realAt(size_t row, int col) const {
  double d;
  std::memcpy(&d, &cols_[static_cast<size_t>(col)].cells[row], sizeof d);
  return d;
}

// The returned view points into this store's block memory.
std::string_view ColumnStore::bytesAt(size_t row, int col) const {
  const Column& c = cols_[static_cast<size_t>(col)];
  if (!HoldsBytes(c.kinds[row])) return {};
  const int64_t slot = c.cells[row];
  const Block& b = blocks_[static_cast<size_t>(slot >> kOffsetBits)];
  const char* p = b.data.get() + (slot & kOffsetMask);
  uint32_t n;
  std::memcpy(&n, p, sizeof n);
  return std::string_view(p + sizeof n, n);
}

QVariant ColumnStore::variant(size_t row, int col) const {
  switch (kind(row, col)) {
    case Kind::Null:
      return {};
    case Kind::Int:
      return QVariant(static_cast<qlonglong>(intAt(row, col)));
    case Kind::Real:
      return QVariant(realAt(row, col));
    case Kind::Text: {
      const std::string_view t = bytesAt(row, col);
      return QVariant(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
    }
    case Kind::Blob: {
      const std::string_view b = bytesAt(row, col);
      return QVariant(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
    }
  }
  return {};
}

double ColumnStore::toDouble(size_t row, int col, bool* ok) const {
  switch (kind(row, col)) {
    case Kind::Int:
      if (ok) *ok = true;
      return static_cast<double>(intAt(row, col));
    case Kind::Real:
      if (ok) *ok = true;
      return realAt(row, col);
    case Kind::Null:
      if (ok) *ok = false;
      return 0;
    default:
      return variant(row, col).toDouble(ok);
  }
}

// Non-byte cells compare by raw slot, so reals compare by bit pattern: 0.0 and -0.0 differ, and an
// integer 1 and a real 1.0 differ already by kind.
bool ColumnStore::sameRow(size_t row, const ColumnStore& other, size_t otherRow) const {
  if (other.columns() != columns()) return false;
  for (int c = 0; c < columns(); ++c) {
    const Kind k = kind(row, c);
    if (other.kind(otherRow, c) != k) return false;
    if (HoldsBytes(k)) {
      if (bytesAt(row, c) != other.bytesAt(otherRow, c)) return false;
    } else if (intAt(row, c) != other.intAt(otherRow, c)) {
      return false;
    }
  }
  return true;
}

// Counts capacities, not used sizes, so reserved but unfilled room is included.
size_t ColumnStore::memoryBytes() const {
  size_t n = 0;
  for (const Column& c : cols_) n += c.kinds.capacity() * sizeof(Kind) + c.cells.capacity() * sizeof(int64_t);
  for (const Block& b : blocks_) n += b.capacity;
  return n;
}

}  // namespace shop::ui
