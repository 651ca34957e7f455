#pragma once
// 服务项目: enters services one after another, or edits one. The dialog
// stays open after each save; the built-in services keep their code and name.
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

struct SvrEditInput {
  int64_t goods_id = 0;  // the service to edit; 0 for a new one
  bool editing = false;
  QString classPreset;  // a new service's class
};

class TSvrEditForm : public QDialog {
  Q_OBJECT

 public:
  TSvrEditForm(db::Connection& conn, const SvrEditInput& in, const QDate& today, std::function<void()> saved,
               QWidget* parent = nullptr);
  void cxButton1Click();
  void barcodeinputEditExit();
  // The row the next save writes (0 inserts).
  int64_t rowId() const { return rowId_; }

 private:
  void FormShow();
  void load(const GoodsRecord& g, bool withCode);

  db::Connection& conn_;
  SvrEditInput in_;
  QDate today_;
  std::function<void()> onSaved_;
  int64_t rowId_ = 0;
  bool IsExistingItem = false;
  QLineEdit* barcodeinputEdit;
  ClassComboBox* classCbx;
  QLineEdit* rateEdit;
  QLineEdit* nameEdit;
  ui::MoneyEdit* priceEdit;
  ui::MoneyEdit* price2Edit;
  CommissionBoxes ticheng_;
  QLineEdit* remarkEdit;
  QCheckBox* ifdisCbx;
  QPushButton* cxButton1;
};

}  // namespace shop::bo
