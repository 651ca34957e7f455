/*
 * Fills the till's sale list from a Sale and colours its rows. ShowSaleLines sizes the table to
 * the lines and creates each cell item once. It rewrites only texts that changed, puts the line
 * mark's icon and value in the first cell, then copies the sale's selection. SaleRowDelegate reads
 * each row's hidden special flag and applies the colours from SaleRowLookOf.
 */
#include "cashier/till/sale_view.h"

#include <QTableWidget>

#include "cashier/till/till_icons.h"

namespace shop::till {

namespace {

Qt::Alignment CellAlignment(int column) {
  switch (column) {
    case kColPrice:
    case kColPrice2:
    case kColSubtotal:
      return Qt::AlignRight | Qt::AlignVCenter;
    case kColDiscount:
    case kColQuantity:
      return Qt::AlignCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// The marks drawn once; the list asks for them on every refresh.
const QIcon& MarkIcon(int mark) {
  // The icons are built on the first call and shared by every later refresh.
  static const QIcon icons[] = {LineMarkIcon(kMarkPlain), LineMarkIcon(kMarkReturn),
                                LineMarkIcon(kMarkSpecial)};
  // Any mark other than return or special shows the plain icon.
  return icons[mark == kMarkReturn ? 1 : mark == kMarkSpecial ? 2 : 0];
}

}  // namespace

SaleRowLook SaleRowLookOf(bool specialPrice, bool selected) {
  SaleRowLook look;
  if (selected) {
    look.background = kSelectedRowBackground;
    look.text = kSelectedRowText;
  }
  // This comes after the selected colours, so a special-price row keeps teal text even while
  // selected.
  if (specialPrice) look.text = kSpecialPriceText;
  return look;
}

void ShowSaleLines(QTableWidget* list, const Sale& sale) {
  const int rows = static_cast<int>(sale.lines.size());
  const int columns = list->columnCount();
  list->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const SaleLine& line = sale.lines[r];
    const SaleLineCellList cells = SaleLineCells(line);
    // Both bounds are checked, because the table may have fewer columns than a line has cells.
    for (int c = 0; c < columns && c < kSaleLineCells; ++c) {
      const QString text = QString::fromStdString(cells[c]);
      QTableWidgetItem* item = list->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(CellAlignment(c));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->setItem(r, c, item);
      }
      // Unchanged text is not set again, which avoids repainting cells whose value is the same.
      if (item->text() != text) item->setText(text);
    }
    QTableWidgetItem* first = list->item(r, kColBarcode);
    first->setIcon(MarkIcon(line.lineMark));
    // The mark is also stored as data, next to its icon.
    first->setData(Qt::UserRole, line.lineMark);
  }
  // A selection outside the lines, such as -1, clears the list's selection.
  if (sale.selected >= 0 && sale.selected < rows) {
    list->selectRow(sale.selected);
    list->scrollToItem(list->item(sale.selected, kColBarcode));
  } else {
    list->clearSelection();
  }
}

PriceCaptions PriceCaptionsFor(bool member, const QString& sign) {
  PriceCaptions c;
  // The star goes on the ordinary price for a non-member and on the special price for a member.
  c.price = (member ? QStringLiteral("单价") : QStringLiteral("*单价")) + sign;
  c.price2 = (member ? QStringLiteral("*特价") : QStringLiteral("特价")) + sign;
  c.amount = QStringLiteral("金额") + sign;
  return c;
}

void SaleRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // A row counts as special only when its hidden flag cell holds exactly the text "-1".
  const bool special = index.sibling(index.row(), kColSpecialFlag).data().toString() == QLatin1String("-1");
  const bool selected = option->state.testFlag(QStyle::State_Selected);
  const SaleRowLook look = SaleRowLookOf(special, selected);
  if (look.background.isValid()) {
    // Drawn as the row's own background, so no style paints its selection over it.
    option->state &= ~QStyle::State_Selected;
    // Alternate is cleared too, so the alternating row colour cannot replace the selection
    // background.
    option->features &= ~QStyleOptionViewItem::Alternate;
    option->backgroundBrush = look.background;
  }
  if (look.text.isValid()) {
    option->palette.setColor(QPalette::Text, look.text);
    option->palette.setColor(QPalette::HighlightedText, look.text);
  }
}

}  // namespace shop::till
