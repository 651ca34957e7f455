#pragma once
// The full-screen background behind the till: one picture, tiled from the
// top-left corner. It takes no input and stays below the till window.
#include <QImage>
#include <QWidget>

namespace shop::till {

class TBgForm : public QWidget {
  Q_OBJECT

 public:
  explicit TBgForm(const QString& picfile, QWidget* parent = nullptr);

  // Paints the window with this picture from now on. A file that cannot be
  // read leaves the window unpainted. True when the picture was read.
  bool painttile(const QString& picfile);
  bool hasPicture() const { return !tile_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage tile_;
};

}  // namespace shop::till
