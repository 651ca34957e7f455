/*
 * Runs the scan-payment wait and the keep-or-give-up question. TFrmPayWait starts its timer in the
 * constructor, and each tick calls poll, which posts the trade query in a background task and
 * hands the reply to onPollReply. onPollReply ends the dialog on a paid verdict or after the last
 * poll, and ignores a no-answer. On any other verdict it asks through options_.askKeepWaiting,
 * which defaults to RunSelectDialog.
 */
#include "cashier/dialogs/pay_wait_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "cashier/dialogs/entry_keys.h"
#include "cashier/sale/scan_pay.h"
#include "common/background.h"
#include "common/settings.h"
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
    // Set before accept so keepWaiting() still holds the choice after exec returns.
    keepWaiting_ = true;
    accept();
  });
  ui::ConnectGuarded(CancelBtn, &QPushButton::clicked, this, [this] {
    keepWaiting_ = false;
    reject();
  });
  OkBtn->setDefault(true);
  OkBtn->setFocus();
}

void TFrmSelectDialog::keyPressEvent(QKeyEvent* e) {
  // Escape is handled here because QDialog's own reject would leave keepWaiting_ at its initial
  // true, which would read as keep waiting.
  if (e->key() == Qt::Key_Escape) {
    keepWaiting_ = false;
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool RunSelectDialog(QWidget* parent) {
  TFrmSelectDialog d(parent);
  d.adjustSize();
  // Centred after adjustSize so the final size is used; with no primary screen the position is
  // left as it is.
  if (const QScreen* s = QGuiApplication::primaryScreen()) d.move(s->availableGeometry().center() - d.rect().center());
  d.exec();
  return d.keepWaiting();
}

TFrmPayWait::TFrmPayWait(PayWaitOptions options, QWidget* parent) : QDialog(parent), options_(std::move(options)) {
  setObjectName("TFrmPayWait");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setFixedSize(320, 60);
  textLbl = new QLabel(QStringLiteral("微信支付正在进行,请顾客在微信上完成支付"), this);
  textLbl->setObjectName("textLbl");
  progress = new QProgressBar(this);
  progress->setRange(0, 0);  // moving without an end
  progress->setTextVisible(false);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(textLbl);
  outer->addWidget(progress);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // With the default 10000 ms the first poll goes out ten seconds after the window opens, not at
  // once.
  Timer1->setInterval(options_.pollIntervalMs);
  connect(Timer1, &QTimer::timeout, this, [this] { ui::Guarded([this] { Timer1Timer(); }); });
  Timer1->start();
}

// Swallowing every key also stops QDialog's Escape reject, so only onPollReply ends the wait.
void TFrmPayWait::keyPressEvent(QKeyEvent* e) { e->accept(); }

void TFrmPayWait::Timer1Timer() {
  if (inFlight_) return;  // the previous poll has not come back yet
  poll(false);
}

void TFrmPayWait::poll(bool last) {
  // Cleared only in onPollReply; until then each tick returns early, so two polls never run side
  // by side.
  inFlight_ = true;
  ++polls_;
  // Captured by value in the task, so the background work reads no member of the dialog.
  const std::string url = Setting(BuildSetting::ApiBase) + QueryPath(options_.PayMode);
  const std::string body = PollBody(options_.TradeNo);
  RunTask(
      this, [url, body, http = options_.http] { return HttpPost(url, body, http); },
      [this, last](TaskResult<std::string> r) {
        // A poll that failed counts as no reply: the next one asks again.
        const std::string reply = r.value.value_or(std::string());
        ui::Guarded([&] { onPollReply(reply, last); });
      });
}

void TFrmPayWait::onPollReply(const std::string& reply, bool last) {
  // Cleared first, so every early return below leaves the next tick free to poll.
  inFlight_ = false;
  const PollVerdict v = DecidePollReply(reply);
  if (v == PollVerdict::Paid) {
    Timer1->stop();
    paid_ = true;
    accept();
    return;
  }
  // For example, after a reply that is neither Paid nor NoAnswer the cashier gives up and the last
  // poll is not Paid either: two polls were sent and RunPayWait returns false.
  if (last) {
    reject();
    return;
  }
  if (v == PollVerdict::NoAnswer) return;  // the next tick asks again
  Timer1->stop();
  // Keeping on restarts the timer, so the next poll comes a full interval after the question
  // closes.
  if (options_.askKeepWaiting(this)) {
    Timer1->start();
    return;
  }
  // The customer may have paid while the question was open.
  poll(true);
}

bool RunPayWait(QWidget* parent, PayWaitOptions options) {
  TFrmPayWait w(std::move(options), parent);
  CentreOn(&w, parent);
  w.exec();
  return w.paid();
}

}  // namespace shop::till
