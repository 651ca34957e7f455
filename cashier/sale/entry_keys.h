#pragma once
// Key handling shared by the till's small entry dialogs: boxes that take
// only digits (and perhaps "."), where Enter moves on instead of closing.
#include <QObject>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace shop::till {

enum class EntryKey {
  Pass,    // let the box have it (allowed character, editing or navigation key)
  Refuse,  // a character the box does not take: swallowed
  Enter,   // Return or Enter: the dialog decides what it does
};
EntryKey ClassifyEntryKey(const QKeyEvent* e, bool allowDot);

// Keeps text from reaching the box other than by its keys (no context-menu
// paste, no drops), so its filter sees every character.
void RestrictToTypedKeys(QLineEdit* edit);

// Centres w on parent (or leaves it where it is without one).
void CentreOn(QWidget* w, const QWidget* parent);

}  // namespace shop::till
