/*
 * Renders and edits two kinds of grid cell. MoneyDelegate shows a cell's raw value as money text,
 * edits it in a MoneyEdit and writes a double back in EditRole. FlagDelegate opens no editor: it
 * paints its own centred check box and toggles the flag between -1 and 0 in editorEvent. Both read
 * values through CellRaw, so a model's RawRole wins over its display text.
 */
#include "common/ui/delegates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/core/text/money.h"
#include "common/ui/display.h"
#include "common/ui/moneyedit.h"
#include "common/ui/roles.h"

namespace shop::ui {

// RawRole is asked first; a model that does not give it falls back to EditRole, so plain Qt models
// work too.
QVariant CellRaw(const QModelIndex& index) {
  QVariant v = index.data(RawRole);
  return v.isValid() ? v : index.data(Qt::EditRole);
}

void MoneyDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->text = MoneyGetText(CellRaw(index));
  option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

QWidget* MoneyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* e = new MoneyEdit(parent);
  e->setAllowNegative(true);
  e->setFrame(false);
  return e;
}

void MoneyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<MoneyEdit*>(editor)) {
    e->setMoney(Money::FromDouble(CellRaw(index).toDouble()));
    e->selectAll();
  }
}

void MoneyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // The amount is stored as a double in EditRole; an editor that is not a MoneyEdit writes
  // nothing.
  if (auto* e = qobject_cast<MoneyEdit*>(editor)) model->setData(index, e->money().toDouble(), Qt::EditRole);
}

namespace {

// Reads the flag from RawRole when present, else from the display value when the model gives no
// check state, and only otherwise from whether the check state is Checked.
bool FlagOf(const QModelIndex& index) {
  QVariant v = index.data(RawRole);
  if (v.isValid() || index.data(Qt::CheckStateRole).isNull())
    return FlagIsSet(v.isValid() ? v : index.data());
  return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Toggling needs an editable cell and a view whose edit triggers are not all off; when the
// option's widget is not a view, only the cell's editable flag counts.
bool CanToggle(const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!(index.flags() & Qt::ItemIsEditable)) return false;
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  return !view || view->editTriggers() != QAbstractItemView::NoEditTriggers;
}

}  // namespace

QRect FlagDelegate::checkRect(const QStyleOptionViewItem& option) {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
  const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
  // The style's indicator size, centred on the cell: a 13×13 box in a cell centred at (50, 10)
  // starts at (44, 4).
  return QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
}

void FlagDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // The text and the style's own check indicator are cleared, so the background and selection are
  // drawn without a second box.
  opt.text.clear();
  opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

  QStyleOptionButton box;
  box.rect = checkRect(option);
  box.state = QStyle::State_Enabled | (FlagOf(index) ? QStyle::State_On : QStyle::State_Off);
  if (!CanToggle(option, index)) box.state |= QStyle::State_ReadOnly;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

bool FlagDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  if (!CanToggle(option, index)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Swallowed so a double click does not toggle twice or open an editor.
      return checkRect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton || !checkRect(option).contains(me->position().toPoint()))
        return false;
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
      break;
    }
    default:
      return false;
  }
  // A set flag writes 0 and a clear one writes -1; whether the write succeeded is what the view
  // receives as handled.
  return model->setData(index, static_cast<qlonglong>(FlagOf(index) ? 0 : -1), Qt::EditRole);
}

}  // namespace shop::ui
