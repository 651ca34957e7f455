/*
 * A modal dialog asks for the price and quantity of a new line priced 0. ask() resets the boxes
 * and runs the dialog. Enter in the price box checks the price before moving on to the quantity,
 * and Enter in the quantity box moves focus to OK. OK reads both boxes through ReadPriceEntry and
 * keeps the dialog open with a message when the price does not read. result_ carries the answer
 * back and stays empty when the window is closed any other way.
 */
#include "cashier/sale/price_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "cashier/sale/entry_rules.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

TinputPriceForm::TinputPriceForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TinputPriceForm");
  setWindowTitle(QStringLiteral("输入价格/数量"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  priceEdit = new QLineEdit(this);
  priceEdit->setObjectName("priceEdit");
  priceEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RestrictToTypedKeys(priceEdit);
  priceEdit->installEventFilter(this);
  amountEdit = new QLineEdit(QStringLiteral("1"), this);
  amountEdit->setObjectName("amountEdit");
  RestrictToTypedKeys(amountEdit);
  amountEdit->installEventFilter(this);
  OKbtn = new QPushButton(QStringLiteral("确定"), this);
  OKbtn->setObjectName("OKbtn");
  OKbtn->setAutoDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("价格:"), this), 0, 0);
  grid->addWidget(priceEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("数量:"), this), 1, 0);
  grid->addWidget(amountEdit, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKbtn);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(buttons);
  setMinimumSize(370, 141);

  ui::ConnectGuarded(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
}

void TinputPriceForm::reset() {
  // result_ is cleared first so that an answer from an earlier ask() cannot come back when this
  // run is closed without OK.
  result_.reset();
  priceEdit->clear();
  amountEdit->setText(QStringLiteral("1"));
  priceEdit->setFocus();
}

std::optional<PriceEntry> TinputPriceForm::ask() {
  reset();
  // The offset is taken from the parent's top-level window, so the dialog lands at the same place
  // over the till whichever child widget is its parent.
  if (const QWidget* p = parentWidget()) move(p->window()->pos() + QPoint(150, 90));
  exec();
  return result_;
}

bool TinputPriceForm::eventFilter(QObject* o, QEvent* e) {
  if ((o == priceEdit || o == amountEdit) && e->type() == QEvent::KeyPress) {
    // Keys that ClassifyEntryKey marks Refuse are swallowed here, and those it marks Pass go on to
    // the default handling.
    switch (ClassifyEntryKey(static_cast<QKeyEvent*>(e), true)) {
      case EntryKey::Enter:
        if (o == priceEdit) {
          // A price that does not read is said at once, where it was typed.
          if (!ReadPriceText(priceEdit->text().toStdString())) {
            refusePrice();
            return true;
          }
          amountEdit->setFocus();
          // Selecting the whole text lets the first typed digit replace the preset "1".
          amountEdit->selectAll();
        } else {
          OKbtn->setFocus();
        }
        return true;
      case EntryKey::Refuse:
        return true;
      case EntryKey::Pass:
        break;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TinputPriceForm::refusePrice() {
  ui::ShowInfoBox(QString::fromUtf8(kPriceFormatWrong));
  priceEdit->clear();
  priceEdit->setFocus();
}

void TinputPriceForm::OKbtnClick() {
  // A mistyped price would add the goods at 0.00, a gift: nothing is added
  // until the price reads.
  result_ = ReadPriceEntry(priceEdit->text().toStdString(), amountEdit->text().toStdString());
  if (!result_) {
    refusePrice();
    return;
  }
  accept();
}

}  // namespace shop::till
