#pragma once
// The goods query window (TgoodsqueryForm, "商品查询", F3): goods by barcode,
// number or name with stock and prices; a double click or Enter takes the
// row's goods into the sale.
#include <QDialog>
#include <optional>
#include <vector>

#include "cashier/goodsquery/goods_query.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class DataGrid;
}

namespace shop::till {

class TgoodsqueryForm : public QDialog {
  Q_OBJECT

 public:
  explicit TgoodsqueryForm(db::Connection& conn, QWidget* parent = nullptr);

  void queryBtnClick();
  // The current row's goods is taken and the window closes.
  void takeCurrent();
  std::optional<int64_t> chosen() const { return chosen_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  db::Connection& conn_;
  std::vector<GoodsQueryRow> rows_;
  std::optional<int64_t> chosen_;
  QLineEdit* queryEdit = nullptr;
  QPushButton* queryBtn = nullptr;
  QCheckBox* mohuChk = nullptr;
  QLabel* tipLbl = nullptr;
  ui::DataGrid* goodsqeyGrid = nullptr;
  QStandardItemModel* model_ = nullptr;
};

}  // namespace shop::till
