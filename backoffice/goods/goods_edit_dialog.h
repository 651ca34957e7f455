#pragma once
// 商品编辑: edits one stored goods row. The cost shows, and is written, only
// for a user with full rights. A failed save keeps the dialog open with
// what was typed.
#include <QDialog>
#include <functional>

#include "backoffice/goods/goods_fields.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

class TgoodsEditForm : public QDialog {
  Q_OBJECT

 public:
  // saved runs after a save (the lists and the query are read again).
  TgoodsEditForm(db::Connection& conn, int64_t goods_id, bool fullAdmin, const QDate& today,
                 std::function<void()> saved, QWidget* parent = nullptr);
  void okBtnClick();

 private:
  void FormShow();

  db::Connection& conn_;
  int64_t goods_id;
  bool fullAdmin_;
  QDate today_;
  std::function<void()> onSaved_;
  QLineEdit* barcodeinputEdit;
  ClassComboBox* classCbx;
  QLineEdit* rateEdit;
  QLineEdit* nameEdit;
  QLineEdit* goodsNoEdit;
  ui::MoneyEdit* costpriceEdit;
  ui::MoneyEdit* priceEdit;
  ui::MoneyEdit* price2Edit;
  QLineEdit* amountEdit;
  QLineEdit* soldEdit;
  QLineEdit* sizeEdit;
  CommissionBoxes ticheng_;
  QLineEdit* remarkEdit;
  QCheckBox* ifdisCbx;
  QPushButton* okBtn;
  QPushButton* cancelBtn;
};

}  // namespace shop::bo
