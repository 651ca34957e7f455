/*
 * Builds the input boxes that the goods, service, stock-in and class dialogs share, and wires how
 * they behave. ClassComboBox reads the class names of its kind from the connection again each time
 * its list opens. Once copyRateTo has connected it, a class the user picks writes that class's
 * points rate into the rate box. The commission helpers create the type drop-down, the checked
 * number box and the notes, lay them into a form, and move a stored commission text into and out
 * of the controls. ShowRefusal reports a refused save and puts the cursor on the box with the
 * given object name.
 */
#include "backoffice/goods/goods_fields.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/core/text/numbers.h"
#include "common/ui/leavecheck.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::bo {

ClassComboBox::ClassComboBox(db::Connection& conn, int cType, QWidget* parent)
    : QComboBox(parent), conn_(conn), cType_(cType) {
  setObjectName("classCbx");
}

// Keeps the shown text across the reload. Signals are blocked so that clearing and refilling emit
// no index changes. An editable box gets its old text back even when no item matches it. A fixed
// box selects the matching item, or none when findText gives -1 because the class is gone.
void ClassComboBox::refill() {
  const QString keep = currentText();
  blockSignals(true);
  clear();
  addItems(ClassNames(conn_, cType_));
  if (isEditable())
    setEditText(keep);
  else
    setCurrentIndex(findText(keep));
  blockSignals(false);
}

// Refilling before the base popup opens means a class added in another dialog appears without
// reopening this one.
void ClassComboBox::showPopup() {
  refill();
  QComboBox::showPopup();
}

void ClassComboBox::copyRateTo(QLineEdit* rateBox) {
  // Only activated, which Qt emits for a user's pick, triggers the copy, so refill and
  // setCurrentIndex never overwrite the rate. A class whose rate comes back empty leaves the box
  // as it was.
  connect(this, &QComboBox::activated, rateBox, [this, rateBox](int index) {
    if (const std::optional<double> rate = ClassRate(conn_, itemText(index))) {
      rateBox->setText(QString::fromStdString(NumberText(*rate)));
      rateBox->setFocus();
      rateBox->selectAll();
    }
  });
}

void ClassComboBox::preset(const QString& className, QLineEdit* rateBox) {
  // An empty name counts as no preset and skips findText. A name not in the list also returns with
  // nothing changed, so the list must already be filled when preset is called.
  const int at = className.isEmpty() ? -1 : findText(className);
  if (at < 0) return;
  setCurrentIndex(at);
  if (const std::optional<double> rate = ClassRate(conn_, className))
    rateBox->setText(QString::fromStdString(NumberText(*rate)));
}

QLineEdit* MakeLineBox(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // Zero or a negative length keeps QLineEdit's default limit.
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

ui::MoneyEdit* MakeMoneyBox(QWidget* parent, const char* name) {
  auto* e = new ui::MoneyEdit(parent);
  e->setObjectName(name);
  return e;
}

QLineEdit* MakeRateBox(QWidget* parent) {
  QLineEdit* e = MakeLineBox(parent, "rateEdit");
  e->setToolTip(QStringLiteral("每消费多少元积一分，留空或填写0则本商品不积分"));
  return e;
}

void AddCommissionRows(QFormLayout* form, const CommissionBoxes& b, QLineEdit* remark, QCheckBox* noDiscount,
                       const QString& remarkCaption) {
  auto* row = new QHBoxLayout;
  row->addWidget(b.tichengcbx);
  row->addWidget(b.tichengEdt);
  form->addRow(QStringLiteral("提成:"), row);
  form->addRow(QString(), b.notes);
  form->addRow(remarkCaption, remark);
  form->addRow(QString(), noDiscount);
}

CommissionBoxes MakeCommissionBoxes(QWidget* parent, const QString& fixedCaption) {
  CommissionBoxes b;
  b.tichengcbx = new QComboBox(parent);
  b.tichengcbx->setObjectName("tichengcbx");
  b.tichengcbx->addItems({QStringLiteral("百分比提成"), fixedCaption});
  // Index -1 leaves the type unchosen until ShowCommission or the user sets one, and
  // ReadCommission then reports -1.
  b.tichengcbx->setCurrentIndex(-1);
  b.tichengEdt = new QLineEdit(parent);
  b.tichengEdt->setObjectName("tichengEdt");
  b.tichengEdt->setMaxLength(9);
  AcceptNumberKeysOnly(b.tichengEdt);
  QLineEdit* box = b.tichengEdt;
  // Text that CommissionNumberOk accepts returns an empty optional. Rejected text is selected and
  // returned as a warning failure.
  ui::CheckWhenLeft(box, [box]() -> std::optional<ui::LeaveFailure> {
    if (CommissionNumberOk(box->text())) return std::nullopt;
    box->selectAll();
    return ui::LeaveFailure{QStringLiteral("提成数值格式不对!"), ui::BoxKind::Warning, false, true};
  });
  b.notes = new QWidget(parent);
  auto* v = new QVBoxLayout(b.notes);
  v->setContentsMargins(0, 0, 0, 0);
  for (const char* t : {"注1：统一按原价进行提成计算", "注2：选择百分比提成不用输入百分号，输入10代表10%"}) {
    auto* l = new QLabel(QString::fromUtf8(t), b.notes);
    l->setStyleSheet("color: #6b7a90;");
    v->addWidget(l);
  }
  return b;
}

void ShowCommission(const CommissionBoxes& b, const QString& stored) {
  // CommissionFromText splits the stored text into the drop-down index and the number text shown
  // beside it.
  const CommissionControls c = CommissionFromText(stored);
  b.tichengcbx->setCurrentIndex(c.index);
  b.tichengEdt->setText(c.number);
}

CommissionControls ReadCommission(const CommissionBoxes& b) {
  return {b.tichengcbx->currentIndex(), b.tichengEdt->text()};
}

void ClearCommission(const CommissionBoxes& b) {
  b.tichengcbx->setCurrentIndex(-1);
  b.tichengEdt->clear();
}

void ShowRefusal(QWidget* dialog, const QString& message, const QString& field, bool warning) {
  // An empty message only moves the focus. An empty field name, or one no child of the dialog
  // carries, only shows the message.
  if (!message.isEmpty()) {
    if (warning)
      ui::ShowWarningBox(message);
    else
      ui::ShowInfoBox(message);
  }
  if (field.isEmpty()) return;
  if (auto* w = dialog->findChild<QWidget*>(field)) {
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
}

}  // namespace shop::bo
