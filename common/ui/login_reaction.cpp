/*
 * Builds the boxes both logins share and turns a wrong-password try into its message;
 * WrongPasswordTry decides from the count whether to close, and ShowWrongPassword applies that
 * decision to the dialog.
 */
#include "common/ui/login_reaction.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shop::ui {

LoginBoxes MakeLoginBoxes(QDialog* dialog) {
  LoginBoxes b;
  b.user = new QComboBox(dialog);
  b.user->setObjectName("UserCbx");
  b.user->setEditable(false);
  b.password = new QLineEdit(dialog);
  b.password->setObjectName("Edit1");
  b.password->setEchoMode(QLineEdit::Password);
  b.password->setStyleSheet("lineedit-password-character: 42;");  // "*"
  b.status = new QLabel(dialog);
  b.status->setObjectName("Label3");
  b.login = new QPushButton(QStringLiteral("登录"), dialog);
  b.login->setObjectName("loginBtn");
  return b;
}

WrongPassword WrongPasswordTry(int tries) {
  // With kLoginTries at 3, tries 1 and 2 keep the dialog open and try 3 or any later one closes
  // it; %1 takes the count, e.g. "密码错误第2次，请重新输入".
  return {QStringLiteral("密码错误第%1次，请重新输入").arg(tries), tries >= kLoginTries};
}

void ShowWrongPassword(QDialog& dialog, QLabel& status, QLineEdit& password, const WrongPassword& wrong) {
  // Marks the line so that a hint shown on focus does not cover the message.
  status.setProperty("error", true);
  status.setStyleSheet("color: red;");
  status.setText(wrong.message);
  if (wrong.close) {
    // The red message is already set, so it is still on the status line when the dialog is
    // rejected.
    dialog.reject();
  } else {
    // The box is emptied and given the focus so the next try can be typed at once.
    password.clear();
    password.setFocus();
  }
}

}  // namespace shop::ui
