#pragma once
// The return window (TrefundForm, "退货操作", the toolbar's "退货"): goods of
// an earlier receipt or picked by code, ticked and adjusted, become return
// lines of the till's sale ("退货"). The rows and their limits are the
// returns unit's (cashier/returns); the window writes nothing.
#include <QDialog>
#include <vector>

#include "cashier/returns/refund.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace shop::db {
class Connection;
}

namespace shop::till {

// What "退货" hands to the till.
struct [[nodiscard]] RefundResult {
  std::vector<SaleLine> lines;
  QString card_id;
  QString sales_no;
  int64_t sales_id = 0;
  Money kafu;
};

class TrefundForm : public QDialog {
  Q_OBJECT

 public:
  // `sale` is the till's sale: its return lines count as already taken back.
  TrefundForm(db::Connection& conn, const Sale& sale, QWidget* parent = nullptr);

  double kafu = 0;
  int64_t sales_id = 0;

  void qryBtnClick();
  void barcodeinputEditExit();
  void goodsNumEditExit();
  void goodsOkBtnClick();
  void listGridDblClick();
  // Right arrow on a row: its tick; Delete: the row goes.
  void toggleSelected();
  void deleteSelected();
  void ListViewEnter();
  // A click on a row (its tick box too): that row becomes the current one
  // and the quantity editor opens over its cell. -1: the current row.
  void ListViewClick(int row = -1);
  void Edit1Exit();
  void moneyEditExit();
  void tuiHuo();
  void OKbtnClick();
  const RefundResult& result() const { return result_; }
  const std::vector<RefundRow>& rows() const { return rows_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void addRow(RefundRow row);
  void showRow(int i);
  void recompute();
  int selectedRow() const;
  void takeGoods(const CodeGoods& g);

  db::Connection& conn_;
  const Sale sale_;  // a copy: the window may outlive a temporary
  std::vector<RefundRow> rows_;
  RefundResult result_;
  Money unitPrice_;  // of the goods on the code tab
  bool filling_ = false;
  int editRow_ = -1;  // the row under the quantity editor

  QTabWidget* pages = nullptr;
  QWidget* sTabSheet1 = nullptr;
  QWidget* sTabSheet2 = nullptr;
  QLineEdit* liushuhaoEdit = nullptr;
  QPushButton* qryBtn = nullptr;
  QLineEdit* barcodeinputEdit = nullptr;
  QLineEdit* guigeEdit = nullptr;
  QLineEdit* unitEdit = nullptr;
  QLineEdit* goodsNumEdit = nullptr;
  QLineEdit* goodstotalEdit = nullptr;
  QLineEdit* gidEdit = nullptr;
  QPushButton* goodsOkBtn = nullptr;
  QTreeWidget* ListView = nullptr;
  QLineEdit* Edit1 = nullptr;
  QTableWidget* listGrid = nullptr;
  QLineEdit* amountEdit = nullptr;
  QLineEdit* moneyEdit = nullptr;
  QLineEdit* cardNoEdit = nullptr;
  QLineEdit* salesNoEdit = nullptr;
  QPushButton* OKbtn = nullptr;
};

// Shows the window over parent; none when it closed without "退货".
std::optional<RefundResult> RunRefundDialog(QWidget* parent, db::Connection& conn, const Sale& sale);

}  // namespace shop::till
