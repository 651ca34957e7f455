#pragma once
// Cell delegates of the grids: money cells and the -1/0 flag check boxes.
#include <QStyledItemDelegate>

namespace shop::ui {

// Shows the raw value as "￥0.00", right-aligned; edits with a MoneyEdit.
class MoneyDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A centred check box, ticked when the flag is set (non-zero). A click or
// the space key toggles it between -1 and 0, only when the cell is editable
// and the view is not read-only.
class FlagDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;
  }
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  static QRect checkRect(const QStyleOptionViewItem& option);
};

// The raw value of a cell: RawRole when the model gives one, else EditRole.
QVariant CellRaw(const QModelIndex& index);

}  // namespace shop::ui
