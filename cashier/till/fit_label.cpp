/*
 * Shrinks a label's font one point at a time until the text fits the content width, and paints the
 * label itself so that the smaller font is used.
 */
#include "cashier/till/fit_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace shop::till {

int FittingPointSize(const QFont& font, const QString& text, int width, int minPointSize) {
  QFont f = font;
  // A font set in pixels reports a point size of -1, so the search then starts at the floor.
  int size = f.pointSize() > 0 ? f.pointSize() : minPointSize;
  // With a 36-point font and text that fits at 30, the loop stops at 30; if nothing fits, it ends
  // at the floor without measuring it.
  for (; size > minPointSize; --size) {
    f.setPointSize(size);
    if (QFontMetrics(f).horizontalAdvance(text) <= width) break;
  }
  return size;
}

FitLabel::FitLabel(QWidget* parent, int minPointSize) : QLabel(parent), minPointSize_(minPointSize) {}

QFont FitLabel::shownFont() const {
  QFont f = font();
  // Worked out again on each paint from the current width, so resizing the label changes the size.
  f.setPointSize(FittingPointSize(font(), text(), contentsRect().width(), minPointSize_));
  return f;
}

void FitLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  // The style sheet's background and border, as a plain label has them.
  style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
  drawFrame(&p);
  p.setFont(shownFont());
  p.setPen(palette().color(foregroundRole()));
  p.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

}  // namespace shop::till
