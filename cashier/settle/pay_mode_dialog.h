#pragma once
// The payment-mode dialog (TFrmPayMode): the other means the shop has
// switched on, as large icons. It only asks; the caller writes Label14 and
// the other-means box from the answer.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "cashier/settle/pay_answers.h"
#include "cashier/shared/shop_settings_loader.h"

class QListWidget;
class QPushButton;

namespace shop::till {

// The entries in their order: WeChat and Alipay payment when on, the bank
// card always, then the two transfers when on.
std::vector<std::string> PayModeEntries(const ServiceSwitches& services);

class TFrmPayMode : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmPayMode(const ServiceSwitches& services, QWidget* parent = nullptr);
  const PayModeAnswer& answer() const { return answer_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void confirmBtnClick();
  QListWidget* ListView1;
  QPushButton* confirmBtn;
  QPushButton* cancelBtn;
  PayModeAnswer answer_;
};

PayModeAnswer RunPayModeDialog(QWidget* parent, const ServiceSwitches& services);

}  // namespace shop::till
