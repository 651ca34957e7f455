#pragma once
// The goods query window (TgoodsqueryForm, "商品查询", F3): finds goods by
// barcode, goods number or name, shows stock, sold count and prices, and
// hands the goods the cashier takes (double click or Enter in the grid) back
// to the till by its id. The search itself is cashier/brief/goods_query.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::db {
class Connection;
}

namespace shop::ui {
class DataGrid;
class SqlRowModel;
}  // namespace shop::ui

namespace shop::till {

class TgoodsqueryForm : public QDialog {
  Q_OBJECT

 public:
  explicit TgoodsqueryForm(db::Connection& conn, QWidget* parent = nullptr);

  void queryBtnClick();
  // Takes the goods of the grid's current row and closes; nothing without a row.
  void goodsqeyGridDblClick();
  // Ctrl+F in the grid: the next row with the text in any column.
  void findInGrid();
  // The goods taken, once the window closed by taking one.
  std::optional<int64_t> chosenGoodsId() const { return chosen_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  db::Connection& conn_;
  std::optional<int64_t> chosen_;
  QString findText_;
  ui::SqlRowModel* model_ = nullptr;
  QLineEdit* queryEdit = nullptr;
  QPushButton* queryBtn = nullptr;
  QCheckBox* mohuChk = nullptr;
  QLabel* tipLbl = nullptr;
  ui::DataGrid* goodsqeyGrid = nullptr;
};

}  // namespace shop::till
