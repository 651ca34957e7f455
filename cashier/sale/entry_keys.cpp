/*
 * Sorts key presses for the till's digit-only entry boxes, stops text reaching those boxes other
 * than by typing, and centres a window on its parent.
 */
#include "cashier/sale/entry_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace shop::till {

EntryKey ClassifyEntryKey(const QKeyEvent* e, bool allowDot) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return EntryKey::Enter;
  // Paste is refused because pasted text would skip the per-character check.
  if (e->matches(QKeySequence::Paste)) return EntryKey::Refuse;
  const QString text = e->text();
  if (text.isEmpty()) return EntryKey::Pass;
  const QChar c = text.front();
  // Backspace, Tab, Escape and the editing shortcuts carry control characters.
  if (c.unicode() < 0x20 || c.unicode() == 0x7f) return EntryKey::Pass;
  if (c >= u'0' && c <= u'9') return EntryKey::Pass;
  if (allowDot && c == u'.') return EntryKey::Pass;
  return EntryKey::Refuse;
}

void RestrictToTypedKeys(QLineEdit* edit) {
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setAcceptDrops(false);
}

void CentreOn(QWidget* w, const QWidget* parent) {
  if (!parent) return;
  const QRect g = parent->frameGeometry();
  const QSize s = w->frameGeometry().size();
  // A parent 800 wide at x 100 and a dialog 300 wide give x = 100 + 250 = 350; the vertical
  // position follows the same rule.
  w->move(g.x() + (g.width() - s.width()) / 2, g.y() + (g.height() - s.height()) / 2);
}

}  // namespace shop::till
