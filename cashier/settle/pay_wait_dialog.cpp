/*
 * Implements the scan-payment wait and its keep-waiting question. TFrmPayWait fires Timer1 every
 * pollIntervalMs, and each tick sends one poll off the UI thread unless one is still out, the
 * question is open or the wait is giving up. onPollReply reads the reply with DecidePollReply and
 * then ends paid, asks the cashier or waits on. ask() stops Timer1 while the question runs and
 * restarts it on "keep waiting". Giving up arms lastWait_ and makes one last poll, and its reply
 * or that timer ends the dialog; ended_ makes sure only the first end counts.
 */
#include "cashier/settle/pay_wait_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "cashier/sale/entry_keys.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/scan_pay.h"
#include "cashier/shared/net_wait_dialog.h"
#include "common/core/background.h"
#include "common/core/settings.h"
#include "common/ui/guard.h"

namespace shop::till {

TFrmSelectDialog::TFrmSelectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TFrmSelectDialog");
  setWindowTitle(QStringLiteral("支付失败"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  auto* text = new QLabel(QStringLiteral("支付失败，请选择继续等待支付成功或者放弃支付？"), this);
  OkBtn = new QPushButton(QStringLiteral("继续等待"), this);
  OkBtn->setObjectName("OkBtn");
  CancelBtn = new QPushButton(QStringLiteral("放弃支付"), this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(text);
  outer->addLayout(buttons);
  ui::ConnectGuarded(OkBtn, &QPushButton::clicked, this, [this] {
    keepWaiting_ = true;
    accept();
  });
  ui::ConnectGuarded(CancelBtn, &QPushButton::clicked, this, [this] {
    keepWaiting_ = false;
    reject();
  });
  // Being the default button, OkBtn takes Enter, so Enter means keep waiting.
  OkBtn->setDefault(true);
  OkBtn->setFocus();
}

void TFrmSelectDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // keepWaiting_ starts true, so only the cancel button or Escape makes the answer false.
    keepWaiting_ = false;
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool RunSelectDialog(QWidget* parent) {
  TFrmSelectDialog d(parent);
  d.adjustSize();
  // Centred on the primary screen rather than on the parent; without a primary screen the position
  // is left as it is.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    d.move(s->availableGeometry().center() - d.rect().center());
  // The QPointer becomes null if the remembered window is destroyed during exec, before it is
  // handed back.
  const QPointer<QWidget> active = QApplication::activeWindow();
  d.exec();
  RestoreActiveWindow(active);
  return d.keepWaiting();
}

QString PayWaitText(const std::string& payMode) {
  // Any mode other than Alipay gets the WeChat text.
  return payMode == kModeAlipay ? QStringLiteral("支付宝支付正在进行,请顾客在支付宝上完成支付")
                                : QStringLiteral("微信支付正在进行,请顾客在微信上完成支付");
}

namespace {
// With the default 10000 ms interval, three unreadable replies in a row bring the question after
// roughly 30 seconds of silence.
constexpr int kSilentPollsBeforeAsking = 3;
}

TFrmPayWait::TFrmPayWait(PayWaitOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
  setObjectName("TFrmPayWait");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setFixedWidth(320);
  textLbl = new QLabel(PayWaitText(options_.PayMode), this);
  textLbl->setObjectName("textLbl");
  progress = new QProgressBar(this);
  progress->setRange(0, 0);  // moving without an end
  progress->setTextVisible(false);
  waitedLbl = new QLabel(WaitedText(0), this);
  waitedLbl->setObjectName("waitedLbl");
  auto* hint = new QLabel(QStringLiteral("按ESC可放弃支付"), this);
  hint->setObjectName("hintLbl");
  auto* row = new QHBoxLayout;
  row->addWidget(waitedLbl);
  row->addStretch(1);
  row->addWidget(hint);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(textLbl);
  outer->addWidget(progress);
  outer->addLayout(row);
  adjustSize();

  // A poll never outlasts its own bound, whatever the request's limits.
  const auto pollBound = std::chrono::milliseconds(options_.pollTimeoutMs);
  // Example: with the default pollTimeoutMs of 10000, a receive limit of 30 s is cut to 10 s,
  // while a limit of 5 s stays.
  options_.http.postConnectTimeout = std::min(options_.http.postConnectTimeout, pollBound);
  options_.http.postReceiveTimeout = std::min(options_.http.postReceiveTimeout, pollBound);

  // The time shown counts from construction, not from exec.
  waited_.start();
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  // The tick only refreshes the waited label and has no part in polling.
  connect(tick_, &QTimer::timeout, this, [this] { showWaited(); });
  tick_->start();
  lastWait_ = new QTimer(this);
  lastWait_->setSingleShot(true);
  connect(lastWait_, &QTimer::timeout, this, [this] {
    // No word from the last poll in time: not known as paid.
    if (ended_) return;
    ended_ = true;
    reject();
  });

  // Timer1 first fires one interval after start, so the first poll goes out after pollIntervalMs,
  // not at once.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(options_.pollIntervalMs);
  connect(Timer1, &QTimer::timeout, this, [this] { ui::Guarded([this] { Timer1Timer(); }); });
  Timer1->start();
}

void TFrmPayWait::showWaited() { waitedLbl->setText(WaitedText(waited_.elapsed())); }

void TFrmPayWait::keyPressEvent(QKeyEvent* e) {
  // Every key is accepted so none reaches QDialog; Escape therefore never rejects directly, and
  // Enter does nothing.
  e->accept();
  if (e->key() == Qt::Key_Escape) ui::Guarded([this] { ask(); });
}

void TFrmPayWait::closeEvent(QCloseEvent* e) {
  // Closed only by an answer; a close from outside is the question, as Escape.
  if (ended_) return;
  // Ignoring the event keeps the dialog open while the question decides.
  e->ignore();
  ui::Guarded([this] { ask(); });
}

void TFrmPayWait::Timer1Timer() {
  if (inFlight_ || asking_ || givingUp_) return;  // the previous poll has not come back yet
  poll();
}

void TFrmPayWait::poll() {
  inFlight_ = true;
  // polls_ counts every poll sent, the last one on giving up included.
  ++polls_;
  const std::string url = Setting(BuildSetting::ApiBase) + QueryPath(options_.PayMode);
  const std::string body = PollBody(options_.TradeNo);
  RunTask(
      this, [url, body, http = options_.http] { return HttpPost(url, body, http); },
      [this](TaskResult<std::string> r) {
        // A poll that failed counts as no reply.
        const std::string reply = r.value.value_or(std::string());
        ui::Guarded([&] { onPollReply(reply); });
      });
}

void TFrmPayWait::endPaid() {
  if (ended_) return;
  ended_ = true;
  // Both timers stop so that neither can fire after the end.
  Timer1->stop();
  lastWait_->stop();
  paid_ = true;
  accept();
}

void TFrmPayWait::onPollReply(const std::string& reply) {
  // Cleared before the end check, so the flag never stays set after a reply.
  inFlight_ = false;
  if (ended_) return;
  const PollVerdict v = DecidePollReply(reply);
  if (v == PollVerdict::Paid) {
    // Also while the question is open: the answer no longer matters.
    if (asking_) {
      paidWhileAsking_ = true;
      return;
    }
    endPaid();
    return;
  }
  // While giving up, any reply that is not Paid ends the wait unpaid, no answer included; Paid was
  // handled above.
  if (givingUp_) {
    ended_ = true;
    lastWait_->stop();
    reject();
    return;
  }
  // A reply that comes while the question is open is dropped, since the question is already
  // asking.
  if (asking_) return;
  // A NotPaid reply skips the silent count and asks at once.
  if (v == PollVerdict::NoAnswer) {
    if (++silentPolls_ < kSilentPollsBeforeAsking) return;  // the next tick asks again
  }
  ask();
}

void TFrmPayWait::ask() {
  // Guards re-entry: Escape or a close during the question, or after the end, does nothing.
  if (asking_ || givingUp_ || ended_) return;
  asking_ = true;
  Timer1->stop();
  // RunSelectDialog's exec runs a nested event loop, so poll replies arrive inside this call; that
  // is why paidWhileAsking_ is checked afterwards.
  const bool keep = options_.askKeepWaiting ? options_.askKeepWaiting(this) : RunSelectDialog(this);
  asking_ = false;
  if (ended_) return;
  if (paidWhileAsking_) {
    endPaid();
    return;
  }
  if (keep) {
    // Keeping on resets the silent count, so three fresh unreadable replies are needed before the
    // next question.
    silentPolls_ = 0;
    Timer1->start();
    return;
  }
  giveUp();
}

void TFrmPayWait::giveUp() {
  // The customer may have paid while the question was open: one last poll,
  // or the answer of the one still out, within its bound.
  givingUp_ = true;
  textLbl->setText(QStringLiteral("正在确认支付结果，请稍候"));
  // If no reply comes within lastPollMs (5000 ms by default), the timer rejects the dialog as
  // unpaid.
  lastWait_->start(options_.lastPollMs);
  // A poll already out serves as the last one instead of a second request.
  if (!inFlight_) poll();
}

bool RunPayWait(QWidget* parent, PayWaitOptions options) {
  TFrmPayWait w(std::move(options), parent);
  CentreOn(&w, parent);
  const QPointer<QWidget> active = QApplication::activeWindow();
  w.exec();
  RestoreActiveWindow(active);
  // The dialog lives on the stack, so paid() is read here, after exec and before it is destroyed.
  return w.paid();
}

}  // namespace shop::till
