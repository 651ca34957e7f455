// The cash drawer (Insert, and after a printed receipt) and the cash box window.
#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/receipt/cash_drawer.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/till_busy.h"

namespace shop::till {

void TmainForm::OpenCashDrawer(const QString& reason) {
  // On the print line: a printer that does not answer holds nothing here.
  // After a settle, a till without a printer has said so with the receipt.
  receipts().openDrawer(reason.isEmpty() ? kDrawerKeyReason : reason, dm_.state().CurrentUser,
                        reason.isEmpty());
}

void TmainForm::cashboxBtnClick() {
  TillBusy::Scope scope(*busy_);
  TcashmgrForm form(dm_.conn(), this);
  RunTillDialog(opts_, form);
}

}  // namespace shop::till
