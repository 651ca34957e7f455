#pragma once
// What both logins do with a wrong password: count the try, say so in red,
// and close the dialog after the third.
#include <QDialog>
#include <QString>

#include "common/ui/prompter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::ui {

inline constexpr int kLoginTries = 3;

// The boxes both logins have, with the object names the tests and the stored
// layout know: the user list "UserCbx", the password box "Edit1" (shown as
// "*"), the status line "Label3" and "loginBtn".
struct LoginBoxes {
  QComboBox* user;
  QLineEdit* password;
  QLabel* status;
  QPushButton* login;
};
LoginBoxes MakeLoginBoxes(QDialog* dialog);

struct WrongPassword {
  QString message;  // "密码错误第N次，请重新输入"
  bool close = false;
};
// tries: the presses of "登录" so far, this one included.
WrongPassword WrongPasswordTry(int tries);

// The message in red on the status line; then the dialog is rejected, or the
// password box is cleared for the next try.
void ShowWrongPassword(QDialog& dialog, QLabel& status, QLineEdit& password, const WrongPassword& wrong);

// One press of "登录" in either login, from its outcome (Kind Passed, Wrong,
// WrongAndClose, or the login's own "nobody to log in"): passed accepts the
// dialog; a wrong password as above; nobody shows its message, when it has one.
template <typename Outcome>
void ReactToLogin(QDialog& dialog, QLabel& status, QLineEdit& password, const Outcome& r) {
  switch (r.kind) {
    case Outcome::Passed:
      dialog.accept();
      return;
    case Outcome::Wrong:
    case Outcome::WrongAndClose:
      ShowWrongPassword(dialog, status, password, {r.message, r.kind == Outcome::WrongAndClose});
      return;
    default:
      if (!r.message.isEmpty()) ShowInfoBox(r.message);
      return;
  }
}

}  // namespace shop::ui
