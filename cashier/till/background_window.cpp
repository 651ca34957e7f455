/*
 * Builds the frameless background window and tiles its picture: painttile stores the image and
 * asks for a repaint, and paintEvent draws it.
 */
#include "cashier/till/background_window.h"

#include <QPainter>

namespace shop::till {

TBgForm::TBgForm(const QString& picfile, QWidget* parent) : QWidget(parent) {
  setObjectName("TBgForm");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool);
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(false);
  painttile(picfile);
}

bool TBgForm::painttile(const QString& picfile) {
  // Every kind Qt reads is tiled (BMP, PNG, JPEG, ICO: the chooser offers them all).
  QImage img;
  // An empty path leaves a null image, so the window is painted in the palette's window colour.
  if (!picfile.isEmpty()) img.load(picfile);
  tile_ = img;
  update();
  return !tile_.isNull();
}

void TBgForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (tile_.isNull()) {
    p.fillRect(rect(), palette().window());
    return;
  }
  // White shows under any transparent parts of the tiles.
  p.fillRect(rect(), Qt::white);
  // The null check above keeps both steps above zero; tiles in the last row and column are clipped
  // at the window edge.
  for (int y = 0; y < height(); y += tile_.height()) {
    for (int x = 0; x < width(); x += tile_.width()) p.drawImage(x, y, tile_);
  }
}

}  // namespace shop::till
