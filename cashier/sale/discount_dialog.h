#pragma once
// The discount dialog (TdiscountForm), for the whole order or the selected
// line. The caller prepares it with OpenWholeOrderDiscount or
// OpenLineDiscount (entry_rules.h; when that is not ok it shows the message
// instead), and applies the answer with SaleEngine::ApplyWholeOrderDiscount
// or SaleEngine::ApplyLineDiscount. The dialog closes with no answer on
// Escape and on OK with an empty pay box; the caller clears the code box
// whenever it closes.
#include <QDialog>
#include <optional>

#include "cashier/sale/entry_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::till {

class TdiscountForm : public QDialog {
  Q_OBJECT

 public:
  explicit TdiscountForm(const DiscountOpen& open, QWidget* parent = nullptr);

  // After exec(): the checked rate and amount to pay (ok is true), or none.
  const std::optional<PayCheck>& result() const { return result_; }

  bool zhengdan() const { return ctx_.wholeOrder; }
  Money zhekou_qian() const { return ctx_.before; }
  Money nodis() const { return ctx_.noDiscount; }
  double dis_rate() const { return dis_rate_; }

  void OKBtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  void rateKeyReleased();
  void discountChanged();
  // False when the amount was refused and the pay box took the focus back.
  bool payBoxLeft();

  DiscountContext ctx_;
  double dis_rate_ = 100;
  bool leaving_ = false;  // a refusal box is up for the box being left
  bool closing_ = false;  // the focus leaves with the window: no check then
  QLineEdit* discountEdit;
  QLineEdit* disEdit2;
  QLineEdit* realMoneyEdit;
  QLabel* infoLbl;
  QPushButton* OKBtn;
  std::optional<PayCheck> result_;
};

// Places the dialog 150 pixels below parent's top, centred on it
// horizontally, runs it modally and returns its answer.
std::optional<PayCheck> RunDiscountDialog(QWidget* parent, const DiscountOpen& open);

}  // namespace shop::till
