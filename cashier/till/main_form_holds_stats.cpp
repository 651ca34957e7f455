// The day statistics and goods query windows over the till.
#include "cashier/dialogs/birthremind_form.h"
#include "cashier/dialogs/goodsquery_form.h"
#include "cashier/dialogs/tongji_form.h"
#include "cashier/sale/pricing_data.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_parts.h"
#include "cashier/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/main_form_holds_modal.h"
#include "cashier/till/till_busy.h"

namespace shop::till {

// Fills one context from the data module's state, the shop settings and this till's SMS, mobile
// and print settings, then shows the day statistics window modally over the till; whatever the
// dialog returns is ignored.
void TmainForm::OpenDayStatistics() {
  // The scope lives until the method returns, so it covers the whole time the dialog is open.
  TillBusy::Scope scope(*busy_);
  const TillState& st = dm_.state();
  DayStatsContext ctx;
  ctx.conn = &dm_.conn();
  ctx.appPath = st.AppPath;
  ctx.user = st.CurrentUser;
  ctx.shopName = settings_.shopname;
  ctx.shopId = st.ShopID.toStdString();
  ctx.online = st.IsOnline;
  ctx.smsReady = smsReady_;
  ctx.smsLoggedIn = smsLoggedIn_;
  ctx.smsNotices = terminal_.dx;
  ctx.mobile = terminal_.mobile;
  ctx.noPrinting = terminal_.dayin;
  ctx.printerName = st.PrinterName;
  ctx.printer = printer_.get();
  ctx.smsLine = smsLine_;
  TtongjiForm form(std::move(ctx), this);
  (void)RunTillDialog(opts_, form);
}

// Builds the day brief context the same way as the statistics window; the dialog writes to the
// till's first status line through the setStatus callback.
void TmainForm::BirthdayReminderKey() {
  TillBusy::Scope scope(*busy_);
  const TillState& st = dm_.state();
  DayBriefContext ctx;
  ctx.conn = &dm_.conn();
  ctx.appPath = st.AppPath;
  ctx.shopName = settings_.shopname;
  ctx.shopId = st.ShopID.toStdString();
  ctx.online = st.IsOnline;
  ctx.smsReady = smsReady_;
  ctx.smsLine = smsLine_;
  ctx.setStatus = [this](const QString& text) { setStatus1(text); };
  TbirthRemindForm form(std::move(ctx), this);
  (void)RunTillDialog(opts_, form);
}

void TmainForm::GoodsQueryKey() {
  // Declared outside the inner block so that the busy scope and the form are both gone before the
  // chosen goods reach the sale panel.
  std::optional<int64_t> chosen;
  {
    TillBusy::Scope scope(*busy_);
    TgoodsqueryForm form(dm_.conn(), this);
    // A dialog closed without OK leaves the sale as it was.
    if (RunTillDialog(opts_, form) != QDialog::Accepted) return;
    chosen = form.chosen();
  }
  // An accepted dialog with no row chosen adds nothing.
  if (!chosen) return;
  // The row's goods as the till adds any: stock warning and price dialog included.
  if (const std::optional<GoodsRow> g = engine_->data().GoodsById(*chosen, false)) parts_->salePanel->AddGoods(*g);
}

}  // namespace shop::till
