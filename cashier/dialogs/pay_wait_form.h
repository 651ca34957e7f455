#pragma once
// The scan-payment wait (TFrmPayWait) and its question (TFrmSelectDialog).
// The wait polls the trade every interval, one poll at a time and off the UI
// thread; only a poll that reports success counts as paid. While the
// question is open the timer stands still. Giving up makes one last poll, so
// a payment the customer finished meanwhile is not lost.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "common/net/http.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace shop::till {

// "继续等待" (true) or "放弃支付" / Escape (false).
class TFrmSelectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectDialog(QWidget* parent = nullptr);
  bool keepWaiting() const { return keepWaiting_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  bool keepWaiting_ = true;
};

bool RunSelectDialog(QWidget* parent);

struct PayWaitOptions {
  std::string PayMode;  // "微信支付" or "支付宝支付"
  std::string TradeNo;
  int pollIntervalMs = 10000;
  HttpOptions http;
  // The question after a poll that said "not paid"; true keeps waiting.
  std::function<bool(QWidget*)> askKeepWaiting = RunSelectDialog;
};

class TFrmPayWait : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmPayWait(PayWaitOptions options, QWidget* parent = nullptr);
  // After exec(): true only when a poll reported the payment done.
  bool paid() const { return paid_; }
  int pollsSent() const { return polls_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;  // no key closes the wait

 private:
  void Timer1Timer();
  void poll(bool last);
  void onPollReply(const std::string& reply, bool last);

  PayWaitOptions options_;
  QTimer* Timer1;
  QLabel* textLbl;
  QProgressBar* progress;
  bool inFlight_ = false;
  bool paid_ = false;
  int polls_ = 0;
};

// Shows the wait modally over parent; true when paid.
bool RunPayWait(QWidget* parent, PayWaitOptions options);

}  // namespace shop::till
