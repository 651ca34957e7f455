/*
 * Opens the till's look-up and counting dialogs over the sale window. Each holds a TillBusy::Scope
 * only while its dialog runs. The inputs come from TillParts: the connection, the shop settings,
 * TillState and the terminal's settings, copied into each dialog's input when it opens.
 * DayStatistics opens the statistics only after ViewPasswordPassed, which asks for a password only
 * when needpsw is set.
 */
#include "cashier/till/till_windows.h"

#include "cashier/brief/day_brief_dialog.h"
#include "cashier/brief/goods_query_dialog.h"
#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/day_figures/day_figures_dialog.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_parts.h"
#include "common/core/db/stored_password.h"
#include "common/core/text/sms_log.h"
#include "common/ui/prompter.h"

namespace shop::till {

namespace {
const QString kViewPasswordPrompt = QStringLiteral("密码：  ");
}  // namespace

bool TillWindows::ViewPasswordPassed(const QString& caption) {
  const ShopSettings& settings = parts_.settings;
  if (!settings.needpsw) return true;
  // The prompt's text is masked. A cancelled prompt gives no value and refuses without a message;
  // only a wrong password gets the error box.
  const std::optional<QString> typed = ui::InputText(caption, kViewPasswordPrompt, QString(), true);
  if (!typed) return false;
  // The typed text is checked on the till's connection against the setting row settingRowid and
  // its stored viewpsw.
  if (!db::CheckAndUpgradePassword(parts_.dm.conn(), "setting", "viewpsw", settings.settingRowid,
                                   settings.viewpsw, typed->toStdString())) {
    ShowInfoBox(QStringLiteral("密码错误！"));
    return false;
  }
  return true;
}

void TillWindows::DayStatistics(const QString& passwordCaption) {
  if (ViewPasswordPassed(passwordCaption)) OpenDayStatistics();
}

void TillWindows::GoodsQueryKey() {
  std::optional<int64_t> chosen;
  {
    // The scope ends with this block, so the goods are added to the sale after the query window
    // has closed and the busy guard is released.
    TillBusy::Scope scope(busy_);
    TgoodsqueryForm form(parts_.dm.conn(), &parts_.window);
    // A cancelled query adds nothing.
    if (RunTillDialog(parts_.opts, form) != QDialog::Accepted) return;
    chosen = form.chosenGoodsId();
  }
  // An accepted query can still come back with no goods chosen.
  if (!chosen) return;
  // Read again as the till sells it: the row may have been hidden meanwhile.
  const std::optional<GoodsRow> goods = parts_.engine.data().GoodsById(*chosen, false);
  if (!goods) return;
  parts_.salePanel->AddGoods(*goods);
}

void TillWindows::BirthdayReminderKey() {
  TillBusy::Scope scope(busy_);
  TmainForm& w = parts_.window;
  const TillState& st = parts_.dm.state();
  TbirthRemindForm::Input in;
  in.appPath = st.AppPath;
  in.shopName = parts_.settings.shopname;
  in.shopId = st.ShopID;
  in.online = st.IsOnline;
  in.smsReady = w.SmsGatewayReady();
  in.smsLoggedIn = w.SmsGatewayLoggedIn();
  in.sms = w.smsLine();
  in.smsLogPath = st.AppPath + QLatin1String(kSmsLogFileName);
  // The callback keeps a reference to the main form, which is valid for as long as the dialog runs
  // here.
  in.setStatus = [&w](const QString& text) { w.setStatus1(text); };
  TbirthRemindForm form(parts_.dm.conn(), std::move(in), &w);
  RunTillDialog(parts_.opts, form);
}

void TillWindows::OpenDayStatistics() {
  TillBusy::Scope scope(busy_);
  TmainForm& w = parts_.window;
  const TillState& st = parts_.dm.state();
  const TerminalSettings& terminal = parts_.terminal;
  TillReceipts& receipts = w.receipts();
  DayStatsContext ctx;
  ctx.conn = &parts_.dm.conn();
  ctx.appPath = st.AppPath;
  ctx.user = st.CurrentUser;
  ctx.shopName = parts_.settings.shopname;
  ctx.shopId = st.ShopID.toStdString();
  ctx.online = st.IsOnline;
  ctx.smsReady = w.SmsGatewayReady();
  ctx.smsLoggedIn = w.SmsGatewayLoggedIn();
  ctx.smsNotices = terminal.dx;
  ctx.mobile = terminal.mobile;
  ctx.noPrinting = terminal.dayin;
  ctx.printerName = st.PrinterName;
  // The address of the receipts' own print line is passed, so the statistics print on the same
  // line the till's receipts use.
  ctx.printerOrDefault = receipts.printing().orDefault;
  ctx.printLine = &receipts.line();
  ctx.smsLine = w.smsLine();
  // The context is moved into the form, so ctx must not be read after this point.
  TtongjiForm form(std::move(ctx), &w);
  RunTillDialog(parts_.opts, form);
}

void TillWindows::cashboxBtnClick() {
  TillBusy::Scope scope(busy_);
  TcashmgrForm form(parts_.dm.conn(), &parts_.window);
  RunTillDialog(parts_.opts, form);
}

}  // namespace shop::till
