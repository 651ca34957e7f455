// Sorting the grid model in memory, on the raw values.
#include "common/ui/sqlrowmodel.h"

#include <QCollator>
#include <QModelIndexList>
#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

#include "common/core/db/value_variant.h"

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

}  // namespace

std::vector<int> SqlRowModel::sortedOrder() const {
  const size_t n = order_.size();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  const int c = sortColumn_;
  const bool desc = sortOrder_ == Qt::DescendingOrder;
  // Keys made once per row from the raw values: numbers as numbers, texts
  // as their bytes when every one of them sorts so, else as collation keys
  // (comparing the strings in the locale's order converts them at every
  // comparison, far too slow for a list of members); the order is
  // CompareRaw's: NULL first, then numbers, then texts.
  struct Key {
    int kind = 3;  // 0 NULL, 1 number, 2 text, 3 anything else
    bool whole = false;
    qlonglong i = 0;
    double d = 0;
    std::string_view bytes;
    int owned = -1;  // index of a text not in the store (an edit, a calculation)
  };
  std::vector<Key> keys(n);
  std::vector<std::string> owned;
  const int field = columnField_[static_cast<size_t>(c)];
  const int sc = field >= 0 ? storeColumn(field) : -1;
  bool bytesOrder = true;
  auto fromVariant = [&](Key& k, const QVariant& raw) {
    switch (raw.typeId()) {
      case QMetaType::UnknownType:
        k.kind = 0;
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        k.kind = 1;
        k.whole = true;
        k.i = raw.toLongLong();
        k.d = static_cast<double>(k.i);
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        k.kind = 1;
        k.d = raw.toDouble();
        break;
      case QMetaType::QString:
        k.kind = 2;
        k.owned = static_cast<int>(owned.size());
        owned.push_back(raw.toString().toStdString());
        break;
      default:
        break;
    }
    if (raw.isNull()) k.kind = 0;
  };
  for (size_t r = 0; r < n; ++r) {
    Key& k = keys[r];
    const size_t s = storeRowOf(static_cast<int>(r));
    const std::map<int, QVariant>* overlay = overlayFor(s);
    if (sc < 0 || (overlay && overlay->count(field))) {
      fromVariant(k, rawOf(static_cast<int>(r), c));
    } else {
      switch (store_.kind(s, sc)) {
        case ColumnStore::Kind::Null:
          k.kind = 0;
          break;
        case ColumnStore::Kind::Int:
          k.kind = 1;
          k.whole = true;
          k.i = store_.intAt(s, sc);
          k.d = static_cast<double>(k.i);
          break;
        case ColumnStore::Kind::Real:
          k.kind = 1;
          k.d = store_.realAt(s, sc);
          break;
        case ColumnStore::Kind::Text:
          k.kind = 2;
          k.bytes = store_.bytesAt(s, sc);
          break;
        case ColumnStore::Kind::Blob:
          k.kind = 3;
          break;
      }
    }
    if (k.kind == 2) {
      if (k.owned >= 0) k.bytes = owned[static_cast<size_t>(k.owned)];
      if (bytesOrder && !SortsByBytes(k.bytes)) bytesOrder = false;
    }
  }
  std::vector<std::optional<QCollatorSortKey>> collated;
  if (!bytesOrder) {
    const QCollator collator;
    collated.resize(n);
    for (size_t r = 0; r < n; ++r)
      if (keys[r].kind == 2)
        collated[r].emplace(collator.sortKey(
            QString::fromUtf8(keys[r].bytes.data(), static_cast<qsizetype>(keys[r].bytes.size()))));
  }
  auto compare = [&](int a, int b) -> int {
    const Key& x = keys[static_cast<size_t>(a)];
    const Key& y = keys[static_cast<size_t>(b)];
    if (x.kind == 3 || y.kind == 3) return CompareRaw(rawOf(a, c), rawOf(b, c));
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind == 1) {
      if (x.whole && y.whole) return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
      return x.d < y.d ? -1 : (x.d > y.d ? 1 : 0);
    }
    if (x.kind == 2) {
      if (bytesOrder) return x.bytes.compare(y.bytes) < 0 ? -1 : (x.bytes == y.bytes ? 0 : 1);
      return collated[static_cast<size_t>(a)]->compare(*collated[static_cast<size_t>(b)]);
    }
    return 0;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int cmp = compare(a, b);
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
