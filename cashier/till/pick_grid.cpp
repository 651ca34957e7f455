/*
 * Shows candidate goods in a table for the cashier to choose from. GoodsPickModel holds the rows
 * and the currency sign, both replaced at once by setRows, and serves display text, raw values
 * under RawRole, and alignment. SetUpGoodsPickGrid attaches the model and the colouring delegate
 * once; FitGoodsPickGrid should follow each setRows to widen columns and the grid.
 */
#include "cashier/till/pick_grid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace shop::till {

void GoodsPickModel::setRows(std::vector<GoodsRow> rows, QString currencySymbol) {
  // The model reset makes attached views drop every old index before the vector changes.
  beginResetModel();
  rows_ = std::move(rows);
  sign_ = std::move(currencySymbol);
  endResetModel();
}

const GoodsRow* GoodsPickModel::rowAt(int row) const {
  // Out of range gives null, so data() answers an empty QVariant for a bad index.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[row];
}

int GoodsPickModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GoodsPickModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant GoodsPickModel::data(const QModelIndex& index, int role) const {
  const GoodsRow* g = rowAt(index.row());
  if (!g) return {};
  const int c = index.column();
  if (role == Qt::DisplayRole) {
    if (c == kBarcode) return QString::fromStdString(g->barcode);
    if (c == kName) return QString::fromStdString(g->name);
    // For example a sign of ￥ and a price of 12.5 show as "￥12.50".
    if (c == kPrice) return PickPriceText(g->price, sign_);
  } else if (role == RawRole) {
    if (c == kBarcode) return QString::fromStdString(g->barcode);
    if (c == kName) return QString::fromStdString(g->name);
    // The price as integer Money units, not the formatted text.
    if (c == kPrice) return QVariant::fromValue<qlonglong>(g->price.units());
  } else if (role == Qt::TextAlignmentRole) {
    return c == kPrice ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

QString PickPriceText(Money price, const QString& sign) {
  return sign + QString::fromStdString(price.text2());
}

void SelectedRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (!option->state.testFlag(QStyle::State_Selected)) return;
  // Clearing the flag keeps the style from painting its own highlight, and clearing Alternate
  // keeps the alternate row colour off, so the brush set here is the one drawn.
  option->state &= ~QStyle::State_Selected;
  option->features &= ~QStyleOptionViewItem::Alternate;
  option->backgroundBrush = background_;
  option->palette.setColor(QPalette::Text, text_);
}

namespace {
// Indexed by the Column enum; these are also the floor that FitGoodsPickGrid never goes below.
constexpr int kPickWidths[] = {90, 160, 80};
}

void SetUpGoodsPickGrid(QTableView* grid, GoodsPickModel* model) {
  grid->setModel(model);
  // The grid is the delegate's parent, so it deletes it.
  grid->setItemDelegate(new SelectedRowDelegate(kPickSelectedBackground, kPickSelectedText, grid));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < GoodsPickModel::kColumnCount; ++c) grid->setColumnWidth(c, kPickWidths[c]);
}

void FitGoodsPickGrid(QTableView* grid) {
  int total = 0;
  for (int c = 0; c < GoodsPickModel::kColumnCount; ++c) {
    grid->resizeColumnToContents(c);
    const int w = std::max(kPickWidths[c], grid->columnWidth(c));
    grid->setColumnWidth(c, w);
    total += w;
  }
  // Room for the frame on both sides and a vertical scroll bar whether one shows or not; the
  // height is left as it was.
  const int frame = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
  grid->resize(total + frame, grid->height());
}

}  // namespace shop::till
