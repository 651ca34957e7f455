#pragma once
// 商品录入: enters new goods with their opening stock, or restocks an item
// whose barcode is known (its cost averaged when asked). The dialog stays
// open for the next item; its restock state is its own.
#include <QDialog>
#include <functional>
#include <optional>

#include "backoffice/goods/goods_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

struct AddGoodsInput {
  bool fullAdmin = false;
  QString classPreset;  // used only when it is a goods class
};

// What the dialog holds between the look-up and the save.
struct RestockState {
  bool IsExistingItem = false;
  int64_t ExistingGoodsID = 0;
  Money old_price;
  double old_amount = 0;
};

class TaddGoodsForm : public QDialog {
  Q_OBJECT

 public:
  // saved runs after each save (the goods list is read again); addClass
  // opens the class dialog for "添加类别".
  TaddGoodsForm(db::Connection& conn, const AddGoodsInput& in, const QDate& today,
                std::function<void()> saved, std::function<void()> addClass, QWidget* parent = nullptr);
  void barcodeinputEditExit();
  void cxButton1Click();
  const RestockState& restock() const { return state_; }
  int savedCount() const { return saved_; }

 private:
  db::Connection& conn_;
  AddGoodsInput in_;
  QDate today_;
  std::function<void()> onSaved_;
  std::function<void()> onAddClass_;
  RestockState state_;
  int saved_ = 0;
  QString lookedUp_;  // the code the state belongs to
  QLineEdit* barcodeinputEdit;
  ClassComboBox* classCbx;
  QPushButton* gclassBtn;
  QLineEdit* rateEdit;
  QLineEdit* nameEdit;
  QLineEdit* goodsNoEdit;
  QLineEdit* sizeEdit;
  ui::MoneyEdit* costpriceEdit;
  ui::MoneyEdit* hidecostEdit;
  QCheckBox* avgPriceChk;
  ui::MoneyEdit* priceEdit;
  ui::MoneyEdit* price2Edit;
  QLineEdit* amountEdit;
  QLabel* kucunLbl;
  CommissionBoxes ticheng_;
  QLineEdit* remarkEdit;
  QCheckBox* ifdisCbx;
  QPushButton* cxButton1;
};

}  // namespace shop::bo
