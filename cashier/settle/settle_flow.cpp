// Settling the sale at the till: the payment check, the scan payment, the
// order saved whole, its upload, the steps after the save, and the clearing.
// Also the resend of unsent orders at start.
#include "cashier/settle/settle_flow.h"

#include <QRandomGenerator>

#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/tdm.h"
#include "cashier/shared/terminal_settings.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/settings.h"
#include "common/core/text/qt_text.h"

namespace shop::till {

SettleFlow::SettleFlow(SettleHost& host, TDM& dm, const ShopSettings& settings,
                       const TerminalSettings& terminal, Sale& sale, HttpOptions http,
                       SettleFlowOptions options)
    : host_(host),
      dm_(dm),
      settings_(settings),
      terminal_(terminal),
      sale_(sale),
      http_(std::move(http)),
      opts_(std::move(options)),
      uploader_(std::make_unique<OrderUploader>(dm.dbPath(), http_)) {}

SettleFlow::~SettleFlow() = default;

bool SettleFlow::CheckCashBeforeSettle() {
  const bool noLines = sale_.lines.empty();
  const PayBoxCheck c = host_.checkPayment();
  if (c.passed) return true;
  // The settle key did nothing: the status line says why.
  if (c.storedRefused) {
    // The check has said what the card may not pay.
  } else if (noLines) {
    host_.setStatus1(QStringLiteral("没有商品，无法结算"));
  } else if (c.cashEmpty) {
    host_.setStatus1(QStringLiteral("请输入现金收款金额后再结算"));
  } else {
    host_.setStatus1(QStringLiteral("收款金额不够，未结算"));
  }
  host_.inputAfter(SettleEvent::Refused);
  return false;
}

void SettleFlow::FailScanPay(const QString& mode) {
  host_.setStatus1(mode + QString::fromUtf8(kScanFailSuffix));
  host_.setOther(Money());
  host_.focusCash();
}

namespace {

// "微信支付" -> "微信", for the wait's texts.
QString PayName(const std::string& mode) {
  return mode == kModeAlipay ? QStringLiteral("支付宝") : QStringLiteral("微信");
}

}  // namespace

// A charge of this sale whose outcome is open is settled before anything new
// is charged: its trade is asked once, then the cashier.
bool SettleFlow::ResolvePendingCharge() {
  ScanCharge& c = charge_;
  bool paid = false;
  if (!c.tradeNo.empty()) {
    const QString text = QStringLiteral("正在查询%1支付结果").arg(PayName(c.mode));
    const std::string url = Setting(BuildSetting::ApiBase) + QueryPath(c.mode);
    const std::optional<PostOutcome> r = host_.waitForReply(
        text, [url, body = PollBody(c.tradeNo), http = http_] { return HttpPostOutcome(url, body, http); },
        {});
    // No answer in time (or given up): the cashier decides below.
    paid = r && DecidePollReply(r->reply) == PollVerdict::Paid;
  }
  if (!paid) paid = host_.askYesNo(QString::fromUtf8(kScanAskPaid));
  if (!paid) {
    c = ScanCharge{};
    return false;
  }
  c.state = ScanCharge::State::Paid;
  host_.showCharge(c);
  host_.setStatus1(ToQString(c.mode) + QString::fromUtf8(kScanPaidSuffix));
  return true;
}

// The reply to a charge whose wait was given up: it tells what became of
// the charge, as long as it is still the one of this sale.
void SettleFlow::LateScanReply(std::uint64_t attempt, const std::string& mode, const PostOutcome& out) {
  ScanCharge& c = charge_;
  const ScanReply reply = DecideScanReply(out.sent, out.reply);
  if (c.attempt != attempt || c.state != ScanCharge::State::Pending) {
    // The sale went on without it (settled another way, or cleared): a
    // payment reported now must be set right by hand, so the log keeps it.
    if (reply.verdict == ScanReply::Verdict::Paid) {
      qCWarning(lcTill) << "scan charge reported paid after its sale went on; trade:"
                        << reply.tradeNo.c_str();
      host_.setStatus1(ToQString(mode) + QStringLiteral("结果迟到：顾客已付款，请核对是否重复收款"));
    }
    return;
  }
  const QString m = ToQString(mode);
  switch (reply.verdict) {
    case ScanReply::Verdict::Paid:
      qCInfo(lcTill) << "scan charge answered late: paid";
      c.state = ScanCharge::State::Paid;
      c.tradeNo = reply.tradeNo;
      host_.showCharge(c);
      host_.setStatus1(m + QString::fromUtf8(kScanPaidSuffix) + QStringLiteral("，请再次结算"));
      return;
    case ScanReply::Verdict::MustConfirm:
      // The next settle asks the server about this trade first.
      qCInfo(lcTill) << "scan charge answered late: the customer confirms on the phone";
      c.tradeNo = reply.tradeNo;
      return;
    case ScanReply::Verdict::Failed:
      qCInfo(lcTill) << "scan charge answered late: refused";
      c = ScanCharge{};
      host_.setStatus1(m + QString::fromUtf8(kScanFailSuffix));
      return;
    case ScanReply::Verdict::Unknown:
      return;  // still in doubt: the next settle asks the cashier
  }
}

// The charge sent while the till waits; a reply that comes after the wait
// was given up goes to LateScanReply.
ScanReply SettleFlow::SendScanCharge(const ScanRequest& r, std::uint64_t attempt) {
  const std::string mode = r.mode;
  const QString text = QStringLiteral("正在向%1发送收款请求，请稍候").arg(PayName(mode));
  const std::string url = Setting(BuildSetting::ApiBase) + ScanPath(mode);
  const std::weak_ptr<int> alive = alive_;
  const std::optional<PostOutcome> sent = host_.waitForReply(
      text, [url, body = ScanBody(r), http = http_] { return HttpPostOutcome(url, body, http); },
      [this, alive, attempt, mode](PostOutcome late) {
        if (alive.expired()) return;
        host_.RunWhenIdle([this, alive, attempt, mode, late] {
          if (!alive.expired()) LateScanReply(attempt, mode, late);
        });
      });
  // Given up or no end in time: sent, as far as anyone knows.
  return sent ? DecideScanReply(sent->sent, sent->reply) : ScanReply{ScanReply::Verdict::Unknown, {}};
}

bool SettleFlow::ChargeScan(const std::string& mode) {
  const QString m = ToQString(mode);
  const Money amount = host_.payBoxes().other;
  const auto code = host_.askCode(m, ToQString(ScanPrompt(mode)));
  const QString authCode = code ? code->trimmed() : QString();
  if (authCode.isEmpty()) {
    FailScanPay(m);
    return false;
  }
  if (!IsPaymentCode(authCode.toStdString())) {
    host_.showBox(SettleHost::Box::Info, QString::fromUtf8(kScanCodeWrong));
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

  ScanCharge& c = charge_;
  const std::uint64_t attempt = ++chargeAttempts_;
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
      host_.showCharge(c);
      host_.setStatus1(m + QString::fromUtf8(kScanPaidSuffix));
      return true;
    case ScanReply::Verdict::Failed:
      c = ScanCharge{};
      FailScanPay(m);
      return false;
    case ScanReply::Verdict::Unknown:
      // The request went out: the customer may have paid. The amount stays,
      // and the next settle asks before it charges again.
      host_.showBox(SettleHost::Box::Error, QString::fromUtf8(kScanUnknown));
      host_.focusCash();
      return false;
    case ScanReply::Verdict::MustConfirm: {
      charge(ScanCharge::State::Pending, reply.tradeNo);
      PayWaitOptions wait;
      wait.PayMode = mode;
      wait.TradeNo = reply.tradeNo;
      wait.pollIntervalMs = opts_.scanPollIntervalMs;
      wait.http = http_;
      if (!host_.waitForCharge(wait)) {
        // Given up: the trade stays on record and is asked first next time.
        FailScanPay(m);
        return false;
      }
      c.state = ScanCharge::State::Paid;
      host_.showCharge(c);
      host_.setStatus1(m + QString::fromUtf8(kScanPaidSuffix));
      return true;
    }
  }
  return false;
}

bool SettleFlow::PayByWeChatScan() { return ChargeScan(kModeWeChatPay); }
bool SettleFlow::PayByAlipayScan() { return ChargeScan(kModeAlipay); }

bool SettleFlow::ScanPay() {
  ScanCharge& c = charge_;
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
  const PayBoxes pay = host_.payBoxes();
  if (pay.other <= Money()) return true;
  if (pay.mode == kModeWeChatPay) return PayByWeChatScan();
  if (pay.mode == kModeAlipay) return PayByAlipayScan();
  return true;
}

void SettleFlow::Settle(bool printing) {
  // One settle at a time: a second one (button, PageDown, a dialog) while a
  // settle, a scan wait or a modal dialog runs does nothing.
  if (host_.busy()) {
    host_.setStatus1(QStringLiteral("正在结算，请稍候"));
    return;
  }
  host_.whileBusy([&] {
    if (!CheckCashBeforeSettle()) return;
    if (!AskPayModeWhenMissing()) return;
    if (!ScanPay()) return;

    host_.setSettleEnabled(false);
    const QDateTime now = CurrentClock().nowLocal();
    if (sale_.ismember && !SettlePoints(now)) return;
    BuiltOrder order;
    SavedOrder saved;
    if (!SaveSettledOrder(SettleOrderInput(now), now, order, saved)) return;
    // Saved: nothing below may stop the settle or save the sale again.
    FinishSettle(order, saved, printing, now);
  });
}

// The points of the sale, a return's at what its receipt gave the card.
bool SettleFlow::SettlePoints(const QDateTime& now) {
  try {
    ComputeSettlePoints(dm_.conn(), sale_, settings_.sale, now.date());
    return true;
  } catch (const db::DbError& e) {
    host_.setSettleEnabled(true);
    host_.showBox(SettleHost::Box::Error, ToQString(OrderSaveErrorText(e)));
  }
  return false;
}

// An other-means amount without its mode would count as nothing: ask first.
bool SettleFlow::AskPayModeWhenMissing() {
  const PayBoxes pay = host_.payBoxes();
  if (pay.other == Money() || !ModeColumn(pay.mode).empty()) return true;
  const PayModeAnswer a = host_.askPayMode();
  if (!a.confirmed || a.mode.empty()) {
    host_.setMode(std::string());
    host_.setOther(Money());
    // Only for the status it shows: this sale is not settled either way.
    (void)CheckCashBeforeSettle();
    host_.setStatus1(QStringLiteral("未选择付款方式，未结算"));
    return false;
  }
  host_.setMode(a.mode);
  return CheckCashBeforeSettle();
}

OrderInput SettleFlow::SettleOrderInput(const QDateTime& now) const {
  const PayBoxes pay = host_.payBoxes();
  OrderInput in;
  in.lines = sale_.lines;
  in.due = pay.due;
  in.other = pay.other;
  in.mode = pay.mode;
  in.stored = pay.stored;
  if (sale_.ismember) {
    OrderMember m;
    m.card_id = sale_.card_id;
    if (sale_.memberRowid > 0) m.rowid = sale_.memberRowid;
    m.points = sale_.jf_addup;
    m.rateText = sale_.zhekou;
    if (sale_.cika && sale_.countUse) m.countUses = sale_.countUse->uses;
    in.member = m;
  }
  in.salesId = host_.seller().id;
  in.user = dm_.state().CurrentUser.toStdString();
  in.time = now;
  return in;
}

// The order built and saved whole; a refusal or a failed save is told and
// the sale stays as it is.
bool SettleFlow::SaveSettledOrder(const OrderInput& in, const QDateTime& now, BuiltOrder& order,
                                  SavedOrder& saved) {
  try {
    order = BuildOrder(in);
    // The busy guard holds a second settle while the save waits its turn.
    saved = SaveOrder(dm_.conn(), order, now, host_.saveRetry());
    return true;
  } catch (const OrderError& e) {
    host_.setSettleEnabled(true);
    host_.setStatus1(QString());
    // Our own refusal keeps its words; anything else is mapped.
    QString text = QString::fromStdString(db::ErrorMessage(e));
    if (e.balanceNow) {
      // The card's balance changed since it was read: the till shows it now,
      // beside the refusal, and proposes what it allows.
      sale_.kayuE = *e.balanceNow;
      host_.showCardBalance();
      text += QStringLiteral("（卡内余额：%1）").arg(ToQString(e.balanceNow->text2()));
    }
    host_.showBox(SettleHost::Box::Error, text);
  } catch (const db::DbError& e) {
    host_.setSettleEnabled(true);
    host_.setStatus1(QString());
    host_.showBox(SettleHost::Box::Error, ToQString(OrderSaveErrorText(e)));
  }
  return false;
}

// After the commit: the upload, the receipt and notice steps, the drawer,
// and the till cleared for the next customer.
void SettleFlow::FinishSettle(const BuiltOrder& order, const SavedOrder& saved, bool printing,
                              const QDateTime& now) {
  charge_ = ScanCharge{};
  const QString orderNo = ToQString(saved.orderNo);
  host_.showOrderNo(orderNo);
  host_.setSettleEnabled(true);

  const bool online = dm_.state().IsOnline;
  if (online)
    uploader_->Upload(
        {saved.rowid, saved.orderNo, LiveUploadBody(order, saved, dm_.state().ShopID.toStdString())});

  const Sale settled = sale_;
  const bool print = printing && !terminal_.dayin;
  // What a step had to say (no printer, a receipt not written) stays on
  // show beside the done message.
  host_.setStatus1(QString());
  if (opts_.steps) RunSettleSteps(host_.stepsContext(settled, order, saved, online, print, now));
  QString note = host_.status1Text();
  if (print) {
    host_.setStatus1(QString());
    // No receipt printer, no drawer to kick: the receipt's step has said so.
    if (host_.openDrawerAfterSale(orderNo) && note.isEmpty()) note = host_.status1Text();
  }

  host_.ClearSale();
  host_.setStatus1(note.isEmpty() ? QStringLiteral("处理完毕，等待下一位顾客")
                                  : QStringLiteral("处理完毕，等待下一位顾客；") + note);
  host_.inputAfter(SettleEvent::Settled);

  const int draw = opts_.random ? opts_.random() : static_cast<int>(QRandomGenerator::global()->bounded(4));
  host_.saleSettled(draw == 2);
}

void SettleFlow::RunSettleSteps(const SettleContext& ctx) {
  SettleSteps& s = *opts_.steps;
  // Each step on its own: a failure is told and the next one still runs.
  const auto step = [&](const char* what, void (SettleSteps::*fn)(const SettleContext&)) {
    try {
      (s.*fn)(ctx);
    } catch (const std::exception& e) {
      qCWarning(lcTill) << what << "failed:" << e.what();
      // The status line shows our own words, never the engine's.
      host_.setStatus1(QString::fromUtf8(what) + QStringLiteral("失败：") +
                       QString::fromStdString(db::ErrorMessage(e)));
    } catch (...) {
      qCWarning(lcTill) << what << "failed";
      host_.setStatus1(QString::fromUtf8(what) + QStringLiteral("失败"));
    }
  };
  step("小票", &SettleSteps::WriteReceipt);
  step("小票图片", &SettleSteps::MakeReceiptPictures);
  if (ctx.print) step("打印", &SettleSteps::PrintReceipt);
  step("会员通知", &SettleSteps::MemberNotice);
  step("微信订单通知", &SettleSteps::WeChatOrderNotice);
  step("短信通知", &SettleSteps::SmsNotices);
}

void SettleFlow::ResendOrders() {
  if (!dm_.state().IsOnline) return;
  // An order still not sent stays marked and goes at a later start.
  (void)uploader_->ResendOnce(dm_.conn(), dm_.state().ShopID.toStdString());
}

}  // namespace shop::till
