// The cash drawer (Insert, and after a printed receipt).
#include "cashier/receipt/cash_drawer.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"

namespace shop::till {

void TmainForm::OpenCashDrawer(const QString& reason) {
  // On the print line: a printer that does not answer holds nothing here.
  // After a settle, a till without a printer has said so with the receipt.
  receipts().openDrawer(reason.isEmpty() ? kDrawerKeyReason : reason, dm_.state().CurrentUser,
                        reason.isEmpty());
}

}  // namespace shop::till
