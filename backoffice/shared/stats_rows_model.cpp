/*
 * Keeps whole rows of raw values in memory and shows them through a list of column specs. Display
 * text comes from each column's formatter, else from its kind. Raw values are given under RawRole
 * and EditRole. Alignment follows the kind unless the spec sets it. setRows replaces all rows in
 * one model reset, and sort reorders them in place on the raw values.
 */
#include "backoffice/shared/stats_rows_model.h"

#include <algorithm>
#include <numeric>

#include "common/ui/display.h"
#include "common/ui/roles.h"

namespace shop::bo {

StatsRowsModel::StatsRowsModel(std::vector<ui::ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void StatsRowsModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Short rows are padded with invalid values and long ones cut, so every row has exactly one cell
  // per column. sort indexes cells without a bounds check.
  for (Row& r : rows_) r.resize(columns_.size());
  endResetModel();
}

QVariant StatsRowsModel::raw(int row, int column) const {
  // Out-of-range cells give an invalid QVariant instead of failing.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

int StatsRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatsRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant StatsRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const ui::ColumnSpec& col = columns_[static_cast<size_t>(index.column())];
  const QVariant value = raw(index.row(), index.column());
  switch (role) {
    case ui::RawRole:
    case Qt::EditRole:
      return value;
    case Qt::DisplayRole:
      // A column's own formatter comes before its kind. Flag columns show no text.
      if (col.format) return col.format(value);
      if (col.kind == ui::ColumnKind::Money) return ui::MoneyGetText(value);
      if (col.kind == ui::ColumnKind::Flag) return QString();
      return ui::ValueDisplayText(value);
    case Qt::TextAlignmentRole: {
      Qt::Alignment a = col.alignment;
      if (!(a & Qt::AlignHorizontal_Mask)) {
        const bool number = col.kind == ui::ColumnKind::Money || col.kind == ui::ColumnKind::Number;
        // Money and Number columns go right, Flag columns centre, all others left. For example, a
        // Money column specified as AlignTop ends up AlignRight|AlignTop.
        a |= number ? Qt::AlignRight : (col.kind == ui::ColumnKind::Flag ? Qt::AlignHCenter : Qt::AlignLeft);
      }
      // A vertical alignment is added only when the spec sets none.
      if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
      return QVariant::fromValue(a);
    }
    default:
      return {};
  }
}

QVariant StatsRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal && section >= 0 && section < columnCount())
    return columns_[static_cast<size_t>(section)].caption;
  // Row headers count from 1: section 0 shows "1".
  return orientation == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

void StatsRowsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  Q_EMIT layoutAboutToBeChanged();
  const size_t c = static_cast<size_t>(column);
  // A stable sort keeps tied rows in their previous order, so sorting by one column and then
  // another keeps the first order within ties.
  std::stable_sort(rows_.begin(), rows_.end(), [c, order](const Row& a, const Row& b) {
    const int cmp = ui::CompareRaw(a[c], b[c]);
    // Descending order uses cmp > 0 instead of negating the ascending test, so equal rows still
    // compare false both ways.
    return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
  });
  Q_EMIT layoutChanged();
}

}  // namespace shop::bo
