/*
 * Carries out the steps that follow a saved sale, each reading the SettleContext the host builds.
 * Every step goes through of(), which keeps one Settled record keyed by the saved order's rowid,
 * so what one step produces is what later steps for the same order see: whether output.txt was
 * written, the chosen QR plan, and the notice input. PrintReceipt only prints once WriteReceipt
 * has set written for this order, and it prints the QR plan that MakeReceiptPictures chose. The
 * three notice steps share one SaleNoticeInput, built on first use.
 */
#include "cashier/settle/till_settle_steps.h"

#include "cashier/notices/notice_runner.h"
#include "cashier/receipt/settled_sale.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/tdm.h"
#include "cashier/shared/terminal_settings.h"
#include "common/core/text/qt_text.h"
#include "common/core/text/sms_log.h"

namespace shop::till {
namespace {

// Gathers the header values the receipt and the notices share from the till state and terminal
// settings, with the saved order number as text.
SettledSaleContext SettledOf(const SettleContext& ctx) {
  const TillState& st = ctx.dm.state();
  const TerminalSettings& t = ctx.terminal;
  SettledSaleContext c;
  c.orderNo = ToQString(ctx.saved.orderNo);
  c.now = ctx.now;
  c.user = st.CurrentUser;
  c.salesName = ctx.salesName;
  c.printTitle = st.PrintTitle;
  c.welcomeText = st.WelcomeText;
  c.extraText = ctx.extraText;
  c.bigtitle = t.bigtitle;
  c.bianju = t.bianju;
  return c;
}

}  // namespace

TillSettleSteps::Settled& TillSettleSteps::of(const SettleContext& ctx) {
  // A new rowid starts a fresh record, so nothing of the previous sale carries over, while calls
  // for the same rowid share it; e.g. rowid 41 then 42 resets written to false and drops the
  // notice.
  if (current_.orderRowid != ctx.saved.rowid) current_ = Settled{ctx.saved.rowid, false, {}, std::nullopt};
  return current_;
}

void TillSettleSteps::WriteReceipt(const SettleContext& ctx) {
  Settled& s = of(ctx);
  ReceiptInput in = ReceiptInputOfSale(ctx.sale, SettledOf(ctx));
  if (!ctx.changeText.isEmpty()) in.changeText = ctx.changeText;
  s.written = ctx.receipts.writeReceipt(ctx.templateText, in);
}

void TillSettleSteps::MakeReceiptPictures(const SettleContext& ctx) {
  Settled& s = of(ctx);
  // The picture is only printed: a sale that is not printed asks for none.
  if (!ctx.print) return;
  ReceiptQrInput in;
  in.online = ctx.online;
  in.printWxCardQr = ctx.terminal.isprtwxqr;
  in.offerWxCard = ctx.sale.ismember && ctx.sale.OfferWxCardQr;
  in.member = ctx.sale.ismember;
  in.wxMemberOn = ctx.settings.services.wxMember;
  s.qr = ChooseReceiptQr(in);
}

void TillSettleSteps::PrintReceipt(const SettleContext& ctx) {
  const Settled& s = of(ctx);
  // output.txt that could not be written holds the previous sale: the
  // cashier was told, and "打印上一单" prints once the file is sound.
  if (!s.written) return;
  ctx.receipts.printReceipt(s.qr, ctx.dm.state().ShopID,
                            ctx.sale.ismember ? ToQString(ctx.sale.card_id) : QString());
}

const SaleNoticeInput& TillSettleSteps::notice(const SettleContext& ctx) {
  Settled& s = of(ctx);
  // The input is built only once per order, so all three notice steps read the same figures.
  if (s.notice) return *s.notice;
  SaleNoticeInput in = NoticeInputOfSale(ctx.sale, SettledOf(ctx));
  const TerminalSettings& t = ctx.terminal;
  in.online = ctx.online;
  in.shopId = ctx.dm.state().ShopID;
  in.shopName = ctx.settings.shopname;
  in.wxMemberOn = ctx.settings.services.wxMember;
  in.wxOrderOn = ctx.settings.services.wxOrder;
  in.smsReady = ctx.smsReady;
  in.smsLoggedIn = ctx.smsLoggedIn;
  in.dx = t.dx;
  in.morethan = t.morethan;
  in.mobile = t.mobile;
  in.payRemind = t.payRemind;
  // The stored-value part as saved, not the box as it may read now.
  if (ctx.order.member) in.stored = ctx.order.member->stored;
  // Read once, right after the commit; the sends take copies.
  ReadNoticeFigures(ctx.dm.conn(), ctx.now.date(), &in);
  s.notice = std::move(in);
  return *s.notice;
}

void TillSettleSteps::MemberNotice(const SettleContext& ctx) {
  StartMemberOrderNotice(ctx.receiver, notice(ctx), ctx.status);
}

void TillSettleSteps::WeChatOrderNotice(const SettleContext& ctx) {
  StartWxOrderNotice(ctx.receiver, notice(ctx), ctx.status);
}

void TillSettleSteps::SmsNotices(const SettleContext& ctx) {
  // The SMS log file sits under the program's application path.
  const SaleNoticeTargets targets{ctx.smsLine, ctx.dm.state().AppPath + QLatin1String(kSmsLogFileName)};
  StartSaleSms(ctx.receiver, notice(ctx), targets, ctx.status);
}

}  // namespace shop::till
