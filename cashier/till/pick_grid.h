#pragma once
// The pick grid of the till window: the goods a code matched when it matched
// more than one (or what the fuzzy search found), shown over the sale list
// until the cashier chooses one or leaves the grid.
#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <vector>

#include "cashier/sale/pricing_data.h"

class QTableView;

namespace shop::till {

class GoodsPickModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kBarcode = 0, kName, kPrice, kColumnCount };
  // The value itself beside the shown text (the price as Money units).
  static constexpr int RawRole = Qt::UserRole + 1;

  explicit GoodsPickModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void setRows(std::vector<GoodsRow> rows, QString currencySymbol);
  const std::vector<GoodsRow>& rows() const { return rows_; }
  const GoodsRow* rowAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<GoodsRow> rows_;
  QString sign_;
};

// The price as the grid shows it: the currency sign and two decimals.
QString PickPriceText(Money price, const QString& currencySymbol);

inline const QColor kPickSelectedBackground{51, 204, 255};
inline const QColor kPickSelectedText{Qt::black};

// Draws the selected row in the given colours.
class SelectedRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  SelectedRowDelegate(QColor background, QColor text, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), background_(background), text_(text) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QColor background_;
  QColor text_;
};

// Columns 90 / 160 / 80 wide, no titles, whole rows, read-only.
void SetUpGoodsPickGrid(QTableView* grid, GoodsPickModel* model);
// After new rows: a column whose texts do not fit grows (a 13-digit barcode
// in the window's font is wider than 90), and the grid takes the columns' width.
void FitGoodsPickGrid(QTableView* grid);

}  // namespace shop::till
