#pragma once
// A line edit for amounts: digits with at most two decimals, right-aligned.
#include <QLineEdit>

#include "common/core/text/money.h"

namespace shop::ui {

class MoneyEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit MoneyEdit(QWidget* parent = nullptr);
  // Off by default: most amounts the user types must not be negative.
  void setAllowNegative(bool allow);
  bool allowNegative() const { return allowNegative_; }
  // The typed amount; 0 for an empty or unfinished text ("", "-", ".").
  Money money() const;
  void setMoney(Money m);
  // True when the text is a complete amount (not empty).
  bool hasAmount() const;

 private:
  void updateValidator();
  bool allowNegative_ = false;
};

}  // namespace shop::ui
