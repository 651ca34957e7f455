// The goods query (F3) and the day brief with the birthday list (F2).
#include "cashier/brief/day_brief_dialog.h"
#include "cashier/brief/goods_query_dialog.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_parts.h"
#include "common/core/text/sms_log.h"

namespace shop::till {

void TmainForm::GoodsQueryKey() {
  std::optional<int64_t> chosen;
  {
    TillBusy::Scope scope(*busy_);
    TgoodsqueryForm form(dm_.conn(), this);
    if (RunTillDialog(opts_, form) != QDialog::Accepted) return;
    chosen = form.chosenGoodsId();
  }
  if (!chosen) return;
  // Read again as the till sells it: the row may have been hidden meanwhile.
  const std::optional<GoodsRow> goods = engine_->data().GoodsById(*chosen, false);
  if (!goods) return;
  parts_->salePanel->AddGoods(*goods);
}

void TmainForm::BirthdayReminderKey() {
  TillBusy::Scope scope(*busy_);
  const TillState& st = dm_.state();
  TbirthRemindForm::Input in;
  in.appPath = st.AppPath;
  in.shopName = settings_.shopname;
  in.shopId = st.ShopID;
  in.online = st.IsOnline;
  in.smsReady = SmsGatewayReady();
  in.smsLoggedIn = SmsGatewayLoggedIn();
  in.sms = smsLine();
  in.smsLogPath = st.AppPath + QLatin1String(kSmsLogFileName);
  in.setStatus = [this](const QString& text) { setStatus1(text); };
  TbirthRemindForm form(dm_.conn(), std::move(in), this);
  RunTillDialog(opts_, form);
}

}  // namespace shop::till
