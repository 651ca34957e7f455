/*
 * Asks for the old password and a new one typed twice, and accepts the dialog only when
 * sms::CheckNewPassword has nothing to refuse. The constructor builds three masked fields and two
 * buttons: 确认修改 runs confirmClick through the guard, and 退出 rejects. The caller reads newpsw()
 * after the dialog returns.
 */
#include "backoffice/messaging/sms_password_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_widgets.h"
#include "common/services/messaging/sms_messaging.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TpsweditForm::TpsweditForm(const QString& oldpsw, QWidget* parent) : QDialog(parent), oldpsw_(oldpsw) {
  setObjectName("TpsweditForm");
  setWindowTitle(QStringLiteral("修改密码"));
  // Every field sends its events through this dialog's eventFilter, so EnterMovesOn sees Enter
  // before the field does.
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(30);
    e->installEventFilter(this);
    return e;
  };
  oldEdt = edit("oldEdt");
  newEdt = edit("newEdt");
  confirmEdt = edit("confirmEdt");
  auto* ok = new QPushButton(QStringLiteral("确认修改"), this);
  ok->setObjectName("confirmBtn");
  // With auto-default off, Enter in a field does not press 确认修改 the way a dialog's default button
  // would.
  ok->setAutoDefault(false);
  auto* quit = new QPushButton(QStringLiteral("退出"), this);
  quit->setObjectName("quitBtn");
  quit->setAutoDefault(false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("原密码:"), oldEdt);
  form->addRow(QStringLiteral("新密码:"), newEdt);
  form->addRow(QStringLiteral("确认密码:"), confirmEdt);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(quit);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  ui::ConnectGuarded(ok, &QPushButton::clicked, this, [this] { confirmClick(); });
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TpsweditForm::confirmClick() {
  if (const auto refused =
          sms::CheckNewPassword(oldpsw_, oldEdt->text(), newEdt->text(), confirmEdt->text())) {
    ui::ShowInfoBox(refused->text);
    // The refusal names the field to retype: box 0 means the old password and any other value
    // means the new one. Its text is selected so typing replaces it.
    QLineEdit* box = refused->box == 0 ? oldEdt : newEdt;
    box->selectAll();
    box->setFocus();
    return;
  }
  newpsw_ = newEdt->text();
  accept();
}

bool TpsweditForm::eventFilter(QObject* watched, QEvent* event) {
  // EnterMovesOn returns true when it has used the event; any other event goes on to QDialog's own
  // filtering.
  return EnterMovesOn(this, event) || QDialog::eventFilter(watched, event);
}

}  // namespace shop::bo
