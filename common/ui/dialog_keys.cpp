/*
 * Two key helpers for dialogs: a test for keys that type a visible character, and an event filter
 * that turns a plain Enter reaching a dialog into a click on its focused push or tool button.
 */
#include "common/ui/dialog_keys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace shop::ui {

bool TypesText(const QKeyEvent& e) {
  if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = e.text();
  return t.size() == 1 && t.at(0).isPrint() && !t.at(0).isSpace();
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (!dialog) return QObject::eventFilter(watched, e);
  const auto* key = static_cast<QKeyEvent*>(e);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // The keypad modifier is masked out so the numpad Enter counts; any other modifier lets the key
  // pass.
  if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return QObject::eventFilter(watched, e);
  // Push and tool buttons only: a check box keeps Enter for moving on.
  QWidget* focus = dialog->focusWidget();
  auto* button = qobject_cast<QAbstractButton*>(focus);
  // For any other focus widget, false lets Enter go on.
  if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) return false;
  if (!button->isEnabled() || !button->isVisible()) return false;
  button->click();
  return true;
}

}  // namespace shop::ui
