#pragma once
// The salesperson dialog (TsalesForm, F5). A code or name typed (or a name
// chosen from the list) is looked up at once; OK or Escape closes. The
// answer is the salesperson found last, whichever key closed the dialog; none
// means the sale has no salesperson. The caller then sets its sales_id,
// sales_name, salesLbl, status3 and salesEdit (the code, or empty) and
// focuses the cash box.
#include <QDialog>
#include <optional>

#include "cashier/sale/sales_person.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace shop::db {
class Connection;
}

namespace shop::till {

class TsalesForm : public QDialog {
  Q_OBJECT

 public:
  TsalesForm(db::Connection& conn, QWidget* parent = nullptr);

  bool query() const { return found_.has_value(); }
  const std::optional<SalesPerson>& result() const { return found_; }

  // Enter in the combo box, or an entry chosen from its list.
  void lookUp();
  void OkbtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  db::Connection& conn_;
  QComboBox* nameCbx;
  QLabel* Label2;
  QPushButton* Okbtn;
  std::optional<SalesPerson> found_;
};

// Shows the dialog modally over parent and returns its answer.
std::optional<SalesPerson> RunSalesDialog(QWidget* parent, db::Connection& conn);

}  // namespace shop::till
