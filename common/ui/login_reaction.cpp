#include "common/ui/login_reaction.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace shop::ui {

WrongPassword WrongPasswordTry(int tries) {
  return {QStringLiteral("密码错误第%1次，请重新输入").arg(tries), tries >= kLoginTries};
}

void ShowWrongPassword(QDialog& dialog, QLabel& status, QLineEdit& password, const WrongPassword& wrong) {
  // Marks the line so that a hint shown on focus does not cover the message.
  status.setProperty("error", true);
  status.setStyleSheet("color: red;");
  status.setText(wrong.message);
  if (wrong.close) {
    dialog.reject();
  } else {
    password.clear();
    password.setFocus();
  }
}

}  // namespace shop::ui
