#pragma once
// The read-only list model of the statistics and expenses pages: each page
// names its columns in an enum and fills rows of shown text beside the raw
// value (RawRole), which sorting uses.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "common/text/money.h"

namespace shop::bo {

class StatsTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Column {
    QString title;
    Qt::Alignment align = Qt::AlignLeft;
  };
  struct Cell {
    QString text;
    QVariant raw;
  };

  StatsTableModel(std::vector<Column> columns, QObject* parent);

  // Replaces every row.
  void setRows(std::vector<std::vector<Cell>> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  QString text(int row, int column) const;
  QVariant raw(int row, int column) const;

  static Cell TextCell(const QString& t) { return {t, t}; }
  // "￥0.00" with the sign before the currency sign, never "-￥0.00".
  static Cell MoneyCell(Money m);
  static Cell NumberCell(double v, const QString& shown);

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;
};

// "￥12.30", "-￥0.50".
QString YuanText(Money m);

}  // namespace shop::bo
