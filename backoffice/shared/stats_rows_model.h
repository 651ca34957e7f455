#pragma once
// A statistics page's list: rows worked out off the window's thread and
// handed over whole, shown by the page's column table the way the page
// models show theirs (money "￥0.00", the raw value under ui::RawRole for
// sorting and footers). Read-only.
#include <QAbstractTableModel>
#include <QVariant>
#include <vector>

#include "common/ui/page_model.h"

namespace shop::bo {

class StatsRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Row = std::vector<QVariant>;  // one raw value per column, in column order

  StatsRowsModel(std::vector<ui::ColumnSpec> columns, QObject* parent);

  void setRows(std::vector<Row> rows);
  QVariant raw(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // In memory, on the raw value; stable, NULL first.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  std::vector<ui::ColumnSpec> columns_;
  std::vector<Row> rows_;
};

template <typename Col>
class StatsRows : public StatsRowsModel {
 public:
  StatsRows(const ui::PageColumns<Col>& columns, QObject* parent)
      : StatsRowsModel(ui::ColumnSpecs(columns), parent) {}
  QVariant raw(int row, Col c) const { return StatsRowsModel::raw(row, static_cast<int>(c)); }
};

}  // namespace shop::bo
