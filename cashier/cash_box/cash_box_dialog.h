#pragma once
// The cash box window (TcashmgrForm, "钱箱管理", the toolbar's "钱箱"): the
// day's opening float, cash income, cash taken out and balance, with two
// small panels to set the float and to take cash out. The account itself is
// the cash-box unit's (cashier/cashbox).
#include <QDate>
#include <QDialog>

#include "cashier/cash_box/cash_box.h"

class QFrame;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace shop::db {
class Connection;
}

namespace shop::till {

class TcashmgrForm : public QDialog {
  Q_OBJECT

 public:
  TcashmgrForm(db::Connection& conn, QWidget* parent = nullptr);

  void RefreshCashBox();
  void sBitBtn1Click();  // the opening float's panel
  void sBitBtn2Click();  // the cash-out panel
  void sBitBtn3Click();  // yesterday's balance into today's float
  void save2BtnClick();
  void saveBtnClick();
  const CashBoxRows& rows() const { return rows_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QDate today() const;

  db::Connection& conn_;
  CashBoxRows rows_;
  QTreeWidget* ListView = nullptr;
  QPushButton* sBitBtn1 = nullptr;
  QPushButton* sBitBtn2 = nullptr;
  QPushButton* sButton1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLineEdit* yesterdayEdit = nullptr;
  QLineEdit* todayEdit = nullptr;
  QPushButton* save2Btn = nullptr;
  QPushButton* sBitBtn3 = nullptr;
  QFrame* Panel2 = nullptr;
  QLineEdit* oleEdit = nullptr;
  QLineEdit* newEdit = nullptr;
  QPushButton* saveBtn = nullptr;
};

}  // namespace shop::till
