// Settling the sale at the till: the payment check, the scan payment, the
// order saved whole, its upload, the steps after the save, and the clearing.
// Also the resend of unsent orders at start, and the cash drawer.
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <random>

#include "cashier/receipt/cash_drawer.h"
#include "cashier/receipt/till_receipts.h"
#include "cashier/sale/pricing.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/order_upload.h"
#include "cashier/settle/settle_steps.h"
#include "cashier/shared/net_wait_dialog.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/key_help_dialog.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/qt_text.h"
#include "common/ui/busy_save.h"
#include "common/ui/prompter.h"
#include "platform/customer_display.h"
#include "platform/memory_trim.h"

namespace shop::till {

bool TmainForm::busy() const { return busy_->busy(); }

void TmainForm::RunWhenIdle(std::function<void()> change) { busy_->RunWhenIdle(std::move(change)); }

void TmainForm::printBtnClick() { Settle(true); }

// "结算不打印": the print is left out of this one settle; the terminal's own
// setting is never touched, so it is as it was however the settle ends.
void TmainForm::jiesuanBtnClick() { Settle(false); }

bool TmainForm::CheckCashBeforeSettle() {
  PaymentPanel& pay = *parts_->paymentPanel;
  // Stored value, a bank card or count-card uses that cover the sale need
  // no cash typed: one press settles.
  pay.zeroCashWhenCovered();
  const bool noLines = sale_.lines.empty();
  const bool noCash = pay.cashEmpty();
  if (pay.CheckPayment() && shell_.EntryStage == 3) return true;
  // The settle key did nothing: the status line says why.
  if (pay.storedRefused()) {
    // The check has said what the card may not pay.
  } else if (noLines) {
    status1->setText(QStringLiteral("没有商品，无法结算"));
  } else if (noCash) {
    status1->setText(QStringLiteral("请输入现金收款金额后再结算"));
  } else {
    status1->setText(QStringLiteral("收款金额不够，未结算"));
  }
  parts_->input->After(TillEvent::SettleRefused);
  return false;
}

void TmainForm::FailScanPay(const QString& mode) {
  PaymentPanel& pay = *parts_->paymentPanel;
  status1->setText(mode + QString::fromUtf8(kScanFailSuffix));
  pay.setOther(Money());
  pay.focusCash();
}

namespace {

// "微信支付" -> "微信", for the wait's texts.
QString PayName(const std::string& mode) {
  return mode == kModeAlipay ? QStringLiteral("支付宝") : QStringLiteral("微信");
}

}  // namespace

// A charge of this sale whose outcome is open is settled before anything new
// is charged: its trade is asked once, then the cashier.
bool TmainForm::ResolvePendingCharge() {
  ScanCharge& c = shell_.charge;
  bool paid = false;
  if (!c.tradeNo.empty()) {
    NetWaitOptions w;
    w.text = QStringLiteral("正在查询%1支付结果").arg(PayName(c.mode));
    const std::string url = Setting(BuildSetting::ApiBase) + QueryPath(c.mode);
    const WaitResult<std::string> r = WaitForWork(
        this, w, [url, body = PollBody(c.tradeNo), http = opts_.http] { return HttpPost(url, body, http); });
    // No answer in time (or given up): the cashier decides below.
    paid = r.done() && DecidePollReply(*r.value) == PollVerdict::Paid;
  }
  if (!paid) paid = ui::AskYesNo(QString::fromUtf8(kScanAskPaid));
  if (!paid) {
    c = ScanCharge{};
    return false;
  }
  c.state = ScanCharge::State::Paid;
  parts_->paymentPanel->showCharge(c);
  status1->setText(ToQString(c.mode) + QString::fromUtf8(kScanPaidSuffix));
  return true;
}

// The reply to a charge whose wait was given up: it tells what became of
// the charge, as long as it is still the one of this sale.
void TmainForm::LateScanReply(std::uint64_t attempt, const std::string& mode, const PostOutcome& out) {
  ScanCharge& c = shell_.charge;
  const ScanReply reply = DecideScanReply(out.sent, out.reply);
  if (c.attempt != attempt || c.state != ScanCharge::State::Pending) {
    // The sale went on without it (settled another way, or cleared): a
    // payment reported now must be set right by hand, so the log keeps it.
    if (reply.verdict == ScanReply::Verdict::Paid) {
      qCWarning(lcTill) << "scan charge reported paid after its sale went on; trade:"
                        << reply.tradeNo.c_str();
      status1->setText(ToQString(mode) + QStringLiteral("结果迟到：顾客已付款，请核对是否重复收款"));
    }
    return;
  }
  const QString m = ToQString(mode);
  switch (reply.verdict) {
    case ScanReply::Verdict::Paid:
      qCInfo(lcTill) << "scan charge answered late: paid";
      c.state = ScanCharge::State::Paid;
      c.tradeNo = reply.tradeNo;
      parts_->paymentPanel->showCharge(c);
      status1->setText(m + QString::fromUtf8(kScanPaidSuffix) + QStringLiteral("，请再次结算"));
      return;
    case ScanReply::Verdict::MustConfirm:
      // The next settle asks the server about this trade first.
      qCInfo(lcTill) << "scan charge answered late: the customer confirms on the phone";
      c.tradeNo = reply.tradeNo;
      return;
    case ScanReply::Verdict::Failed:
      qCInfo(lcTill) << "scan charge answered late: refused";
      c = ScanCharge{};
      status1->setText(m + QString::fromUtf8(kScanFailSuffix));
      return;
    case ScanReply::Verdict::Unknown:
      return;  // still in doubt: the next settle asks the cashier
  }
}

// The charge sent while the till waits; a reply that comes after the wait
// was given up goes to LateScanReply.
ScanReply TmainForm::SendScanCharge(const ScanRequest& r, std::uint64_t attempt) {
  const std::string mode = r.mode;
  NetWaitOptions w;
  w.text = QStringLiteral("正在向%1发送收款请求，请稍候").arg(PayName(mode));
  const std::string url = Setting(BuildSetting::ApiBase) + ScanPath(mode);
  QPointer<TmainForm> self(this);
  const WaitResult<PostOutcome> sent = WaitForWork(
      this, w, [url, body = ScanBody(r), http = opts_.http] { return HttpPostOutcome(url, body, http); },
      std::function<void(TaskResult<PostOutcome>)>([self, attempt, mode](TaskResult<PostOutcome> late) {
        if (!self || !late.ok()) return;
        const PostOutcome out = *late.value;
        self->busy_->RunWhenIdle([self, attempt, mode, out] {
          if (self) self->LateScanReply(attempt, mode, out);
        });
      }));
  // Given up or no end in time: sent, as far as anyone knows.
  return sent.done() ? DecideScanReply(sent.value->sent, sent.value->reply)
                     : ScanReply{ScanReply::Verdict::Unknown, {}};
}

bool TmainForm::ChargeScan(const std::string& mode) {
  const QString m = ToQString(mode);
  PaymentPanel& pay = *parts_->paymentPanel;
  const Money amount = pay.other();
  const auto code = ui::InputText(m, ToQString(ScanPrompt(mode)));
  const QString authCode = code ? code->trimmed() : QString();
  if (authCode.isEmpty()) {
    FailScanPay(m);
    return false;
  }
  if (!IsPaymentCode(authCode.toStdString())) {
    ui::ShowInfoBox(QString::fromUtf8(kScanCodeWrong));
    FailScanPay(m);
    return false;
  }
  ScanRequest r;
  r.mode = mode;
  r.shopName = settings_.shopname.toStdString();
  r.amount = amount;
  r.authCode = authCode.toStdString();
  r.shopId = dm_.state().ShopID.toStdString();
  r.user = dm_.state().CurrentUser.toStdString();
  r.cardId = sale_.ismember ? sale_.card_id : std::string();

  ScanCharge& c = shell_.charge;
  const std::uint64_t attempt = ++shell_.chargeAttempts;
  auto charge = [&](ScanCharge::State state, const std::string& tradeNo) {
    c = ScanCharge{};
    c.state = state;
    c.mode = mode;
    c.amount = amount;
    c.tradeNo = tradeNo;
    c.attempt = attempt;
  };
  // From here the customer may be charged: until an answer says otherwise,
  // the charge is in doubt and no new one is made for this sale.
  charge(ScanCharge::State::Pending, std::string());
  const ScanReply reply = SendScanCharge(r, attempt);
  switch (reply.verdict) {
    case ScanReply::Verdict::Paid:
      charge(ScanCharge::State::Paid, reply.tradeNo);
      pay.showCharge(c);
      status1->setText(m + QString::fromUtf8(kScanPaidSuffix));
      return true;
    case ScanReply::Verdict::Failed:
      c = ScanCharge{};
      FailScanPay(m);
      return false;
    case ScanReply::Verdict::Unknown:
      // The request went out: the customer may have paid. The amount stays,
      // and the next settle asks before it charges again.
      ui::ShowErrorBox(QString::fromUtf8(kScanUnknown));
      pay.focusCash();
      return false;
    case ScanReply::Verdict::MustConfirm: {
      charge(ScanCharge::State::Pending, reply.tradeNo);
      PayWaitOptions wait;
      wait.PayMode = mode;
      wait.TradeNo = reply.tradeNo;
      wait.pollIntervalMs = opts_.scanPollIntervalMs;
      wait.http = opts_.http;
      const bool paid = opts_.payWait ? opts_.payWait(this, wait) : RunPayWait(this, wait);
      if (!paid) {
        // Given up: the trade stays on record and is asked first next time.
        FailScanPay(m);
        return false;
      }
      c.state = ScanCharge::State::Paid;
      pay.showCharge(c);
      status1->setText(m + QString::fromUtf8(kScanPaidSuffix));
      return true;
    }
  }
  return false;
}

bool TmainForm::PayByWeChatScan() { return ChargeScan(kModeWeChatPay); }
bool TmainForm::PayByAlipayScan() { return ChargeScan(kModeAlipay); }

bool TmainForm::ScanPay() {
  ScanCharge& c = shell_.charge;
  if (c.paid()) return true;  // charged already: this settle only saves
  if (c.state == ScanCharge::State::Pending) {
    const QString m = ToQString(c.mode);
    // Not paid after all: this settle ends as a failed charge. A new code is
    // asked only when the cashier settles with a scan mode again, never at
    // once, when the next thing typed is the cash.
    if (!ResolvePendingCharge()) {
      FailScanPay(m);
      return false;
    }
    // Paid after all: the payment check sees the amount again.
    return CheckCashBeforeSettle();
  }
  PaymentPanel& pay = *parts_->paymentPanel;
  if (pay.other() <= Money()) return true;
  const std::string mode = pay.mode().toStdString();
  if (mode == kModeWeChatPay) return PayByWeChatScan();
  if (mode == kModeAlipay) return PayByAlipayScan();
  return true;
}

void TmainForm::Settle(bool printing) {
  // One settle at a time: a second one (button, PageDown, a dialog) while a
  // settle, a scan wait or a modal dialog runs does nothing.
  if (busy_->busy()) {
    status1->setText(QStringLiteral("正在结算，请稍候"));
    return;
  }
  TillBusy::Scope scope(*busy_);
  if (!CheckCashBeforeSettle()) return;
  if (!AskPayModeWhenMissing()) return;
  if (!ScanPay()) return;

  parts_->paymentPanel->setSettleEnabled(false);
  const QDateTime now = CurrentClock().nowLocal();
  if (sale_.ismember && !SettlePoints(now)) return;
  BuiltOrder order;
  SavedOrder saved;
  if (!SaveSettledOrder(SettleOrderInput(now), now, order, saved)) return;
  // Saved: nothing below may stop the settle or save the sale again.
  FinishSettle(order, saved, printing, now);
}

// The points of the sale, a return's at what its receipt gave the card.
bool TmainForm::SettlePoints(const QDateTime& now) {
  try {
    ComputeSettlePoints(dm_.conn(), sale_, settings_.sale, now.date());
    return true;
  } catch (const db::DbError& e) {
    parts_->paymentPanel->setSettleEnabled(true);
    ui::ShowErrorBox(ToQString(OrderSaveErrorText(e)));
  }
  return false;
}

// An other-means amount without its mode would count as nothing: ask first.
bool TmainForm::AskPayModeWhenMissing() {
  PaymentPanel& pay = *parts_->paymentPanel;
  if (pay.other() == Money() || !ModeColumn(pay.mode().toStdString()).empty()) return true;
  const auto dialog = opts_.payModeDialog ? opts_.payModeDialog : RunPayModeDialog;
  const PayModeAnswer a = dialog(this, settings_.services);
  if (!a.confirmed || a.mode.empty()) {
    pay.setMode(QString());
    pay.setOther(Money());
    // Only for the status it shows: this sale is not settled either way.
    (void)CheckCashBeforeSettle();
    status1->setText(QStringLiteral("未选择付款方式，未结算"));
    return false;
  }
  pay.setMode(ToQString(a.mode));
  return CheckCashBeforeSettle();
}

OrderInput TmainForm::SettleOrderInput(const QDateTime& now) const {
  const PaymentPanel& pay = *parts_->paymentPanel;
  OrderInput in;
  in.lines = sale_.lines;
  in.due = pay.due();
  in.other = pay.other();
  in.mode = pay.mode().toStdString();
  in.stored = pay.stored();
  if (sale_.ismember) {
    OrderMember m;
    m.card_id = sale_.card_id;
    if (sale_.memberRowid > 0) m.rowid = sale_.memberRowid;
    m.points = sale_.jf_addup;
    m.rateText = sale_.zhekou;
    if (sale_.cika && sale_.countUse) m.countUses = sale_.countUse->uses;
    in.member = m;
  }
  in.salesId = shell_.sales_id;
  in.user = dm_.state().CurrentUser.toStdString();
  in.time = now;
  return in;
}

// The order built and saved whole; a refusal or a failed save is told and
// the sale stays as it is.
bool TmainForm::SaveSettledOrder(const OrderInput& in, const QDateTime& now, BuiltOrder& order,
                                 SavedOrder& saved) {
  PaymentPanel& pay = *parts_->paymentPanel;
  try {
    order = BuildOrder(in);
    // The busy guard holds a second settle while the save waits its turn.
    saved = SaveOrder(dm_.conn(), order, now,
                      ui::WindowBusyRetry([this](const QString& t) { status1->setText(t); }));
    return true;
  } catch (const OrderError& e) {
    pay.setSettleEnabled(true);
    status1->clear();
    // Our own refusal keeps its words; anything else is mapped.
    QString text = QString::fromStdString(db::ErrorMessage(e));
    if (e.balanceNow) {
      // The card's balance changed since it was read: the till shows it now,
      // beside the refusal, and proposes what it allows.
      sale_.kayuE = *e.balanceNow;
      parts_->memberPanel->showBalance();
      pay.resetStoredToProposal();
      text += QStringLiteral("（卡内余额：%1）").arg(ToQString(e.balanceNow->text2()));
    }
    ui::ShowErrorBox(text);
  } catch (const db::DbError& e) {
    pay.setSettleEnabled(true);
    status1->clear();
    ui::ShowErrorBox(ToQString(OrderSaveErrorText(e)));
  }
  return false;
}

// After the commit: the upload, the receipt and notice steps, the drawer,
// and the till cleared for the next customer.
void TmainForm::FinishSettle(const BuiltOrder& order, const SavedOrder& saved, bool printing,
                             const QDateTime& now) {
  PaymentPanel& pay = *parts_->paymentPanel;
  shell_.charge = ScanCharge{};
  shell_.OrderNo = ToQString(saved.orderNo);
  parts_->salePanel->showOrderNo(shell_.OrderNo);
  pay.setSettleEnabled(true);

  const bool online = dm_.state().IsOnline;
  if (online)
    uploader_->Upload(
        {saved.rowid, saved.orderNo, LiveUploadBody(order, saved, dm_.state().ShopID.toStdString())});

  const Sale settled = sale_;
  const SettleContext ctx = StepsContext(settled, order, saved, online, printing && !terminal_.dayin, now);
  // What a step had to say (no printer, a receipt not written) stays on
  // show beside the done message.
  status1->clear();
  RunSettleSteps(ctx);
  QString note = status1->text();
  // No receipt printer, no drawer to kick: the receipt's step has said so.
  if (ctx.print && receipts().hasPrinter()) {
    status1->clear();
    OpenCashDrawer(SettleDrawerReason(shell_.OrderNo));
    if (note.isEmpty()) note = status1->text();
  }

  ClearSale();
  status1->setText(note.isEmpty() ? QStringLiteral("处理完毕，等待下一位顾客")
                                  : QStringLiteral("处理完毕，等待下一位顾客；") + note);
  parts_->input->After(TillEvent::Settled);

  const int draw =
      opts_.settleRandom ? opts_.settleRandom() : static_cast<int>(QRandomGenerator::global()->bounded(4));
  if (draw == 2) RefreshLatestBackup();
  platform::TrimWorkingSet();
}

// What the steps read of the till: its values, not the window.
SettleContext TmainForm::StepsContext(const Sale& settled, const BuiltOrder& order, const SavedOrder& saved,
                                      bool online, bool print, const QDateTime& now) {
  QPointer<TmainForm> self(this);
  return SettleContext{.dm = dm_,
                       .settings = settings_,
                       .terminal = terminal_,
                       .templateText = templateText_,
                       .extraText = fujiastr_,
                       .receipts = receipts(),
                       .smsReady = smsReady_,
                       .smsLoggedIn = smsLoggedIn_,
                       .smsLine = smsLine_,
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

void TmainForm::RunSettleSteps(const SettleContext& ctx) {
  if (!opts_.settleSteps) return;
  SettleSteps& s = *opts_.settleSteps;
  // Each step on its own: a failure is told and the next one still runs.
  const auto step = [&](const char* what, void (SettleSteps::*fn)(const SettleContext&)) {
    try {
      (s.*fn)(ctx);
    } catch (const std::exception& e) {
      qCWarning(lcTill) << what << "failed:" << e.what();
      // The status line shows our own words, never the engine's.
      status1->setText(QString::fromUtf8(what) + QStringLiteral("失败：") +
                       QString::fromStdString(db::ErrorMessage(e)));
    } catch (...) {
      qCWarning(lcTill) << what << "failed";
      status1->setText(QString::fromUtf8(what) + QStringLiteral("失败"));
    }
  };
  step("小票", &SettleSteps::WriteReceipt);
  step("小票图片", &SettleSteps::MakeReceiptPictures);
  if (ctx.print) step("打印", &SettleSteps::PrintReceipt);
  step("会员通知", &SettleSteps::MemberNotice);
  step("微信订单通知", &SettleSteps::WeChatOrderNotice);
  step("短信通知", &SettleSteps::SmsNotices);
}

void TmainForm::ClearSale() {
  // The cashier still sees the change of the sale just settled.
  const QString change = parts_->paymentPanel->changeText();
  till::ClearSale(sale_);
  shell_.EntryStage = 1;
  shell_.sales_id = -1;
  shell_.sales_name.clear();
  shell_.charge = ScanCharge{};
  parts_->salePanel->clearSalesPerson();
  parts_->memberPanel->saleCleared();
  parts_->salePanel->ShowSale("0");
  parts_->paymentPanel->clearPayment();
  parts_->paymentPanel->showCharge(shell_.charge);
  parts_->paymentPanel->setChangeText(change);
  if (terminal_.guxian) display_->ClearAfterSale();
}

void TmainForm::Timer3Timer() {
  Timer3.stop();
  if (!QFile::exists(dm_.state().AppPath + QStringLiteral("output.txt"))) {
    ThelpForm form(terminal_, parts_->salePanel->salesBoxEnabled(), this);
    form.setWindowTitle(QStringLiteral("帮助"));
    form.exec();
    if (!form.scanned().isEmpty()) parts_->salePanel->scanCode(form.scanned());
  }
  ResendOrders();
}

// Once per start: now when online, else when the start-up check answers.
void TmainForm::ResendOrders() {
  if (!dm_.state().IsOnline) return;
  // An order still not sent stays marked and goes at a later start.
  (void)uploader_->ResendOnce(dm_.conn(), dm_.state().ShopID.toStdString());
}

TillReceipts& TmainForm::receipts() {
  const TillState& st = dm_.state();
  receipts_->setPrinting({st.PrinterName, st.LogoFile, st.QrCodeFile,
                          printerFromDefault_ && !receipts_->line().knownPrinters()});
  return *receipts_;
}

void TmainForm::printPreBtnClick() { receipts().printPrevious(terminal_.dayin); }

}  // namespace shop::till
