/*
 * Builds the line edits and labelled grid rows that the card dialogs share, and recognizes a bare
 * Enter press. MakeUpperBox builds on MakeBox. FormGrid places each label and box pair on its
 * current row until next() moves it down, so callers add both columns of a row before calling
 * next().
 */
#include "backoffice/members/member_boxes.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace shop::bo {

QLineEdit* MakeBox(QWidget* parent, const char* name, int maxLength, const char* pattern) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // A length of zero or less keeps Qt's default maximum length.
  if (maxLength > 0) e->setMaxLength(maxLength);
  if (pattern)
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
  return e;
}

QLineEdit* MakeUpperBox(QWidget* parent, const char* name, int maxLength) {
  QLineEdit* e = MakeBox(parent, name, maxLength);
  // textEdited fires only for user typing, not for setText, so the setText below does not
  // retrigger this handler. The early return avoids resetting text that is already upper case, and
  // restoring the position keeps typing in the middle from jumping to the end.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    const QString up = t.toUpper();
    if (up == t) return;
    const int pos = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(pos);
  });
  return e;
}

FormGrid::FormGrid(QWidget* owner) : owner_(owner), grid_(new QGridLayout) {}

FormGrid& FormGrid::add(const char* label, QWidget* box, int column) {
  // Column 0 puts the label in grid column 0 and the box in column 1; column 1 uses grid columns 2
  // and 3.
  grid_->addWidget(new QLabel(QString::fromUtf8(label), owner_), row_, column * 2, Qt::AlignRight);
  grid_->addWidget(box, row_, column * 2 + 1);
  return *this;
}

FormGrid& FormGrid::add(const char* label, QLayout* boxes, int column) {
  grid_->addWidget(new QLabel(QString::fromUtf8(label), owner_), row_, column * 2, Qt::AlignRight);
  grid_->addLayout(boxes, row_, column * 2 + 1);
  return *this;
}

FormGrid& FormGrid::wide(const char* label, QWidget* box) {
  grid_->addWidget(new QLabel(QString::fromUtf8(label), owner_), row_, 0, Qt::AlignRight | Qt::AlignTop);
  // The box spans grid columns 1 to 3, covering both box columns and the second label column.
  grid_->addWidget(box, row_, 1, 1, 3);
  return *this;
}

FormGrid& FormGrid::place(QWidget* w, int column, Qt::Alignment alignment) {
  grid_->addWidget(w, row_, column * 2 + 1, alignment);
  return *this;
}

FormGrid& FormGrid::next() {
  ++row_;
  return *this;
}

bool IsEnterKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<const QKeyEvent*>(event);
  // Enter with Shift, Ctrl or any other modifier is not counted.
  return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier;
}

}  // namespace shop::bo
