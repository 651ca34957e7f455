#pragma once
// Small widgets of the settings dialog.
#include <QLabel>
#include <QLineEdit>

namespace shop::till {

// A shortcut name box: a key press empties it and puts in the key's name
// ("F5".."F12") or the character it typed, and reports the key's code. Tab
// and Escape keep their usual meaning (leave the box, close the dialog);
// Enter is never taken.
class ShortcutBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit ShortcutBox(QWidget* parent = nullptr);

 Q_SIGNALS:
  void keyCaptured(int code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};

// A picture that is chosen by clicking it.
class ClickablePicture : public QLabel {
  Q_OBJECT
 public:
  explicit ClickablePicture(QWidget* parent = nullptr);
  // Shows the picture scaled into the box; false (and empty) when the file
  // cannot be read as a picture.
  bool showFile(const QString& file);
  void clearPicture();

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace shop::till
