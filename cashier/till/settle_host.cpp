// The till window's side of the settle (cashier/settle/settle_flow.h): the
// payment boxes, the dialogs and waits over the window, the busy guard and
// the window's part after a sale. Also the receipts of saved sales.
#include <QLabel>
#include <QPointer>

#include "cashier/receipt/cash_drawer.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "cashier/settle/pay_wait_dialog.h"
#include "cashier/shared/net_wait_dialog.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/core/text/qt_text.h"
#include "common/ui/busy_save.h"
#include "common/ui/prompter.h"
#include "platform/customer_display.h"
#include "platform/memory_trim.h"

namespace shop::till {

// Answers the settle flow's calls on the till window. It reads and fills the payment panel's
// boxes, opens dialogs and waits over the window, and puts a whole settle under the busy guard so
// that changes sent through RunWhenIdle queue until it ends. It hands the steps a SettleContext of
// plain values built from the window. After a sale it opens the drawer, refreshes the latest copy
// and resets the window. ClearSale puts EntryStage back to 1, and checkPayment passes only at
// stage 3, so a cleared sale cannot settle until its entry reaches that stage again.
bool TmainForm::busy() const { return busy_->busy(); }

void TmainForm::RunWhenIdle(std::function<void()> change) { busy_->RunWhenIdle(std::move(change)); }

// Both buttons take the same settle path; only the flag passed to Settle differs.
void TmainForm::printBtnClick() { settle_->Settle(true); }

void TmainForm::jiesuanBtnClick() { settle_->Settle(false); }

PayBoxes TmainForm::payBoxes() const {
  const PaymentPanel& pay = *parts_->paymentPanel;
  return {pay.due(), pay.other(), pay.stored(), pay.mode().toStdString()};
}

PayBoxCheck TmainForm::checkPayment() {
  PaymentPanel& pay = *parts_->paymentPanel;
  // Stored value, a bank card or count-card uses that cover the sale need
  // no cash typed: one press settles.
  pay.zeroCashWhenCovered();
  PayBoxCheck c;
  // Read after the zeroing above, so it sees the cash box as that step left it.
  c.cashEmpty = pay.cashEmpty();
  // Both must hold: the panel's own check, and an entry stage of 3.
  c.passed = pay.CheckPayment() && shell_.EntryStage == 3;
  c.storedRefused = pay.storedRefused();
  return c;
}

void TmainForm::setOther(Money amount) { parts_->paymentPanel->setOther(amount); }
void TmainForm::setMode(const std::string& mode) { parts_->paymentPanel->setMode(ToQString(mode)); }
void TmainForm::showCharge(const ScanCharge& charge) { parts_->paymentPanel->showCharge(charge); }
void TmainForm::focusCash() { parts_->paymentPanel->focusCash(); }
void TmainForm::setSettleEnabled(bool enabled) { parts_->paymentPanel->setSettleEnabled(enabled); }

void TmainForm::showCardBalance() {
  parts_->memberPanel->showBalance();
  // The stored box goes back to its proposal once the new balance is on show.
  parts_->paymentPanel->resetStoredToProposal();
}

PayModeAnswer TmainForm::askPayMode() { return opts_.settle.payModeDialog(this, settings_.services); }

std::optional<QString> TmainForm::askCode(const QString& caption, const QString& prompt) {
  return ui::InputCode(caption, prompt);
}

bool TmainForm::askYesNo(const QString& text) { return ui::AskYesNo(text); }

void TmainForm::showBox(Box kind, const QString& text) {
  if (kind == Box::Error) {
    ui::ShowErrorBox(text);
  } else {
    ui::ShowInfoBox(text);
  }
}

std::optional<PostOutcome> TmainForm::waitForReply(const QString& text, std::function<PostOutcome()> work,
                                                   std::function<void(PostOutcome)> late) {
  NetWaitOptions w;
  w.text = text;
  std::function<void(TaskResult<PostOutcome>)> onLate;
  // With no late handler, WaitForWork gets none either. A late result that failed is dropped and
  // never reaches late.
  if (late)
    onLate = [late](TaskResult<PostOutcome> r) {
      if (r.ok()) late(*r.value);
    };
  WaitResult<PostOutcome> r = WaitForWork(this, w, std::move(work), std::move(onLate));
  // The wait ended without the work's result, so there is nothing to return.
  if (!r.done()) return std::nullopt;
  return std::move(*r.value);
}

bool TmainForm::waitForCharge(const PayWaitOptions& wait) { return opts_.settle.payWait(this, wait); }

SettleSeller TmainForm::seller() const { return {shell_.sales_id, shell_.sales_name}; }

void TmainForm::showOrderNo(const QString& orderNo) {
  shell_.OrderNo = orderNo;
  parts_->salePanel->showOrderNo(orderNo);
}

void TmainForm::inputAfter(SettleEvent event) {
  // Settled maps to Settled; every other event maps to SettleRefused.
  parts_->input->After(event == SettleEvent::Settled ? TillEvent::Settled : TillEvent::SettleRefused);
}

void TmainForm::whileBusy(const std::function<void()>& settle) {
  // The scope raises the guard's depth for the whole settle, even if settle throws. Its destructor
  // queues the held changes once the depth falls back to 0.
  TillBusy::Scope scope(*busy_);
  settle();
}

db::BusyRetry TmainForm::saveRetry() {
  // Each text the retry reports replaces the status1 label's text.
  return ui::WindowBusyRetry([this](const QString& t) { status1->setText(t); });
}

// What the steps read of the till: its values, not the window.
SettleContext TmainForm::stepsContext(const Sale& settled, const BuiltOrder& order, const SavedOrder& saved,
                                      bool online, bool print, const QDateTime& now) {
  // The QPointer becomes null if the window is deleted, so a status line sent after that is
  // dropped.
  QPointer<TmainForm> self(this);
  return SettleContext{.dm = dm_,
                       .settings = settings_,
                       .terminal = terminal(),
                       .templateText = templateText(),
                       .extraText = fujiastr(),
                       .receipts = receipts(),
                       .smsReady = SmsGatewayReady(),
                       .smsLoggedIn = SmsGatewayLoggedIn(),
                       .smsLine = smsLine(),
                       .receiver = this,
                       .status =
                           [self](const QString& line) {
                             if (self) self->setStatus1(line);
                           },
                       .sale = settled,
                       .order = order,
                       .saved = saved,
                       .salesName = shell_.sales_name,
                       .changeText = parts_->paymentPanel->changeText(),
                       .online = online,
                       .print = print,
                       .now = now};
}

bool TmainForm::openDrawerAfterSale(const QString& orderNo) {
  // Without a printer the drawer is not opened and the caller gets false.
  if (!receipts().hasPrinter()) return false;
  OpenCashDrawer(SettleDrawerReason(orderNo));
  return true;
}

void TmainForm::saleSettled(bool refreshBackup) {
  if (refreshBackup) RefreshLatestBackup();
  // Called after each settled sale; the backup refresh runs only when the caller asks for it.
  platform::TrimWorkingSet();
}

void TmainForm::ClearSale() {
  // The cashier still sees the change of the sale just settled.
  const QString change = parts_->paymentPanel->changeText();
  till::ClearSale(sale_);
  // Stage 1 makes checkPayment fail until entry reaches stage 3 again; -1 marks a sale with no
  // seller.
  shell_.EntryStage = 1;
  shell_.sales_id = -1;
  shell_.sales_name.clear();
  settle_->SaleCleared();
  parts_->salePanel->clearSalesPerson();
  parts_->memberPanel->saleCleared();
  parts_->salePanel->ShowSale("0");
  parts_->paymentPanel->clearPayment();
  // Called after SaleCleared, so the panel shows the charge as it is once the sale is cleared.
  parts_->paymentPanel->showCharge(settle_->charge());
  // Put back after clearPayment, which would otherwise leave the cashier without the last change.
  parts_->paymentPanel->setChangeText(change);
  if (terminal().guxian) display_->ClearAfterSale();
}

TillReceipts& TmainForm::receipts() {
  const TillState& st = dm_.state();
  // Rebuilt from the current state on every call, so changed printer settings apply to the next
  // receipt. The last flag is true only when the terminal prints from the default and the line
  // knows no printers.
  receipts_->setPrinting({st.PrinterName, st.LogoFile, st.QrCodeFile,
                          terminal_->printerFromDefault() && !receipts_->line().knownPrinters()});
  return *receipts_;
}

void TmainForm::printPreBtnClick() { receipts().printPrevious(terminal().dayin); }

}  // namespace shop::till
