// Sorting the grid model in memory, on the raw values.
#include <QCollator>
#include <QModelIndexList>
#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

#include "common/core/db/value_variant.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Texts of capitals and digits only sort by their bytes in every collation
// the programs meet, which spares a collation key per row for the numbers
// and codes most lists sort by.
bool SortsByBytes(std::string_view t) {
  for (char ch : t)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))) return false;
  return true;
}

// The sort keys of one column, made once per row from the raw values:
// numbers as numbers, texts as their bytes when every one of them sorts so,
// else as collation keys (comparing the strings in the locale's order
// converts them at every comparison, far too slow for a list of members).
// The order is CompareRaw's: NULL first, then numbers, then texts; a value
// of another kind (a blob) is left to CompareRaw.
class SortKeys {
 public:
  explicit SortKeys(size_t rows) { keys_.reserve(rows); }

  void addStored(const ColumnStore& store, size_t row, int column) {
    Key k;
    switch (store.kind(row, column)) {
      case ColumnStore::Kind::Null:
        k.kind = Kind::Null;
        break;
      case ColumnStore::Kind::Int:
        k = WholeNumber(store.intAt(row, column));
        break;
      case ColumnStore::Kind::Real:
        k.kind = Kind::Number;
        k.d = store.realAt(row, column);
        break;
      case ColumnStore::Kind::Text:
        k.kind = Kind::Text;
        k.bytes = store.bytesAt(row, column);
        break;
      case ColumnStore::Kind::Blob:
        break;
    }
    keys_.push_back(k);
  }

  // A value not in the store (an edit, a calculation).
  void addValue(const QVariant& raw) {
    Key k;
    switch (raw.typeId()) {
      case QMetaType::UnknownType:
        k.kind = Kind::Null;
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        k = WholeNumber(raw.toLongLong());
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        k.kind = Kind::Number;
        k.d = raw.toDouble();
        break;
      case QMetaType::QString:
        k.kind = Kind::Text;
        k.owned = static_cast<int>(owned_.size());
        owned_.push_back(raw.toString().toStdString());
        break;
      default:
        break;
    }
    if (raw.isNull()) k.kind = Kind::Null;
    keys_.push_back(k);
  }

  // After the last row: the texts' bytes, and their collation keys when
  // some text does not sort by its bytes.
  void finish() {
    // Only now: a short text lives inside its string, which moves while
    // owned_ grows.
    for (Key& k : keys_)
      if (k.owned >= 0) k.bytes = owned_[static_cast<size_t>(k.owned)];
    bytesOrder_ = std::all_of(keys_.begin(), keys_.end(),
                              [](const Key& k) { return k.kind != Kind::Text || SortsByBytes(k.bytes); });
    if (bytesOrder_) return;
    const QCollator collator;
    collated_.resize(keys_.size());
    for (size_t r = 0; r < keys_.size(); ++r)
      if (keys_[r].kind == Kind::Text)
        collated_[r].emplace(collator.sortKey(
            QString::fromUtf8(keys_[r].bytes.data(), static_cast<qsizetype>(keys_[r].bytes.size()))));
  }

  // -1, 0 or 1; std::nullopt when either row's value is left to CompareRaw.
  std::optional<int> compare(int a, int b) const {
    const Key& x = keys_[static_cast<size_t>(a)];
    const Key& y = keys_[static_cast<size_t>(b)];
    if (x.kind == Kind::Other || y.kind == Kind::Other) return std::nullopt;
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind == Kind::Number) {
      if (x.whole && y.whole) return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
      return x.d < y.d ? -1 : (x.d > y.d ? 1 : 0);
    }
    if (x.kind == Kind::Text) {
      if (bytesOrder_) return x.bytes.compare(y.bytes) < 0 ? -1 : (x.bytes == y.bytes ? 0 : 1);
      return collated_[static_cast<size_t>(a)]->compare(*collated_[static_cast<size_t>(b)]);
    }
    return 0;
  }

 private:
  // In the order the kinds sort in.
  enum class Kind { Null, Number, Text, Other };
  struct Key {
    Kind kind = Kind::Other;
    bool whole = false;
    qlonglong i = 0;
    double d = 0;
    std::string_view bytes;
    int owned = -1;  // index in owned_ of a text not in the store
  };
  static Key WholeNumber(qlonglong i) {
    Key k;
    k.kind = Kind::Number;
    k.whole = true;
    k.i = i;
    k.d = static_cast<double>(i);
    return k;
  }

  std::vector<Key> keys_;
  std::vector<std::string> owned_;
  bool bytesOrder_ = true;
  std::vector<std::optional<QCollatorSortKey>> collated_;
};

}  // namespace

// The shown rows in the sort column's order (stable): a permutation of
// the shown row numbers.
std::vector<int> SqlRowModel::sortedOrder() const {
  const size_t n = order_.size();
  const int c = sortColumn_;
  const int field = columnField_[static_cast<size_t>(c)];
  const int sc = field >= 0 ? storeColumn(field) : -1;
  SortKeys keys(n);
  for (size_t r = 0; r < n; ++r) {
    const size_t s = storeRowOf(static_cast<int>(r));
    const std::map<int, QVariant>* overlay = overlayFor(s);
    if (sc < 0 || (overlay && overlay->count(field)))
      keys.addValue(rawOf(static_cast<int>(r), c));
    else
      keys.addStored(store_, s, sc);
  }
  keys.finish();
  const bool desc = sortOrder_ == Qt::DescendingOrder;
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const std::optional<int> byKey = keys.compare(a, b);
    const int cmp = byKey ? *byKey : CompareRaw(rawOf(a, c), rawOf(b, c));
    return desc ? cmp > 0 : cmp < 0;
  });
  return order;
}

void SqlRowModel::applySort() {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<int> perm = sortedOrder();
  std::vector<int> newRowOf(perm.size());
  std::vector<int> sorted(perm.size());
  for (size_t i = 0; i < perm.size(); ++i) {
    newRowOf[static_cast<size_t>(perm[i])] = static_cast<int>(i);
    sorted[i] = order_[static_cast<size_t>(perm[i])];
  }
  order_ = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) to.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  changePersistentIndexList(from, to);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SqlRowModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  // Rows still coming are sorted with the rest when the last of them is in.
  if (reading_) return;
  applySort();
}

}  // namespace shop::ui
