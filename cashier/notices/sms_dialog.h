#pragma once
// The till's SMS window TmsgForm ("发短信"): one phone number, a message, the
// history of what was sent from this window. Opened by the SMS button when
// the gateway account is usable.
#include <QDialog>
#include <memory>

#include "cashier/notices/sms_send.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shop::till {

class TmsgForm : public QDialog {
  Q_OBJECT
 public:
  struct Input {
    std::shared_ptr<SmsGatewayLine> sms;
    bool loggedIn = false;  // SmsGatewayLoggedIn
    QString logPath;        // AppPath + dxinfo.txt
  };
  explicit TmsgForm(Input input, QWidget* parent = nullptr);

  // Sends on the task pool; the result comes into Lbl (and the history).
  void fasongBtnClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void showLength();

  Input input_;
  bool promptShown_ = true;
  bool sending_ = false;  // a send is out; the button waits for it
  QLineEdit* NoEdit = nullptr;
  QPlainTextEdit* neirongMemo = nullptr;
  QPlainTextEdit* sMemo1 = nullptr;
  QLabel* Lbl = nullptr;
  QPushButton* fasongBtn = nullptr;
  QPushButton* sBitBtn1 = nullptr;
};

}  // namespace shop::till
