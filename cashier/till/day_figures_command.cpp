// The day statistics window over the till.
#include "cashier/day_figures/day_figures_dialog.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/till_busy.h"

namespace shop::till {

void TmainForm::OpenDayStatistics() {
  // The busy scope lasts until the dialog has closed.
  TillBusy::Scope scope(*busy_);
  const TillState& st = dm_.state();
  DayStatsContext ctx;
  ctx.conn = &dm_.conn();
  ctx.appPath = st.AppPath;
  ctx.user = st.CurrentUser;
  ctx.shopName = settings_.shopname;
  ctx.shopId = st.ShopID.toStdString();
  ctx.online = st.IsOnline;
  ctx.smsReady = SmsGatewayReady();
  ctx.smsLoggedIn = SmsGatewayLoggedIn();
  ctx.smsNotices = terminal_.dx;
  ctx.mobile = terminal_.mobile;
  ctx.noPrinting = terminal_.dayin;
  ctx.printerName = st.PrinterName;
  // The printer counts as "or default" only when it was taken from the system default and the
  // print line knows no printers.
  ctx.printerOrDefault = printerFromDefault_ && !receipts_->line().knownPrinters();
  ctx.printLine = &receipts_->line();
  ctx.smsLine = smsLine();
  // The context is moved into the form; the form reaches the connection and the print line only
  // through the pointers set above.
  TtongjiForm form(std::move(ctx), this);
  RunTillDialog(opts_, form);
}

}  // namespace shop::till
