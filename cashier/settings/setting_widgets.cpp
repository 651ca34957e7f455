#include "cashier/settings/setting_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "platform/keycodes.h"

namespace shop::till {

ShortcutBox::ShortcutBox(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(3);
  // The box holds what a key typed, never composed text.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void ShortcutBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      QLineEdit::keyPressEvent(event);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter drives the whole sale; as a shortcut it would be lost to it.
      event->accept();
      return;
    default:
      break;
  }
  const int code = platform::WinKeyFromEvent(*event);
  event->accept();
  if (code == 0) return;  // a key without a code cannot be a shortcut
  setText(platform::ShortcutBoxText(code, event->text()).left(maxLength()));
  Q_EMIT keyCaptured(code);
}

void ShortcutBox::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

ClickablePicture::ClickablePicture(QWidget* parent) : QLabel(parent) {
  setFixedSize(120, 120);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Box);
  setCursor(Qt::PointingHandCursor);
}

bool ClickablePicture::showFile(const QString& file) {
  QPixmap pm;
  if (file.isEmpty() || !pm.load(file)) {
    clearPicture();
    return false;
  }
  setPixmap(pm.scaled(size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return true;
}

void ClickablePicture::clearPicture() { setPixmap(QPixmap()); }

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace shop::till
