#pragma once
// The price dialog (TinputPriceForm) for a new line of goods priced 0. The
// till keeps one for the whole run and calls ask() each time; the caller
// passes the answer to SaleEngine::AddGoods. No answer: no line is added
// and the caller clears the code box.
#include <QDialog>
#include <optional>

#include "cashier/sale/sale_edit.h"

class QLineEdit;
class QPushButton;

namespace shop::till {

class TinputPriceForm : public QDialog {
  Q_OBJECT

 public:
  explicit TinputPriceForm(QWidget* parent = nullptr);

  // Empties the price, sets the quantity to "1", places the window at the
  // parent's top + 90 and left + 150, focuses the price and runs it modally.
  std::optional<PriceEntry> ask();

  // After exec(): the price (0 for an empty box) and the quantity text ("1"
  // when it does not read as a number); none when closed otherwise. A price
  // that does not read is refused with a message and the window stays.
  const std::optional<PriceEntry>& result() const { return result_; }
  // Empties the boxes as ask() does, without showing the window.
  void reset();

  void OKbtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void refusePrice();

  QLineEdit* priceEdit;
  QLineEdit* amountEdit;
  QPushButton* OKbtn;
  std::optional<PriceEntry> result_;
};

}  // namespace shop::till
