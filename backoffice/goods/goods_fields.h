#pragma once
// The boxes the goods editor, the service dialog, the stock-in dialog and
// the class dialog share: number boxes that take only digits and ".", Enter
// moving on, the class drop-down filled anew on each opening, and the two
// commission controls with their notes.
#include <QComboBox>
#include <QString>
#include <functional>
#include <vector>

#include "backoffice/shared/page_widgets.h"  // EnterMovesOn, AcceptNumberKeysOnly
#include "common/services/goods/goods_catalog.h"

class QCheckBox;
class QDialog;
class QFormLayout;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace shop::db {
class Connection;
}
namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

// The boxes of the goods grid, by object name; maxLength 0 leaves it open.
QLineEdit* MakeLineBox(QWidget* parent, const char* name, int maxLength = 0);
ui::MoneyEdit* MakeMoneyBox(QWidget* parent, const char* name);
// "rateEdit" with its hint on what the rate means.
QLineEdit* MakeRateBox(QWidget* parent);

// A class drop-down: the classes of one kind, read again on every opening.
// Choosing one copies its default points rate into rateBox and moves there.
class ClassComboBox : public QComboBox {
 public:
  ClassComboBox(db::Connection& conn, int cType, QWidget* parent);
  void refill();
  void copyRateTo(QLineEdit* rateBox);
  // Opens with a class chosen (from the class tree): its name, and its
  // default points rate in the rate box, as if it had been picked. A name
  // that is no class of this kind changes nothing.
  void preset(const QString& className, QLineEdit* rateBox);
  void showPopup() override;

 private:
  db::Connection& conn_;
  int cType_;
};

struct CommissionBoxes {
  QComboBox* tichengcbx = nullptr;
  QLineEdit* tichengEdt = nullptr;
  QWidget* notes = nullptr;  // the two notes under the boxes
};
// fixedCaption: "现金提成" in the goods editor, "固定提成" elsewhere. Leaving
// the number box with a text that is no number warns "提成数值格式不对!".
CommissionBoxes MakeCommissionBoxes(QWidget* parent, const QString& fixedCaption);
void ShowCommission(const CommissionBoxes& b, const QString& stored);
CommissionControls ReadCommission(const CommissionBoxes& b);
// The lower rows of the goods grid: "提成:" with both controls and the notes
// under them, the remark (under remarkCaption) and the no-discount box.
void AddCommissionRows(QFormLayout* form, const CommissionBoxes& b, QLineEdit* remark, QCheckBox* noDiscount,
                       const QString& remarkCaption = QStringLiteral("备注:"));
void ClearCommission(const CommissionBoxes& b);

// A refusal of a save: its message (when any), then the named box gets the
// focus with its text selected.
void ShowRefusal(QWidget* dialog, const QString& message, const QString& field, bool warning = false);

}  // namespace shop::bo
