/*
 * A Qt dialog where the cashier types a discount rate, a discount amount or the amount to pay, and
 * each entry fills the others. The arithmetic and checks come from entry_rules (OnRateTyped,
 * OnDiscountAmountChanged, CheckPayAmount, CheckDiscountAtOk) over the DiscountContext copied at
 * opening. An event filter on the three boxes moves Enter from box to box and on to OK, swallows
 * characters the boxes do not take, recomputes after each key released in the rate box, and checks
 * the pay amount when the focus moves on inside the dialog. A text change in the amount box
 * refills the pay box. leaving_ and closing_ stop those checks from running again while a refusal
 * box is up or the dialog is closing.
 */
#include "cashier/sale/discount_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/core/text/qt_text.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

// Focus that moves inside the dialog; a box that pops up or the dialog
// closing takes it for other reasons, and those are no "leaving" of a box.
bool MovedWithinDialog(Qt::FocusReason r) {
  // Popup and window-activation reasons are left out, so a message box taking the focus does not
  // start a pay check.
  return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
         r == Qt::ShortcutFocusReason || r == Qt::OtherFocusReason;
}

}  // namespace

TdiscountForm::TdiscountForm(const DiscountOpen& open, QWidget* parent)
    : QDialog(parent), ctx_(open.context) {
  setObjectName("TdiscountForm");
  setWindowTitle(open.caption.empty() ? QStringLiteral("折扣") : ToQString(open.caption));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  discountEdit = new QLineEdit(this);
  discountEdit->setObjectName("discountEdit");
  disEdit2 = new QLineEdit(this);
  disEdit2->setObjectName("disEdit2");
  realMoneyEdit = new QLineEdit(this);
  realMoneyEdit->setObjectName("realMoneyEdit");
  for (QLineEdit* e : {discountEdit, disEdit2, realMoneyEdit}) {
    RestrictToTypedKeys(e);
    // The filter is installed on each box so that eventFilter sees its keys, key releases and
    // focus changes.
    e->installEventFilter(this);
  }
  infoLbl = new QLabel(this);
  infoLbl->setObjectName("infoLbl");
  infoLbl->setStyleSheet("color: blue;");
  infoLbl->setWordWrap(true);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setAutoDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("输入折扣率："), this), 0, 0);
  grid->addWidget(discountEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("折扣金额:"), this), 1, 0);
  grid->addWidget(disEdit2, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("实收金额:"), this), 2, 0);
  grid->addWidget(realMoneyEdit, 2, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(infoLbl, 1);
  bottom->addWidget(OKBtn);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(bottom);
  setMinimumSize(307, 177);

  // The member's rate from the points levels. Set directly: a length limit on
  // the box would cut "100" to "10".
  if (!open.presetRate.empty()) discountEdit->setText(ToQString(open.presetRate));
  infoLbl->setText(ToQString(open.info));

  // Only the amount box is wired to a text change; the rate box feeds the amount box through key
  // releases, and each amount change refills the pay box.
  connect(disEdit2, &QLineEdit::textChanged, this, [this] { ui::Guarded([this] { discountChanged(); }); });
  ui::ConnectGuarded(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  discountEdit->setFocus();
}

bool TdiscountForm::eventFilter(QObject* o, QEvent* e) {
  auto* edit = qobject_cast<QLineEdit*>(o);
  if (!edit || (edit != discountEdit && edit != disEdit2 && edit != realMoneyEdit)) {
    return QDialog::eventFilter(o, e);
  }
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      const bool isRate = edit == discountEdit;
      // The rate box takes digits only, while the two money boxes also take a dot.
      switch (ClassifyEntryKey(k, !isRate)) {
        case EntryKey::Enter:
          if (edit == discountEdit) {
            disEdit2->setFocus();
          } else if (edit == disEdit2) {
            realMoneyEdit->setFocus();
          } else {
            OKBtn->setFocus();
          }
          return true;
        case EntryKey::Refuse:
          return true;
        case EntryKey::Pass:
          // The rate box holds two digits at most.
          if (isRate && !k->text().isEmpty() && k->text().front().isDigit() &&
              edit->text().size() - edit->selectedText().size() >= 2) {
            return true;
          }
          break;
      }
      break;
    }
    case QEvent::KeyRelease:
      // Runs on release, when the box already holds the new character.
      if (edit == discountEdit) ui::Guarded([this] { rateKeyReleased(); });
      break;
    case QEvent::FocusOut:
      if ((edit == disEdit2 || edit == realMoneyEdit) &&
          MovedWithinDialog(static_cast<QFocusEvent*>(e)->reason())) {
        bool refused = false;
        ui::Guarded([&] { refused = !payBoxLeft(); });
        // The pay box took the focus back: it must not act as if it had lost it.
        if (refused && edit == realMoneyEdit) return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(o, e);
}

void TdiscountForm::rateKeyReleased() {
  const RateTyped r = OnRateTyped(ctx_, discountEdit->text().toStdString());
  switch (r.kind) {
    // Nothing: the text is neither two digits nor "0" yet, so the boxes stay as they are.
    case RateTyped::Kind::Nothing:
      return;
    case RateTyped::Kind::Refused:
      ui::ShowInfoBox(ToQString(r.message));
      // Clearing the rate first and then the amount fires discountChanged, which puts the whole
      // amount back into the pay box.
      discountEdit->clear();
      disEdit2->clear();
      return;
    case RateTyped::Kind::Filled:
      dis_rate_ = r.rate;
      // Setting the amount emits textChanged, so discountChanged fills the pay box from it.
      disEdit2->setText(ToQString(r.discountAmount));
      return;
    case RateTyped::Kind::Full:
      dis_rate_ = r.rate;
      disEdit2->setText(ToQString(r.discountAmount));
      OKBtn->setFocus();
      return;
  }
}

void TdiscountForm::discountChanged() {
  const DiscountAmountChange c = OnDiscountAmountChanged(ctx_, disEdit2->text().toStdString());
  if (c.clearBoth) {
    // Clearing the amount comes back here with an empty text and refills
    // the pay box with the whole amount.
    disEdit2->clear();
    discountEdit->clear();
    return;
  }
  realMoneyEdit->setText(ToQString(c.pay));
}

void TdiscountForm::done(int r) {
  // The flag holds only during done(), so FocusOut events raised by the closing skip the pay
  // check.
  closing_ = true;
  QDialog::done(r);
  closing_ = false;
}

bool TdiscountForm::payBoxLeft() {
  // An empty pay box passes unchecked.
  if (leaving_ || closing_ || realMoneyEdit->text().trimmed().isEmpty()) return true;
  const PayCheck c = CheckPayAmount(ctx_, realMoneyEdit->text().toStdString());
  // Shows the pay amount rounded to fen, as the check read it.
  realMoneyEdit->setText(ToQString(c.payText));
  dis_rate_ = c.rate;
  if (!c.ok) {
    // The info box and the focus moves raise FocusOut again; leaving_ makes those calls return at
    // once.
    leaving_ = true;
    ui::ShowInfoBox(ToQString(c.message));
    disEdit2->clear();  // refills the pay box, emptied next
    realMoneyEdit->clear();
    realMoneyEdit->setFocus();
    leaving_ = false;
    return false;
  }
  return true;
}

void TdiscountForm::OKBtnClick() {
  if (realMoneyEdit->text().trimmed().isEmpty()) {
    reject();
    return;
  }
  const PayCheck c = CheckDiscountAtOk(ctx_, realMoneyEdit->text().toStdString());
  if (!c.ok) {
    // Refused at OK: the boxes keep what was typed, to be put right.
    ui::ShowInfoBox(ToQString(c.message));
    realMoneyEdit->setFocus();
    realMoneyEdit->selectAll();
    return;
  }
  dis_rate_ = c.rate;
  // result_ is set only on this accepted path, so Escape or an empty pay box leaves result()
  // empty.
  result_ = c;
  accept();
}

std::optional<PayCheck> RunDiscountDialog(QWidget* parent, const DiscountOpen& open) {
  TdiscountForm form(open, parent);
  form.adjustSize();
  if (parent) {
    const QRect g = parent->window()->frameGeometry();
    // The dialog's left edge is placed so that it sits centred across the parent window's frame.
    form.move(g.x() + (g.width() - form.frameGeometry().width()) / 2, g.y() + 150);
  }
  form.exec();
  return form.result();
}

}  // namespace shop::till
