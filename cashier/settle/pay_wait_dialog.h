#pragma once
// The scan-payment wait (TFrmPayWait) and its question (TFrmSelectDialog).
// The wait polls the trade every interval, one poll at a time and off the UI
// thread, each poll with its own bound; only a poll that reports success
// counts as paid. It names the payment and shows how long it has waited.
// The question comes after a poll that says "not paid", after three polls in
// a row without a readable reply (the network gone), and at once on Escape.
// While it is open the timer stands still. Giving up makes one last poll,
// bounded too, so a payment the customer finished meanwhile is not lost.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "cashier/settle/pay_answers.h"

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

// The wait's text for the payment that runs.
QString PayWaitText(const std::string& payMode);

class TFrmPayWait : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmPayWait(PayWaitOptions options, QWidget* parent = nullptr);
  // After exec(): true only when a poll reported the payment done.
  bool paid() const { return paid_; }
  int pollsSent() const { return polls_; }

 protected:
  // Escape brings the question; no other key does anything.
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Timer1Timer();
  void poll();
  void onPollReply(const std::string& reply);
  void ask();
  void giveUp();
  void endPaid();
  void showWaited();

  PayWaitOptions options_;
  QTimer* Timer1;
  QTimer* tick_;      // the time waited, once a second
  QTimer* lastWait_;  // the bound of the last poll
  QElapsedTimer waited_;
  QLabel* textLbl;
  QLabel* waitedLbl;
  QProgressBar* progress;
  bool inFlight_ = false;
  bool asking_ = false;
  bool givingUp_ = false;
  bool ended_ = false;
  bool paidWhileAsking_ = false;
  bool paid_ = false;
  int polls_ = 0;
  int silentPolls_ = 0;  // polls in a row without a readable reply
};

// Shows the wait modally over parent; true when paid.
bool RunPayWait(QWidget* parent, PayWaitOptions options);

}  // namespace shop::till
