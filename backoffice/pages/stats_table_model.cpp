/*
 * A flat, read-only table model whose rows are vectors of cells, each holding shown text and a raw
 * value. Display uses the text, while sorting and ui::RawRole reads use the raw value, so money
 * sorts by its units rather than by its formatted text. setRows and sort both reset the whole
 * model.
 */
#include "backoffice/pages/stats_table_model.h"

#include <algorithm>

#include "common/ui/roles.h"

namespace shop::bo {

QString YuanText(Money m) {
  const std::string t = m.text2();
  // The minus goes before the yuan sign: if text2 gives "-12.50", the result is "-￥12.50"; "12.50"
  // becomes "￥12.50".
  if (!t.empty() && t[0] == '-') return QStringLiteral("-￥") + QString::fromStdString(t.substr(1));
  return QStringLiteral("￥") + QString::fromStdString(t);
}

StatsTableModel::StatsTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void StatsTableModel::setRows(std::vector<std::vector<Cell>> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int StatsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant StatsTableModel::data(const QModelIndex& index, int role) const {
  // An invalid or out-of-range index gives an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const std::vector<Cell>& row = rows_[static_cast<size_t>(index.row())];
  // A row shorter than the column list shows empty cells instead of reading past its end.
  if (static_cast<size_t>(index.column()) >= row.size()) return {};
  const Cell& c = row[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return c.text;
    case ui::RawRole:
      return c.raw;
    case Qt::TextAlignmentRole:
      // The column's horizontal alignment is always combined with vertical centring.
      return QVariant::fromValue(columns_[static_cast<size_t>(index.column())].align | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant StatsTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
    return columns_[static_cast<size_t>(section)].title;
  // Anything other than a horizontal display header falls back to Qt's default.
  return QAbstractTableModel::headerData(section, o, role);
}

void StatsTableModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  const auto col = static_cast<size_t>(column);
  auto less = [col](const std::vector<Cell>& a, const std::vector<Cell>& b) {
    const QVariant& x = a[col].raw;
    const QVariant& y = b[col].raw;
    // Values that QVariant cannot order count as not less, so under the stable sort those rows
    // keep their order.
    return QVariant::compare(x, y) == QPartialOrdering::Less;
  };
  beginResetModel();
  if (order == Qt::AscendingOrder)
    std::stable_sort(rows_.begin(), rows_.end(), less);
  else
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) { return less(b, a); });
  endResetModel();
}

QString StatsTableModel::text(int row, int column) const {
  return data(index(row, column), Qt::DisplayRole).toString();
}

QVariant StatsTableModel::raw(int row, int column) const { return data(index(row, column), ui::RawRole); }

StatsTableModel::Cell StatsTableModel::MoneyCell(Money m) {
  // The raw value is the amount in units, so sorting is numeric.
  return {YuanText(m), QVariant::fromValue<qlonglong>(m.units())};
}

// A number cell's raw value is the double itself, so it sorts by value while showing the given
// text.
StatsTableModel::Cell StatsTableModel::NumberCell(double v, const QString& shown) { return {shown, v}; }

}  // namespace shop::bo
