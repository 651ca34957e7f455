#pragma once
// The back office's login: back-office users only, three tries, and the
// owner's forgotten-password reset by SMS.
#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::bo {

class TDM;
struct BackOfficeState;
struct SellerRow;

// One press of "登录", apart from the dialog.
struct [[nodiscard]] LoginOutcome {
  enum Kind { NothingSelected, Wrong, WrongAndClose, Passed } kind = NothingSelected;
  QString message;  // for Label3
};

class LoginLogic {
 public:
  explicit LoginLogic(TDM& dm) : dm_(dm) {}
  QStringList users();
  // "系统初始密码为…" while the shop has fewer than four orders, else empty.
  QString initialPasswordHint();
  LoginOutcome attempt(const QString& user, const QString& typed);
  int passTime() const { return passTime_; }
  void resetPassTime() { passTime_ = 0; }

 private:
  TDM& dm_;
  int passTime_ = 0;
};

// The forgotten-password reset, step by step (each refusal is a warning box).
namespace reset {
inline constexpr const char* kPath = "/sms/msg/update_password";
// Network and stored mobile number; empty when the reset may go on.
[[nodiscard]] QString PrecheckRefusal(const BackOfficeState& state, const QString& storedTel);
// The typed mobile number against the stored one.
[[nodiscard]] QString AnswerRefusal(const std::optional<QString>& answer, const QString& storedTel);
// Only a full administrator's password is reset.
[[nodiscard]] QString UserRefusal(const std::optional<SellerRow>& row);
std::string RequestBody(const QString& shopId, const QString& storedTel, const std::string& newPassword,
                        const QString& user);
// On a successful reply, stores the new password (hashed) in the row and
// returns true; any other reply changes nothing.
[[nodiscard]] bool ApplyReply(TDM& dm, int64_t rowid, const std::string& newPassword,
                              const std::string& reply);
}  // namespace reset

class TloginForm : public QDialog {
  Q_OBJECT

 public:
  explicit TloginForm(TDM& dm, QWidget* parent = nullptr);

  QComboBox* userCbx() const { return UserCbx; }
  QLineEdit* passwordEdit() const { return Edit1; }
  QLabel* statusLabel() const { return Label3; }
  int passTime() const { return logic_.passTime(); }
  bool resetRunning() const { return resetRunning_; }

  void loginBtnClick();
  void getpwdClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormShow();

  TDM& dm_;
  LoginLogic logic_;
  QComboBox* UserCbx;
  QLineEdit* Edit1;
  QLabel* Label3;
  QPushButton* loginBtn;
  QPushButton* getpwd;
  bool resetRunning_ = false;
};

}  // namespace shop::bo
