/*
 * Keeps a list's values column by column: each column is a vector of runs of 1024 rows (kRunBits
 * is 10), and a run holds each row's kind plus one 8-byte cell. Texts and blobs are copied into
 * shared blocks, and their cell packs the block index, offset and length. Every append first calls
 * grow, which adds a run to every column once rows_ reaches a multiple of 1024. Reads decode a
 * cell by its kind. appendRows adopts another store's blocks and moves its slots by our block
 * count.
 */
#include "common/core/db/column_store.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <variant>

namespace shop::ui {

namespace {

// A text's slot: the block in the top 20 bits, the offset in the next 24
// and the length in the low 20. A text too long for that has a block of its
// own whose first 8 bytes hold its length.
constexpr int kLengthBits = 20;
// 24 offset bits reach 16 MiB. Short texts never leave a block past 1 MiB, and a long text always
// starts at offset 0.
constexpr int kOffsetBits = 24;
constexpr uint64_t kLengthMask = (uint64_t{1} << kLengthBits) - 1;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
// The length field with every bit set means the length is stored in front of the bytes. A
// 2,000,000-byte text gets a block of 2,000,008 bytes, and its slot's low 20 bits are all ones.
constexpr uint64_t kLongText = kLengthMask;
// The block index starts at bit 44.
constexpr int kBlockShift = kLengthBits + kOffsetBits;
// Blocks grow from small (a short list stays small) to 1 MiB.
constexpr size_t kFirstBlock = size_t{1} << 12;
constexpr size_t kLastBlock = size_t{1} << 20;

bool HoldsBytes(ColumnStore::Kind k) { return k == ColumnStore::Kind::Text || k == ColumnStore::Kind::Blob; }

}  // namespace

// The source ends with no columns, no rows and no blocks, so it can still be destroyed or reused.
ColumnStore& ColumnStore::operator=(ColumnStore&& o) noexcept {
  cols_ = std::move(o.cols_);
  blocks_ = std::move(o.blocks_);
  rows_ = o.rows_;
  o.cols_.clear();
  o.blocks_.clear();
  o.rows_ = 0;
  return *this;
}

// Only row 0, 1024, 2048 and so on start a run. Any other row already has a place in its column's
// last run.
void ColumnStore::grow() {
  if ((rows_ & kRunMask) != 0) return;
  // Not cleared: every cell is written before it is read.
  for (Column& c : cols_) c.runs.emplace_back(new Run);
}

int64_t ColumnStore::putBytes(std::string_view bytes) {
  const bool longText = bytes.size() >= kLongText;
  const size_t need = bytes.size() + (longText ? sizeof(uint64_t) : 0);
  // A new block is taken when the text is long, when there is no block yet, or when the last block
  // lacks room. The old block's unused tail stays empty.
  if (longText || blocks_.empty() || blocks_.back().capacity - blocks_.back().size < need) {
    Block b;
    const size_t grown = blocks_.empty() ? kFirstBlock : std::min(kLastBlock, blocks_.back().capacity * 2);
    b.capacity = longText ? need : std::max(grown, need);
    b.data.reset(new char[b.capacity]);
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  const size_t at = b.size;
  char* p = b.data.get() + at;
  if (longText) {
    const uint64_t n = bytes.size();
    std::memcpy(p, &n, sizeof n);
    p += sizeof n;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  b.size += need;
  // For block index 2, offset 100 and length 5, the slot is (2<<44)|(100<<20)|5.
  const uint64_t slot = (static_cast<uint64_t>(blocks_.size() - 1) << kBlockShift) |
                        (static_cast<uint64_t>(at) << kLengthBits) | (longText ? kLongText : bytes.size());
  return static_cast<int64_t>(slot);
}

void ColumnStore::setCell(size_t row, int col, Kind k, const db::Statement& st, int stCol) {
  Run& r = run(row, col);
  const size_t i = row & kRunMask;
  r.kinds[i] = k;
  switch (k) {
    case Kind::Null:
      r.cells[i] = 0;
      break;
    case Kind::Int:
      r.cells[i] = st.getInt(stCol);
      break;
    case Kind::Real: {
      const double d = st.getDouble(stCol);
      std::memcpy(&r.cells[i], &d, sizeof d);
      break;
    }
    case Kind::Text:
    case Kind::Blob:
      r.cells[i] = putBytes(st.bytes(stCol));
      break;
  }
}

// Every column is written before rows_ grows, so kind and variant never see a half-filled row.
void ColumnStore::appendFrom(const db::Statement& st, int first) {
  grow();
  for (int c = 0; c < columns(); ++c) setCell(rows_, c, st.kind(first + c), st, first + c);
  ++rows_;
}

void ColumnStore::appendNullRow() {
  grow();
  for (int c = 0; c < columns(); ++c) {
    Run& r = run(rows_, c);
    r.kinds[rows_ & kRunMask] = Kind::Null;
    r.cells[rows_ & kRunMask] = 0;
  }
  ++rows_;
}

// This makes one run for every 1024 existing rows, so 1500 rows get 2 runs. The runs are filled
// with NULLs because these cells are read without ever being written.
void ColumnStore::addColumn() {
  Column c;
  for (size_t r = 0; r < rows_; r += kRunRows) {
    c.runs.emplace_back(new Run);
    std::fill(std::begin(c.runs.back()->kinds), std::end(c.runs.back()->kinds), Kind::Null);
    std::fill(std::begin(c.runs.back()->cells), std::end(c.runs.back()->cells), 0);
  }
  cols_.push_back(std::move(c));
}

void ColumnStore::setFrom(size_t row, int col, const db::Statement& st, int stCol) {
  setCell(row, col, st.kind(stCol), st, stCol);
}

// The row must already exist. A new text or blob is appended to the blocks, and the bytes the cell
// held before stay where they were.
void ColumnStore::set(size_t row, int col, const db::Value& v) {
  Run& r = run(row, col);
  const size_t i = row & kRunMask;
  struct Put {
    Run& r;
    size_t i;
    ColumnStore& store;
    void operator()(db::Null) const {
      r.kinds[i] = Kind::Null;
      r.cells[i] = 0;
    }
    void operator()(int64_t n) const {
      r.kinds[i] = Kind::Int;
      r.cells[i] = n;
    }
    void operator()(double d) const {
      r.kinds[i] = Kind::Real;
      std::memcpy(&r.cells[i], &d, sizeof d);
    }
    void operator()(const std::string& s) const {
      r.kinds[i] = Kind::Text;
      r.cells[i] = store.putBytes(s);
    }
    void operator()(const db::Blob& b) const {
      r.kinds[i] = Kind::Blob;
      r.cells[i] = store.putBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
  };
  std::visit(Put{r, i, *this}, v);
}

// A cell without bytes is copied as its raw 8 bytes through intAt, so a real keeps its exact bits.
void ColumnStore::assignCell(size_t row, int col, const ColumnStore& other, size_t otherRow) {
  const Kind k = other.kind(otherRow, col);
  const int64_t cell = HoldsBytes(k) ? putBytes(other.bytesAt(otherRow, col)) : other.intAt(otherRow, col);
  Run& r = run(row, col);
  r.kinds[row & kRunMask] = k;
  r.cells[row & kRunMask] = cell;
}

// Each byte slot of other gains our old block count in its index bits. If we held 3 blocks, their
// block 0 becomes our block 3.
void ColumnStore::appendRows(ColumnStore&& other, size_t from) {
  if (from < other.rows_) {
    // The other store's blocks join ours; its byte slots move by our block count.
    const int64_t shift = static_cast<int64_t>(static_cast<uint64_t>(blocks_.size()) << kBlockShift);
    for (Block& b : other.blocks_) blocks_.push_back(std::move(b));
    for (size_t r = from; r < other.rows_; ++r) {
      grow();
      const size_t i = rows_ & kRunMask;
      for (int c = 0; c < columns(); ++c) {
        const Run& theirs = other.run(r, c);
        Run& mine = run(rows_, c);
        const Kind k = theirs.kinds[r & kRunMask];
        mine.kinds[i] = k;
        mine.cells[i] = theirs.cells[r & kRunMask] + (HoldsBytes(k) ? shift : 0);
      }
      ++rows_;
    }
  }
  // other is reset even when from leaves nothing to append. Its blocks, if moved, now belong to
  // this store.
  other = ColumnStore(other.columns());
}

double ColumnStore::realAt(size_t row, int col) const {
  double d;
  std::memcpy(&d, &run(row, col).cells[row & kRunMask], sizeof d);
  return d;
}

// This reverses putBytes. For a long text it reads the 8-byte length at the offset and returns the
// bytes that follow.
std::string_view ColumnStore::bytesAt(size_t row, int col) const {
  const Run& r = run(row, col);
  if (!HoldsBytes(r.kinds[row & kRunMask])) return {};
  const uint64_t slot = static_cast<uint64_t>(r.cells[row & kRunMask]);
  const Block& b = blocks_[static_cast<size_t>(slot >> kBlockShift)];
  const char* p = b.data.get() + ((slot >> kLengthBits) & kOffsetMask);
  uint64_t n = slot & kLengthMask;
  if (n == kLongText) {
    std::memcpy(&n, p, sizeof n);
    p += sizeof n;
  }
  return std::string_view(p, static_cast<size_t>(n));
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

// Number and NULL cells are compared by their raw 8 bytes. So 0.0 and -0.0 differ, and a NaN
// equals the same NaN bits.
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

// This counts whole run arrays and each block's full capacity, including the parts not yet used.
size_t ColumnStore::memoryBytes() const {
  size_t n = 0;
  for (const Column& c : cols_) n += c.runs.size() * sizeof(Run);
  for (const Block& b : blocks_) n += b.capacity;
  return n;
}

}  // namespace shop::ui
