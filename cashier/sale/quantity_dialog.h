#pragma once
// The quantity dialog (TgoodsNumForm) for the selected line. It only asks:
// the caller applies the answer through SaleEngine::ChangeQuantity (a
// Delete verdict removes the line), then clears and focuses the code box.
// Escape gives no answer; the caller then clears the code box as well.
#include <QDialog>
#include <optional>
#include <string>

#include "cashier/sale/entry_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::till {

struct QuantityInput {
  std::string name;      // the line's goods name
  std::string price;     // its price text
  std::string quantity;  // its quantity text
};
QuantityInput QuantityInputFor(const SaleLine& line);

class TgoodsNumForm : public QDialog {
  Q_OBJECT

 public:
  explicit TgoodsNumForm(const QuantityInput& input, QWidget* parent = nullptr);

  // After exec(): a Set or Delete verdict when OK took a quantity, else none.
  const std::optional<QuantityCheck>& result() const { return result_; }

  void OkbtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLabel* goodsinfoLbl;
  QLineEdit* goodNumEdit;
  QPushButton* Okbtn;
  std::optional<QuantityCheck> result_;
};

// Shows the dialog modally over parent (centred on it) and returns its answer.
std::optional<QuantityCheck> RunQuantityDialog(QWidget* parent, const QuantityInput& input);

}  // namespace shop::till
