#pragma once
// Enter in a box moves the focus to the next control, as in the shop's
// forms that are filled from the keyboard.
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <initializer_list>

namespace shop::bo {

class EnterMovesOn : public QObject {
 public:
  // Watches the boxes; the filter belongs to owner.
  EnterMovesOn(QWidget* owner, std::initializer_list<QWidget*> boxes) : QObject(owner) {
    for (QWidget* w : boxes) w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* box = static_cast<QWidget*>(watched);
        QWidget* next = box->nextInFocusChain();
        while (next && next != box && !((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()))
          next = next->nextInFocusChain();
        if (next) next->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace shop::bo
