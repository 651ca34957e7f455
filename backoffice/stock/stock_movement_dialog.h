#pragma once
// 增加库存异动: one stock movement. Enter in the barcode box looks the goods
// up (several with the code: a pick list); "确定" saves the movement and
// the stock together, "取消" and Esc leave nothing behind.
#include <QDialog>
#include <optional>
#include <vector>

#include "common/services/stock/stock.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace shop::db {
class Connection;
}

namespace shop::bo {

class TaddyidongForm : public QDialog {
  Q_OBJECT

 public:
  TaddyidongForm(db::Connection& conn, const QDate& today, QWidget* parent = nullptr);
  void barcodeEnter();
  void OKbtnClick();
  void bsSkinButton1Click();
  const std::optional<GoodsPick>& chosen() const { return chosen_; }
  // The movement saved, once "确定" went through.
  std::optional<int64_t> savedId() const { return saved_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(const GoodsPick& g);
  void takeListRow();

  db::Connection& conn_;
  std::optional<GoodsPick> chosen_;
  std::vector<GoodsPick> found_;
  std::optional<int64_t> saved_;
  QLineEdit* DBEdit1;
  QLineEdit* DBEdit2;
  QLineEdit* DBEdit3;
  QComboBox* DBComboBox1;
  QDateEdit* dateEdit;
  QPlainTextEdit* DBMemo1;
  QTableWidget* listGrid;
  QPushButton* OKbtn;
  QPushButton* bsSkinButton1;
};

}  // namespace shop::bo
