#pragma once
// A label that shows its whole text in the room it has: the font it is given
// (the window's style sheet) is the largest; a text that does not fit at it
// is drawn smaller, down to a floor. The big total uses it, so that every
// amount up to the money bound reads in full at the default window size.
#include <QLabel>

namespace shop::till {

// The largest point size from `font`'s own down to `minPointSize` at which
// `text` is at most `width` pixels wide; the floor when none is.
int FittingPointSize(const QFont& font, const QString& text, int width, int minPointSize);

class FitLabel : public QLabel {
 public:
  explicit FitLabel(QWidget* parent = nullptr, int minPointSize = 8);
  // The font the text is drawn in now.
  QFont shownFont() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int minPointSize_;
};

}  // namespace shop::till
