/*
 * Back-office login and password reset. LoginLogic checks the chosen user and the typed password
 * against the seller table, fills the session state on success and counts the tries. The reset
 * namespace holds the checks and the request building for "忘记密码?", kept apart from the widgets.
 * TloginForm lays out the dialog, fills the user list and wires its buttons to both. The reset
 * sends an HTTP post on the background task pool and stores the new password locally only when the
 * reply reports success. A flag and the disabled button stop a second reset from starting while
 * one is under way.
 */
#include "backoffice/startup/login_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/conventions.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/password.h"
#include "common/services/settings/shop_settings.h"
#include "common/services/settings/users.h"
#include "common/ui/guard.h"
#include "common/ui/login_reaction.h"
#include "common/ui/prompter.h"

namespace shop::bo {

QStringList LoginLogic::users() { return BackOfficeUsers(dm_.conn()); }

QString LoginLogic::initialPasswordHint() {
  // The hint is given only for a new shop; otherwise the empty result tells FormShow to put the
  // focus on the password box.
  if (!db::ShopIsNew(dm_.conn())) return {};
  return QStringLiteral("系统初始密码为") + QString::fromStdString(Setting(BuildSetting::InitialPassword));
}

LoginOutcome LoginLogic::attempt(const QString& user, const QString& typed) {
  // Returns before counting, so passTime_ counts only the attempts made with a user chosen.
  if (user.isEmpty()) return {LoginOutcome::NothingSelected, {}};
  // Every attempt counts, passed or not; WrongPasswordTry turns the count into the message and the
  // decision to close.
  ++passTime_;
  const std::optional<SellerRow> row = FindSeller(dm_.conn(), user);
  // A name without a row, or a till-only account, never logs in here.
  const bool ok = row && (row->admin == 1 || row->admin == 2) && CheckSellerPassword(dm_.conn(), *row, typed);
  if (ok) {
    BackOfficeState& s = dm_.state();
    s.IsLoggedIn = true;
    s.CurrentUser = row->name;
    s.IsFullAdmin = row->admin == 2;
    return {LoginOutcome::Passed, {}};
  }
  const ui::WrongPassword wrong = ui::WrongPasswordTry(passTime_);
  return {wrong.close ? LoginOutcome::WrongAndClose : LoginOutcome::Wrong, wrong.message};
}

namespace reset {

QString PrecheckRefusal(const BackOfficeState& state, const QString& storedTel) {
  // The network is checked before the phone, so an offline shop with no phone gets the network
  // message; the stored phone passes on its length alone, exactly 11 characters.
  if (state.ShopID.isEmpty() || !state.IsOnline) return QStringLiteral("网络不通，无法取回密码!");
  if (storedTel.length() != 11) return QStringLiteral("未填写手机号码，无法取回密码!");
  return {};
}

QString AnswerRefusal(const std::optional<QString>& answer, const QString& storedTel) {
  // A cancelled prompt (nullopt) and an empty answer both give the missing-phone refusal.
  if (!answer || answer->isEmpty()) return QStringLiteral("未填写手机号码，无法取回密码!");
  if (*answer != storedTel) return QStringLiteral("店主手机号码不正确，无法取回密码!");
  return {};
}

QString UserRefusal(const std::optional<SellerRow>& row) {
  // Only full admins (admin 2) can be reset; admin 1 accounts and names without a row are refused.
  if (!row || row->admin != 2) return QStringLiteral("只能重置管理员密码!");
  return {};
}

std::string RequestBody(const QString& shopId, const QString& storedTel, const std::string& newPassword,
                        const QString& user) {
  ApiJson body;
  body["shopid"] = shopId.toStdString();
  body["tel"] = storedTel.trimmed().toStdString();
  body["password"] = newPassword;
  body["username"] = user.toStdString();
  // Qualified, because reset::RequestBody has the same name and would otherwise be found first.
  return shop::RequestBody(body);
}

bool ApplyReply(TDM& dm, int64_t rowid, const std::string& newPassword, const std::string& reply) {
  // The local password changes only after the service reports success; the result is false when
  // either the reply or the update fails.
  if (!ReplySucceeded(reply)) return false;
  return ResetSellerPassword(dm.conn(), rowid, newPassword);
}

}  // namespace reset

TloginForm::TloginForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), logic_(dm) {
  setObjectName("TloginForm");
  setWindowTitle(QStringLiteral("管理系统后台登录"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto* banner = new QLabel(QStringLiteral("Korvani会员管理系统"), this);
  banner->setObjectName("loginBanner");
  banner->setAlignment(Qt::AlignCenter);
  banner->setMinimumHeight(64);
  banner->setStyleSheet(
      "QLabel#loginBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #165ca8, stop:1 "
      "#2f86d6);"
      " color: white; font-size: 20px; font-weight: bold; }");

  const ui::LoginBoxes boxes = ui::MakeLoginBoxes(this);
  UserCbx = boxes.user;
  Edit1 = boxes.password;
  Label3 = boxes.status;
  loginBtn = boxes.login;
  Label3->setMinimumHeight(22);
  loginBtn->setMinimumWidth(96);
  // With autoDefault off on both buttons, Enter does not press them; in the password box Enter
  // still logs in, through returnPressed.
  loginBtn->setAutoDefault(false);
  getpwd = new QPushButton(QStringLiteral("忘记密码?"), this);
  getpwd->setObjectName("getpwd");
  getpwd->setFlat(true);
  getpwd->setCursor(Qt::PointingHandCursor);
  getpwd->setAutoDefault(false);
  getpwd->setStyleSheet(
      "QPushButton#getpwd { color: #165ca8; text-decoration: underline; border: none; background: "
      "transparent; }");

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(12);
  grid->addWidget(new QLabel(QStringLiteral("管理员："), this), 0, 0);
  grid->addWidget(UserCbx, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(Label3, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(getpwd);
  buttons->addStretch();
  buttons->addWidget(loginBtn);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(28, 18, 28, 18);
  body->addLayout(grid);
  body->addLayout(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(banner);
  outer->addLayout(body);
  setMinimumWidth(380);

  // FormCreate
  logic_.resetPassTime();
  UserCbx->addItems(logic_.users());
  // Preselects the first user; with an empty list nothing is selected, and attempt answers
  // NothingSelected.
  if (UserCbx->count() > 0) UserCbx->setCurrentIndex(0);

  ui::ConnectGuarded(loginBtn, &QPushButton::clicked, this, [this] { loginBtnClick(); });
  ui::ConnectGuarded(Edit1, &QLineEdit::returnPressed, this, [this] { loginBtnClick(); });
  ui::ConnectGuarded(getpwd, &QPushButton::clicked, this, [this] { getpwdClick(); });
}

void TloginForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TloginForm::FormShow() {
  logic_.resetPassTime();
  const QString hint = logic_.initialPasswordHint();
  // An empty hint clears the label.
  Label3->setStyleSheet("color: #165ca8;");
  Label3->setText(hint);
  if (hint.isEmpty()) Edit1->setFocus();
}

void TloginForm::loginBtnClick() {
  // ReactToLogin acts on the outcome, using the status label and the password box.
  ui::ReactToLogin(*this, *Label3, *Edit1, logic_.attempt(UserCbx->currentText(), Edit1->text()));
}

void TloginForm::getpwdClick() {
  // Ignores the click while a reset request is still waiting for its reply.
  if (resetRunning_) return;
  const BackOfficeState& s = dm_.state();
  const QString tel = ReadShopTel(dm_.conn());
  QString refusal = reset::PrecheckRefusal(s, tel);
  // Each check runs only while there is no refusal yet: the owner is asked for the phone only
  // after the precheck passes, and the seller is looked up only once the phone matches.
  if (refusal.isEmpty())
    refusal = reset::AnswerRefusal(
        ui::InputText(QStringLiteral("手机号码"), QStringLiteral("请填写店主手机号码:")), tel);
  std::optional<SellerRow> row;
  if (refusal.isEmpty()) {
    row = FindSeller(dm_.conn(), UserCbx->currentText());
    refusal = reset::UserRefusal(row);
  }
  if (!refusal.isEmpty()) {
    ui::ShowWarningBox(refusal);
    return;
  }
  // A new password from the secure random source; the service texts it to
  // the owner's mobile.
  const std::string newPassword = NewRandomPassword(6);
  // Reaching this point means UserRefusal passed, and that requires a row.
  const std::string body = reset::RequestBody(s.ShopID, tel, newPassword, row->name);
  const std::string url = ApiUrl(reset::kPath);
  // Only the plain values are captured by copy for the task and its reply, not the row itself.
  const int64_t rowid = row->rowid;
  resetRunning_ = true;
  getpwd->setEnabled(false);
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this, rowid, newPassword](TaskResult<std::string> reply) {
        // The flag and the button are restored first, whatever the reply, so a new reset can be
        // tried.
        resetRunning_ = false;
        getpwd->setEnabled(true);
        ui::Guarded([&] {
          // A failed or refused reset is silent (a failed task is in the log).
          if (reply.ok() && reset::ApplyReply(dm_, rowid, newPassword, *reply.value))
            ui::ShowInfoBox(QStringLiteral("重置管理员密码已发送到管理员手机，请查收!"));
        });
      });
}

}  // namespace shop::bo
