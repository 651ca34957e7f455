/*
 * Paints the till's icons and pixmaps in code with QPainter, each on a fresh transparent pixmap
 * per call, with no image files. IconFont gives every drawn character the shop's font families at
 * a pixel size. The app icon is the Badge painted at five sizes. The other functions draw fixed
 * shapes: the floating button, a lock, the message and online marks on and off, the sale line
 * marks and round tool buttons with a glyph.
 */
#include "cashier/till/till_icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "common/ui/style.h"

namespace shop::till {

namespace {

// Bold unless the caller asks otherwise.
QFont IconFont(int pixelSize, bool bold = true) {
  QFont f;
  f.setFamilies(ui::ShopFontFamilies());
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

// A rounded badge with a character on it, the program's mark.
QPixmap Badge(int size, const QColor& top, const QColor& bottom, const QString& text) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  // A 6% margin on each side. For a size of 32, m is 1.92 and the badge is 28.16 across.
  const qreal m = size * 0.06;
  QRectF r(m, m, size - 2 * m, size - 2 * m);
  // The border is drawn in a darker shade of the bottom colour. Its width is size/32, never under
  // 1: 1 at 16, 2 at 64.
  p.setPen(QPen(bottom.darker(130), qMax(1.0, size / 32.0)));
  p.setBrush(g);
  p.drawRoundedRect(r, size * 0.22, size * 0.22);
  p.setPen(Qt::white);
  // The character's pixel size is 56% of the badge, truncated: 32 gives 17.
  p.setFont(IconFont(static_cast<int>(size * 0.56)));
  p.drawText(r, Qt::AlignCenter, text);
  return pm;
}

}  // namespace

QIcon TillAppIcon() {
  QIcon icon;
  // Several sizes let QIcon choose the nearest pixmap for each place it is shown.
  for (int s : {16, 24, 32, 48, 64})
    icon.addPixmap(Badge(s, QColor(0x3b, 0x9c, 0xf0), QColor(0x0b, 0x4f, 0x9c), "收"));
  return icon;
}

QPixmap FloatingIconPixmap() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient's centre sits up and to the left of the circle's centre (24,24).
  QRadialGradient g(18, 16, 34);
  g.setColorAt(0, QColor(0x5f, 0xb6, 0xff));
  g.setColorAt(1, QColor(0x0b, 0x4f, 0x9c));
  p.setPen(QPen(QColor(255, 255, 255, 220), 2));
  p.setBrush(g);
  // Inset 2 px inside the 48 px pixmap, so the 2 px border is not clipped.
  p.drawEllipse(QRectF(2, 2, 44, 44));
  p.setPen(Qt::white);
  p.setFont(IconFont(15));
  p.drawText(QRectF(2, 2, 44, 44), Qt::AlignCenter, QStringLiteral("收银"));
  return pm;
}

QPixmap LockPixmap() {
  QPixmap pm(256, 256);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Shackle.
  QPen shackle(QColor(0xd8, 0xdd, 0xe4), 22, Qt::SolidLine, Qt::RoundCap);
  p.setPen(shackle);
  p.setBrush(Qt::NoBrush);
  QPainterPath arc;
  arc.moveTo(78, 122);
  arc.lineTo(78, 86);
  // A half circle over the top from (78,86) to (178,86). The body drawn next covers the legs' ends
  // between y 112 and 122.
  arc.arcTo(QRectF(78, 36, 100, 100), 180, -180);
  arc.lineTo(178, 122);
  p.drawPath(arc);
  // Body.
  QLinearGradient g(0, 112, 0, 232);
  g.setColorAt(0, QColor(0xff, 0xc8, 0x3d));
  g.setColorAt(1, QColor(0xe0, 0x8e, 0x0b));
  p.setPen(QPen(QColor(0xa8, 0x66, 0x00), 3));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(48, 112, 160, 120), 18, 18);
  // Key hole.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x5a, 0x37, 0x00));
  p.drawEllipse(QRectF(114, 146, 28, 28));
  // A round hole with a stem hanging below it.
  p.drawRoundedRect(QRectF(122, 164, 12, 40), 5, 5);
  return pm;
}

QIcon SmsIcon(bool on) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The same shape in grey when off.
  const QColor c = on ? QColor(0x1f, 0xa8, 0x4a) : QColor(0x9a, 0xa0, 0xa6);
  p.setPen(QPen(c.darker(120), 1.5));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(5, 10), QPointF(16, 18));
  // The two strokes meet at (16,18), drawing the envelope's flap.
  p.drawLine(QPointF(27, 10), QPointF(16, 18));
  return QIcon(pm);
}

QIcon OnlineIcon(bool on) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = on ? QColor(0x1f, 0x8f, 0xe0) : QColor(0x9a, 0xa0, 0xa6);
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  QRectF globe(4, 4, 24, 24);
  p.drawEllipse(globe);
  // A narrower ellipse in the same height serves as the meridian.
  p.drawEllipse(QRectF(10, 4, 12, 24));
  p.drawLine(QPointF(4, 16), QPointF(28, 16));
  p.drawLine(QPointF(6, 10), QPointF(26, 10));
  p.drawLine(QPointF(6, 22), QPointF(26, 22));
  if (!on) {
    // Off: a diagonal stroke across the globe.
    p.setPen(QPen(QColor(0xd0, 0x3b, 0x3b), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 26), QPointF(26, 6));
  }
  return QIcon(pm);
}

QIcon LineMarkIcon(int mark) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Any mark other than 1 or 2 gets the plain dot.
  switch (mark) {
    case 1:  // return: a red arrow back
      p.setPen(QPen(QColor(0xd0, 0x3b, 0x3b), 2));
      p.drawLine(QPointF(13, 8), QPointF(3, 8));
      p.drawLine(QPointF(3, 8), QPointF(7, 4));
      p.drawLine(QPointF(3, 8), QPointF(7, 12));
      break;
    case 2:  // special price: a teal tag
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x00, 0x80, 0x80));
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.setPen(Qt::white);
      p.setFont(IconFont(9));
      p.drawText(QRectF(3, 3, 10, 10), Qt::AlignCenter, QStringLiteral("特"));
      break;
    default:  // plain: a small blue dot
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x3b, 0x82, 0xd6));
      p.drawEllipse(QRectF(5, 5, 6, 6));
      break;
  }
  return QIcon(pm);
}

QIcon ToolIcon(const QString& glyph, const QColor& colour) {
  QIcon icon;
  for (int size : {24, 32}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(Qt::white);
    // The glyph's pixel size is 55% of the icon, truncated: 24 gives 13, 32 gives 17.
    p.setFont(IconFont(static_cast<int>(size * 0.55)));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace shop::till
