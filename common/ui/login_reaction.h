#pragma once
// What both logins do with a wrong password: count the try, say so in red,
// and close the dialog after the third.
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;

namespace shop::ui {

inline constexpr int kLoginTries = 3;

struct WrongPassword {
  QString message;  // "密码错误第N次，请重新输入"
  bool close = false;
};
// tries: the presses of "登录" so far, this one included.
WrongPassword WrongPasswordTry(int tries);

// The message in red on the status line; then the dialog is rejected, or the
// password box is cleared for the next try.
void ShowWrongPassword(QDialog& dialog, QLabel& status, QLineEdit& password, const WrongPassword& wrong);

}  // namespace shop::ui
