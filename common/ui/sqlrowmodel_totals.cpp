// The footers' sums of the grid model: made from the raw values on first use,
// then kept up to date as single rows change.
#include <cmath>

#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Running sums with compensation, so a sum kept up to date through many
// single-row changes stays what a fresh pass gives.
void AddTo(double& sum, double& carry, double x) {
  const double s = sum + x;
  if (std::fabs(sum) >= std::fabs(x))
    carry += (sum - s) + x;
  else
    carry += (x - s) + sum;
  sum = s;
}

}  // namespace

void SqlRowModel::invalidateTotals() { totals_.assign(columns_.size(), Totals{}); }

void SqlRowModel::accumulate(int column, int fromRow, int toRow, double sign) const {
  Totals& t = totals_[static_cast<size_t>(column)];
  const int field = columnField_[static_cast<size_t>(column)];
  const int sc = field >= 0 ? storeColumn(field) : -1;
  for (int r = fromRow; r < toRow; ++r) {
    const size_t s = storeRowOf(r);
    double d = 0;
    const std::map<int, QVariant>* overlay = overlayFor(s);
    if (sc >= 0 && !(overlay && overlay->count(field))) {
      // The stored value itself, without a QVariant.
      if (store_.isNull(s, sc)) continue;
      d = store_.toDouble(s, sc);
    } else {
      const QVariant v = rawOf(r, column);
      if (!v.isValid() || v.isNull()) continue;
      d = v.toDouble();
    }
    AddTo(t.sum, t.carry, sign * d);
    const Money m = Money::FromDouble(d);
    if (sign > 0)
      t.money += m;
    else
      t.money -= m;
  }
}

void SqlRowModel::addToTotals(int row, double sign) const {
  for (int c = 0; c < static_cast<int>(totals_.size()); ++c)
    if (totals_[static_cast<size_t>(c)].valid) accumulate(c, row, row + 1, sign);
}

double SqlRowModel::columnSum(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  if (totals_.size() != columns_.size()) totals_.assign(columns_.size(), Totals{});
  Totals& t = totals_[static_cast<size_t>(column)];
  if (!t.valid) {
    t = Totals{};
    accumulate(column, 0, rowCount(), 1);
    t.valid = true;
  }
  return t.sum + t.carry;
}

Money SqlRowModel::columnMoneySum(int column) const {
  if (column < 0 || column >= columnCount()) return Money();
  (void)columnSum(column);  // fills totals_, which holds the money sum too
  return totals_[static_cast<size_t>(column)].money;
}

void SqlRowModel::onDataChanged(const QModelIndex& from, const QModelIndex& to) {
  if (ownChange_) return;
  // Someone else said the cells changed (a period behind a calculated
  // column): those sums are made again when next asked for.
  for (int c = from.column(); c <= to.column() && c < static_cast<int>(totals_.size()); ++c)
    if (c >= 0) totals_[static_cast<size_t>(c)].valid = false;
}

void SqlRowModel::emitRowChanged(int row) {
  if (columnCount() == 0) return;
  ownChange_ = true;
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  ownChange_ = false;
}

}  // namespace shop::ui
