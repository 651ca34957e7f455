/*
 * Builds the SMS window and runs one send at a time. NoEdit is filtered to digits. The message box
 * starts with a prompt that is removed on first focus, and the label counts the message's
 * characters. fasongBtnClick hands the gateway call to the task pool with copies of the line, log
 * path, number, message and time. Its completion re-enables the button and shows the status; on
 * success it also appends a timestamped entry to the history and clears the message box.
 */
#include "cashier/notices/sms_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/background.h"
#include "common/core/clock.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {
const QString kPrompt = QStringLiteral("输入短信内容");
}

TmsgForm::TmsgForm(Input input, QWidget* parent) : QDialog(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("TmsgForm"));
  setWindowTitle(QStringLiteral("发短信"));
  NoEdit = new QLineEdit(this);
  NoEdit->setObjectName(QStringLiteral("NoEdit"));
  neirongMemo = new QPlainTextEdit(kPrompt, this);
  neirongMemo->setObjectName(QStringLiteral("neirongMemo"));
  sMemo1 = new QPlainTextEdit(this);
  sMemo1->setObjectName(QStringLiteral("sMemo1"));
  sMemo1->setReadOnly(true);
  Lbl = new QLabel(this);
  Lbl->setObjectName(QStringLiteral("Lbl"));
  fasongBtn = new QPushButton(QStringLiteral("发送短信"), this);
  fasongBtn->setObjectName(QStringLiteral("fasongBtn"));
  // The login state is fixed when the window is built, so a window opened logged out keeps the
  // button disabled.
  fasongBtn->setEnabled(input_.loggedIn);
  fasongBtn->setAutoDefault(false);
  sBitBtn1 = new QPushButton(QStringLiteral("关闭"), this);
  sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
  sBitBtn1->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("发送到手机："), NoEdit);
  form->addRow(neirongMemo);
  form->addRow(sMemo1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Lbl, 1);
  buttons->addWidget(fasongBtn);
  buttons->addWidget(sBitBtn1);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(buttons);

  NoEdit->installEventFilter(this);
  neirongMemo->installEventFilter(this);
  connect(neirongMemo, &QPlainTextEdit::textChanged, this, [this] { showLength(); });
  // History changes also refresh the label. After a send, the result text is set last and replaces
  // these counts.
  connect(sMemo1, &QPlainTextEdit::textChanged, this, [this] { showLength(); });
  ui::ConnectGuarded(fasongBtn, &QPushButton::clicked, this, [this] { fasongBtnClick(); });
  ui::ConnectGuarded(sBitBtn1, &QPushButton::clicked, this, [this] { close(); });
}

void TmsgForm::showLength() {
  // Counts QString code units, including the prompt while it is still shown.
  Lbl->setText(QStringLiteral("已输入%1个字符").arg(neirongMemo->toPlainText().size()));
}

bool TmsgForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == NoEdit && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Return or Enter moves to the message box instead of firing a button, and the key is
    // swallowed.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      neirongMemo->setFocus();
      return true;
    }
    if (k->key() == Qt::Key_Backspace) return false;
    // Digits only; navigation and shortcuts pass.
    const QString t = k->text();
    // Example: "5" passes, while "a" or "-" is swallowed. Arrow keys carry empty text and pass
    // untouched.
    if (!t.isEmpty() && t.at(0).isPrint() &&
        !(t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')))
      return true;
  }
  if (watched == neirongMemo && e->type() == QEvent::FocusIn && promptShown_) {
    // The prompt goes when the box is entered; what the user typed stays.
    promptShown_ = false;
    // promptShown_ drops on the first focus even if the text was changed. The box is cleared only
    // when it still holds exactly the prompt.
    if (neirongMemo->toPlainText() == kPrompt) neirongMemo->clear();
  }
  return QDialog::eventFilter(watched, e);
}

void TmsgForm::fasongBtnClick() {
  // A second click while a send is out does nothing; the disabled button and this flag both block
  // it.
  if (sending_) return;
  if (!input_.loggedIn) {
    ui::ShowInfoBox(kSmsLoginFirst);
    return;
  }
  // The gateway answers over the network: the send runs on the task pool and
  // the window says what it waits for.
  sending_ = true;
  fasongBtn->setEnabled(false);
  Lbl->setText(QStringLiteral("正在发送短信，请稍候"));
  const QString message = neirongMemo->toPlainText();
  const QString numbers = NoEdit->text();
  const QDateTime now = CurrentClock().nowLocal();
  RunTask(
      this,
      [line = input_.sms, log = input_.logPath, numbers, message, now] {
        // Used when the window has no line. Its gateway is null, so SendGatewaySms reports the
        // not-connected status and still logs it.
        SmsGatewayLine none;
        try {
          return SendGatewaySms(line ? *line : none, log, numbers, message, now);
        } catch (...) {
          // Told in our own words; the raw text goes to the log.
          return ui::ExceptionText(std::current_exception());
        }
      },
      [this, message, now](TaskResult<QString> r) {
        sending_ = false;
        fasongBtn->setEnabled(input_.loggedIn);
        // A task that produced no value shows a generic unknown-error text.
        const QString result = r.value.value_or(QStringLiteral("发生未知错误"));
        // Success is found by substring in the status text. Any other status leaves the message in
        // place for another try.
        if (result.contains(QStringLiteral("发送成功"))) {
          sMemo1->appendPlainText(now.toString(QStringLiteral("-hh:mm:ss-------")));
          sMemo1->appendPlainText(message);
          neirongMemo->clear();
        }
        Lbl->setText(result);
      });
}

}  // namespace shop::till
