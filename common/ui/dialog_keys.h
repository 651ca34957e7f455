#pragma once
// Keys in the program's dialogs.
//
// Enter presses the focused button of a dialog, as Space does. The dialogs
// keep their buttons off auto-default so that Enter in a box moves on rather
// than pressing a button; without this, a focused button took only Space or
// the mouse. Installed on the application, it acts only on an Enter that no
// box, button or filter of the dialog took for itself: the key has come up to
// the dialog unhandled.
#include <QObject>

class QKeyEvent;

namespace shop::ui {

class EnterPressesButton : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// True for a key that types a character into a box: no Ctrl, Alt or Meta,
// and no blank (a blank presses a focused button).
bool TypesText(const QKeyEvent& e);

}  // namespace shop::ui
