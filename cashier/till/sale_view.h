#pragma once
// The sale list of the till window: the rows show the engine's Sale, one row
// per line, the seventeen cells in their fixed order (the first seven
// visible, the rest in hidden columns), the line's state picture in the
// first cell. The list never holds anything the Sale does not: the window
// shows the Sale again after every change.
#include <QColor>
#include <QStyledItemDelegate>

#include "cashier/sale/sale_line.h"

class QTableWidget;

namespace shop::till {

// Columns of the list, in the texts' order.
enum SaleColumn {
  kColBarcode = kCellBarcode,
  kColName = kCellName,
  kColPrice = kCellPrice,
  kColPrice2 = kCellPrice2,
  kColDiscount = kCellDiscount,
  kColQuantity = kCellQuantity,
  kColSubtotal = kCellSubtotal,
  kColCostprice = kCellCostprice,
  kColCostTotal = kCellCostTotal,
  kColIfdis = kCellIfdis,
  kColEarnsPoints = kCellEarnsPoints,
  kColAddupRate = kCellAddupRate,
  kColGoodsId = kCellGoodsId,
  kColSpecialFlag = kCellSpecialFlag,
  kColTicheng = kCellTicheng,
  kColGiftUnits = kCellGiftUnits,
  kColLineKind = kCellLineKind,
};

inline const QColor kSelectedRowBackground{3, 168, 248};
inline const QColor kSelectedRowText{Qt::white};
inline const QColor kSpecialPriceText{0, 128, 128};  // teal

// How a row is drawn: selected rows on the selection blue in white, special
// prices in teal (also when selected). No background: the list's own.
struct SaleRowLook {
  QColor background;  // invalid: the list's own
  QColor text;        // invalid: the list's own
  bool operator==(const SaleRowLook&) const = default;
};
SaleRowLook SaleRowLookOf(bool specialPrice, bool selected);

// Makes the list's rows show the sale's lines and its selection.
void ShowSaleLines(QTableWidget* list, const Sale& sale);

// The captions of the price columns after a recomputation: the star marks
// the price that applies (the member's special price for a member).
struct PriceCaptions {
  QString price;   // column 3
  QString price2;  // column 4
  QString amount;  // column 7
};
PriceCaptions PriceCaptionsFor(bool member, const QString& currencySymbol);

// Draws the rows of the sale list in their SaleRowLook; reads the special
// flag from the row's hidden cell.
class SaleRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace shop::till
