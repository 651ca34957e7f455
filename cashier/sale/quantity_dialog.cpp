/*
 * Shows a line's name, price and quantity texts in a fixed-size modal dialog and reads a new
 * quantity from one edit box. OK, or Enter in the box, runs CheckQuantityText on the typed text.
 * Only a Set or Delete verdict is stored in result_ and closes the dialog through accept, so
 * result_ stays empty whenever it closes any other way. RunQuantityDialog builds the dialog on the
 * stack, runs it and returns that stored verdict.
 */
#include "cashier/sale/quantity_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

QuantityInput QuantityInputFor(const SaleLine& line) {
  // Price and quantity are the line's already formatted cell texts, not recomputed from its
  // numbers.
  const SaleLineCellList cells = SaleLineCells(line);
  return {line.name, cells[kCellPrice], cells[kCellQuantity]};
}

TgoodsNumForm::TgoodsNumForm(const QuantityInput& input, QWidget* parent) : QDialog(parent) {
  setObjectName("TgoodsNumForm");
  setWindowTitle(QStringLiteral("商品数量"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  goodsinfoLbl = new QLabel(this);
  goodsinfoLbl->setObjectName("goodsinfoLbl");
  goodsinfoLbl->setText(QStringLiteral("商品：") + QString::fromStdString(input.name) + '\n' +
                        QStringLiteral("单价：") + QString::fromStdString(input.price) + '\n' +
                        QStringLiteral("数量：") + QString::fromStdString(input.quantity));
  goodNumEdit = new QLineEdit(this);
  goodNumEdit->setObjectName("goodNumEdit");
  RestrictToTypedKeys(goodNumEdit);
  goodNumEdit->installEventFilter(this);
  Okbtn = new QPushButton(QStringLiteral("确认"), this);
  Okbtn->setObjectName("Okbtn");
  Okbtn->setAutoDefault(true);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("修改数量为："), this));
  row->addWidget(goodNumEdit, 1);
  row->addWidget(Okbtn);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(goodsinfoLbl);
  outer->addLayout(row);
  setMinimumSize(339, 146);

  ui::ConnectGuarded(Okbtn, &QPushButton::clicked, this, [this] { OkbtnClick(); });
  goodNumEdit->setFocus();
}

bool TgoodsNumForm::eventFilter(QObject* o, QEvent* e) {
  if (o == goodNumEdit && e->type() == QEvent::KeyPress) {
    // Enter runs the same check as OK and is consumed. A refused key is dropped, so the box never
    // receives it. Any other key goes on to normal handling.
    switch (ClassifyEntryKey(static_cast<QKeyEvent*>(e), true)) {
      case EntryKey::Enter:
        ui::Guarded([this] { OkbtnClick(); });
        return true;
      case EntryKey::Refuse:
        return true;
      case EntryKey::Pass:
        break;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TgoodsNumForm::OkbtnClick() {
  const QuantityCheck check = CheckQuantityText(goodNumEdit->text().toStdString());
  switch (check.verdict) {
    case QuantityCheck::Verdict::Ignore:
      return;
    case QuantityCheck::Verdict::Invalid:
      ui::ShowInfoBox(QString::fromStdString(check.message));
      // After the message the box is cleared, so the cashier types the quantity afresh.
      goodNumEdit->clear();
      goodNumEdit->setFocus();
      return;
    case QuantityCheck::Verdict::Delete:
    case QuantityCheck::Verdict::Set:
      result_ = check;
      accept();
      return;
  }
}

std::optional<QuantityCheck> RunQuantityDialog(QWidget* parent, const QuantityInput& input) {
  TgoodsNumForm form(input, parent);
  // The dialog is sized before centring, so the centring uses its final size. What exec returns is
  // not used; only result() counts.
  form.adjustSize();
  CentreOn(&form, parent);
  form.exec();
  return form.result();
}

}  // namespace shop::till
