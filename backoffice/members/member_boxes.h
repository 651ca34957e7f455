#pragma once
// Small builders the card dialogs share: named boxes (upper case where card
// numbers are typed), a two-column grid of labelled boxes, and Enter moving
// on to the next box.
#include <QString>

class QEvent;
class QGridLayout;
class QLayout;
class QLineEdit;
class QWidget;

namespace shop::bo {

// A line edit with its component name, length limit and allowed characters.
QLineEdit* MakeBox(QWidget* parent, const char* name, int maxLength = 0, const char* pattern = nullptr);
// The same, turning what is typed into upper case.
QLineEdit* MakeUpperBox(QWidget* parent, const char* name, int maxLength);

// Rows of labelled boxes in two columns.
class FormGrid {
 public:
  explicit FormGrid(QWidget* owner);
  QGridLayout* layout() const { return grid_; }
  FormGrid& add(const char* label, QWidget* box, int column);
  FormGrid& add(const char* label, QLayout* boxes, int column);
  // A box across both columns, its label at the top.
  FormGrid& wide(const char* label, QWidget* box);
  FormGrid& place(QWidget* w, int column, Qt::Alignment alignment = {});
  FormGrid& next();

 private:
  QWidget* owner_;
  QGridLayout* grid_;
  int row_ = 0;
};

// Enter (without modifiers) pressed: the dialogs move the focus on with it.
bool IsEnterKey(const QEvent* event);

}  // namespace shop::bo
