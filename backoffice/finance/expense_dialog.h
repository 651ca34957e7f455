#pragma once
// 记账功能: adds or edits one expense. The checks and the write are the
// expenses service's; the dialog shows them.
#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>

#include "common/services/finance/expenses.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

class TFrmFinanceEdt : public QDialog {
  Q_OBJECT

 public:
  // Finance_Id: empty for a new expense (recorded by currentUser and dated
  // today), else the expense shown for editing.
  TFrmFinanceEdt(db::Connection& conn, std::optional<int64_t> Finance_Id, const QString& currentUser,
                 const QDate& today, QWidget* parent = nullptr);

  void financeAddBtnClick();  // 保存
  // The eid saved, once saved.
  std::optional<int64_t> savedId() const { return saved_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ExpenseInput input() const;

  db::Connection& conn_;
  std::optional<int64_t> Finance_Id;
  QDate today_;
  std::optional<int64_t> saved_;
  QLineEdit* nameEdt;
  ui::MoneyEdit* moneyEdt;
  QLineEdit* userEdt;
  QComboBox* fromedt;
  QLineEdit* remarkEdt;
  QPushButton* financeAddBtn;
};

}  // namespace shop::bo
