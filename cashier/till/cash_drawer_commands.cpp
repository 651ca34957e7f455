// The cash drawer (Insert, and after a printed receipt) and the cash box window.
#include <QLabel>

#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/receipt/cash_drawer.h"
#include "cashier/startup/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/till_busy.h"

namespace shop::till {

void TmainForm::OpenCashDrawer(const QString& reason) {
  QString why;
  if (!PulseCashDrawer(*printer_, terminal_.printer, reason.isEmpty() ? kDrawerKeyReason : reason,
                       dm_.state().CurrentUser, &why))
    status1->setText(QStringLiteral("钱箱未打开：") + why);
}

void TmainForm::cashboxBtnClick() {
  TillBusy::Scope scope(*busy_);
  TcashmgrForm form(dm_.conn(), this);
  RunTillDialog(opts_, form);
}

}  // namespace shop::till
