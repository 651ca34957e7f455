// The payment boxes of the till: the cash box's Enter, the other-means box
// and its mode, the stored-value box, the payment check and the change.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "cashier/sale/entry_rules.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "cashier/settle/settle_flow.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_parts.h"
#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

// The boxes' format: two decimals, a zero shows as "0".
QString BoxText(Money m) { return m.isZero() ? QStringLiteral("0") : QString::fromStdString(m.text2()); }

void SetBox(ui::MoneyEdit* box, Money m) {
  box->setText(BoxText(m));
  // The box keeps its width; a long amount reads in full from the tip.
  box->setToolTip(box->toolTip().section('\n', 0, 0) + '\n' + box->text());
}

}  // namespace

Money PaymentPanel::due() const { return ParseMoneyValue(realmoneyEdit->text().toStdString()); }
Money PaymentPanel::other() const { return ParseMoneyValue(yinlianEdit->text().toStdString()); }
Money PaymentPanel::stored() const { return ParseMoneyValue(kafuEdit->text().toStdString()); }
QString PaymentPanel::mode() const { return Label14->text(); }
QString PaymentPanel::changeText() const { return changeMoneyEdit->text(); }
QString PaymentPanel::totalText() const { return totalMoneyEdit->text(); }
void PaymentPanel::setOther(Money m) { SetBox(yinlianEdit, m); }

void PaymentPanel::zeroCashWhenCovered() {
  if (!parts_.sale.lines.empty() && cashEmpty() && other() + stored() >= due())
    SetBox(receivemoneyEdit, Money());
}
void PaymentPanel::setMode(const QString& mode) { Label14->setText(mode); }
void PaymentPanel::setSettleEnabled(bool enabled) { printBtn->setEnabled(enabled); }
void PaymentPanel::setChangeText(const QString& text) { changeMoneyEdit->setText(text); }

void PaymentPanel::showCharge(const ScanCharge& charge) {
  const bool fixed = charge.paid();
  if (fixed) {
    Label14->setText(QString::fromStdString(charge.mode));
    SetBox(yinlianEdit, charge.amount);
  }
  yinlianEdit->setReadOnly(fixed);
}

void PaymentPanel::clearPayment() {
  Label14->clear();
  receivemoneyEdit->clear();
  yinlianEdit->clear();
  yinlianEdit->setReadOnly(false);
  kafuEdit->clear();
  kafuEdit->setEnabled(false);
}

Money StoredBackRoomOf(db::Connection& conn, const Sale& sale) {
  if (!sale.ismember) return Money();
  // A refund goes back onto the card only for a receipt the card paid, and
  // only up to what it paid; the rest (or all of it) is cash.
  try {
    return StoredBackRoom(conn, ReturnedReceipts(sale.lines), sale.card_id);
  } catch (const db::DbError& e) {
    // Unread, nothing is proposed: the refund is cash, as the box shows.
    qCWarning(lcTill) << "stored value of the returned receipts not read:" << e.what();
  }
  return Money();
}

Money PaymentPanel::proposedStored() const {
  const Sale& sale = parts_.sale;
  const Money room = due().isNegative() ? StoredBackRoomOf(parts_.dm.conn(), sale) : Money();
  return StoredPartProposal(due(), other(), sale.kayuE, room);
}

void PaymentPanel::SetStoredBox(Money m) { SetBox(kafuEdit, m); }

// A part going back onto the card: no more than the refund, nor than the
// receipts' stored parts leave (the save checks both again).
std::optional<const char*> PaymentPanel::storedBackRefusal() const {
  const Money stored = this->stored();
  if (!stored.isNegative()) return std::nullopt;
  if (-stored > -due()) return kStoredBackAboveRefund;
  if (stored < proposedStored()) return kStoredBackAboveOrder;
  return std::nullopt;
}

void PaymentPanel::refuseStored(const char* why) {
  storedRefused_ = true;
  // Nothing is paid from the card that it may not pay: the box goes back to
  // what it proposes, and the cashier reads why.
  SetBox(kafuEdit, kafuEdit->isEnabled() ? proposedStored() : Money());
  parts_.window.setStatus1(QString::fromUtf8(why));
  parts_.shell.EntryStage = 2;
  if (changeMoneyEdit->text() != QStringLiteral("0")) changeMoneyEdit->clear();
  if (kafuEdit->isEnabled()) {
    kafuEdit->setFocus();
    kafuEdit->selectAll();
  } else {
    receivemoneyEdit->setFocus();
  }
}

bool PaymentPanel::CheckPayment() {
  Sale& sale = parts_.sale;
  syncPayBoxes(sale);
  storedRefused_ = false;
  const bool fixed = parts_.settle->charge().paid();
  const PaymentCheck c = till::CheckPayment(sale.pay, due(), !sale.lines.empty());
  if (c.focusBarcode) {
    receivemoneyEdit->clear();
    parts_.salePanel->focusCode();
    return false;
  }
  if (!c.ok) {
    if (!c.message.empty()) ui::ShowInfoBox(QString::fromStdString(c.message));
    receivemoneyEdit->clear();
    receivemoneyEdit->setFocus();
    receivemoneyEdit->selectAll();
    parts_.shell.EntryStage = 2;
    if (changeMoneyEdit->text() != QStringLiteral("0")) changeMoneyEdit->clear();
    return false;
  }
  // What the card pays, with the other means as they will stand.
  const Money otherPaid = c.resetOther && !fixed ? Money() : other();
  std::optional<const char*> why = StoredPartRefusal(stored(), due(), otherPaid);
  if (!why) why = storedBackRefusal();
  if (why) {
    refuseStored(*why);
    return false;
  }
  Money change = *c.change;
  if (c.resetOther) {
    if (fixed) {
      // The charge stands: what it paid beyond the sale comes back as cash.
      change = ParseMoneyValue(sale.pay.cash) + other() + stored() - due();
    } else {
      SetBox(yinlianEdit, Money());
    }
  }
  changeMoneyEdit->setText(QString::asprintf("%.2f", change.toDouble()));
  // The focus first: leaving the code box moves the stage on to payment.
  focusSettle();
  parts_.shell.EntryStage = 3;
  return true;
}

void PaymentPanel::receivemoneyEditKeyPress() {
  const Money cash = ParseMoneyValue(receivemoneyEdit->text().toStdString());
  if (!cash.isZero()) {
    if (CheckPayment()) {
      focusSettle();
    } else {
      receivemoneyEdit->setFocus();
    }
    return;
  }
  const Sale& sale = parts_.sale;
  const Money d = due();
  receivemoneyEdit->setText(QStringLiteral("0"));
  if (sale.ismember) {
    SetBox(kafuEdit, kafuEdit->isEnabled() ? proposedStored() : Money());
    if (kafuEdit->isEnabled()) {
      kafuEdit->setFocus();
    } else if (yinlianEdit->isEnabled()) {
      SetBox(yinlianEdit, d);
      yinlianEdit->setFocus();
    }
  } else if (yinlianEdit->isEnabled()) {
    SetBox(yinlianEdit, d);
    yinlianEdit->setFocus();
  }
  // Only its status line matters here; the settle checks again.
  (void)CheckPayment();
}

void PaymentPanel::yinlianEditEnter() {
  if (parts_.settle->charge().paid() || modeDialogOpen_) return;
  const Money cash = ParseMoneyValue(receivemoneyEdit->text().toStdString());
  SetBox(yinlianEdit, due() - cash - stored());
  modeDialogOpen_ = true;
  const auto dialog = parts_.opts.settle.payModeDialog;
  const PayModeAnswer a = dialog(&parts_.window, parts_.settings.services);
  modeDialogOpen_ = false;
  if (!a.confirmed) {
    Label14->clear();
    SetBox(yinlianEdit, Money());
  } else if (!a.mode.empty()) {
    Label14->setText(QString::fromStdString(a.mode));
  }
}

void PaymentPanel::kafuEditExit() {
  const Money balance = parts_.sale.kayuE;
  if (stored() > balance) {
    SetBox(kafuEdit, balance);
    parts_.window.setStatus1(QString::fromUtf8(kStoredAboveBalance));
  }
  // Above the amount due, or off the card on a refund: the proposal again.
  if (const auto why = StoredPartRefusal(stored(), due(), Money())) {
    SetBox(kafuEdit, proposedStored());
    parts_.window.setStatus1(QString::fromUtf8(*why));
  }
}

void PaymentPanel::changeMoneyEditChange(const QString& text) {
  if (!text.isEmpty() && ParseMoneyValue(text.toStdString()) < Money()) {
    receivemoneyEdit->clear();
    changeMoneyEdit->clear();
  }
}

bool PaymentPanel::eventFilter(QObject* o, QEvent* e) {
  if (o == yinlianEdit && e->type() == QEvent::FocusIn) {
    // Coming back from the mode dialog (or another window) is no new entry.
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      // The guard has shown what it caught.
      (void)ui::Guarded([this] { yinlianEditEnter(); });
  } else if (o == kafuEdit && e->type() == QEvent::FocusOut) {
    // The guard has shown what it caught.
    (void)ui::Guarded([this] { kafuEditExit(); });
  }
  return QObject::eventFilter(o, e);
}

bool PaymentPanel::ControlKeyPress(QObject* target, QKeyEvent* e) {
  const int key = e->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (target == receivemoneyEdit && enter) {
    receivemoneyEditKeyPress();
    return true;
  }
  if (target == yinlianEdit) {
    if (key == Qt::Key_Left) {
      if (kafuEdit->isEnabled()) kafuEdit->setFocus();
      return true;
    }
    if (enter) {
      focusSettle();
      parts_.window.setStatus1(QStringLiteral("当前付款方式为:") + Label14->text());
      return true;
    }
  }
  if (target == kafuEdit) {
    if (key == Qt::Key_Right) {
      // The other means takes no refund: on a return it stays as it is.
      const Money rest = due() - stored();
      if (!parts_.settle->charge().paid() && !rest.isNegative()) SetBox(yinlianEdit, rest);
      focusSettle();
      return true;
    }
    if (enter) {
      if (stored().isZero()) {
        if (yinlianEdit->isEnabled()) yinlianEdit->setFocus();
      } else if (CheckPayment()) {
        focusSettle();
      } else {
        receivemoneyEdit->setFocus();
      }
      return true;
    }
  }
  return false;
}

}  // namespace shop::till
