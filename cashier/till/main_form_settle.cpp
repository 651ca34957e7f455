// Settling the sale at the till, and the cash drawer.
#include "cashier/till/main_form.h"

#include "cashier/receipt/till_receipts.h"
#include "cashier/tdm.h"

namespace shop::till {

void TmainForm::printBtnClick() {}
void TmainForm::OpenCashDrawer() {}

TillReceipts& TmainForm::receipts() {
  const TillState& st = dm_.state();
  receipts_->setPrinting({st.PrinterName, st.LogoFile, st.QrCodeFile});
  return *receipts_;
}

void TmainForm::printPreBtnClick() { receipts().printPrevious(terminal_.dayin); }

}  // namespace shop::till
