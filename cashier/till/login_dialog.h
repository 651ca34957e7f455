#pragma once
// The till's login dialog. The start-up, the screen lock and the shift
// hand-over all use it; only what happens on close differs.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::till {

class TDM;

// The decision of one press of "登录", apart from the dialog.
struct [[nodiscard]] LoginOutcome {
  enum Kind { NoUsers, Wrong, WrongAndClose, Passed } kind;
  QString message;
};

class LoginLogic {
 public:
  explicit LoginLogic(TDM& dm) : dm_(dm) {}
  QStringList users();
  // The hint line while the shop is new (fewer than 4 orders); empty otherwise.
  QString initialPasswordHint();
  LoginOutcome attempt(const QString& user, const QString& typed);
  int passTime() const { return passTime_; }

 private:
  TDM& dm_;
  int passTime_ = 0;
};

class TloginForm : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { Startup, Unlock, ShiftHandover };
  TloginForm(TDM& dm, Mode mode, QWidget* parent = nullptr);

  QComboBox* userCbx() const { return UserCbx; }
  QLineEdit* passwordEdit() const { return Edit1; }
  QLabel* hintLabel() const { return Label3; }
  int passTime() const { return logic_.passTime(); }

  void LoginBtnClick();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void showHint();

  TDM& dm_;
  Mode mode_;
  LoginLogic logic_;
  QComboBox* UserCbx;
  QLineEdit* Edit1;
  QLabel* Label3;
  QPushButton* loginBtn;
  QPushButton* cancelBtn;
};

}  // namespace shop::till
