/*
 * Login for the till: LoginLogic holds the decisions apart from the widgets, and TloginForm lays
 * out the shared login boxes around it. Each press of the login button sends the chosen user and
 * typed password to attempt(). ui::ReactToLogin then turns the outcome into the dialog's reaction.
 * The initial-password hint is refreshed whenever the dialog shows or the password box gains
 * focus.
 */
#include "cashier/till/login_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "cashier/shared/tdm.h"
#include "common/core/db/conventions.h"
#include "common/core/settings.h"
#include "common/ui/guard.h"
#include "common/ui/login_reaction.h"
#include "common/ui/prompter.h"

namespace shop::till {

QStringList LoginLogic::users() { return dm_.tillUsers(); }

QString LoginLogic::initialPasswordHint() {
  // The hint appears only while db::ShopIsNew reports the shop as new. Otherwise the empty string
  // blanks the hint line.
  if (!db::ShopIsNew(dm_.conn())) return {};
  return QStringLiteral("系统初始密码:") + QString::fromStdString(Setting(BuildSetting::InitialPassword));
}

// An empty user, meaning the user list was empty, returns NoUsers before counting a try. Every
// other press increments passTime_, including one that passes. ui::WrongPasswordTry(passTime_)
// then chooses the message and whether the dialog closes.
LoginOutcome LoginLogic::attempt(const QString& user, const QString& typed) {
  if (user.isEmpty())
    return {LoginOutcome::NoUsers, QStringLiteral("系统不存在收银员帐号，请进入后台管理添加。")};
  ++passTime_;
  if (dm_.checkUserPassword(user, typed)) {
    auto& s = dm_.state();
    // Success is written into the shared till state. The lock screen and hand-over read
    // LoginPassed and CurrentUser from there after the dialog closes.
    s.IsLoggedIn = true;
    s.LoginPassed = true;
    s.CurrentUser = user;
    return {LoginOutcome::Passed, {}};
  }
  const ui::WrongPassword wrong = ui::WrongPasswordTry(passTime_);
  return {wrong.close ? LoginOutcome::WrongAndClose : LoginOutcome::Wrong, wrong.message};
}

TloginForm::TloginForm(TDM& dm, Mode mode, QWidget* parent)
    : QDialog(parent), dm_(dm), mode_(mode), logic_(dm) {
  setObjectName("TloginForm");
  setWindowTitle(QStringLiteral("会员管理前台登录"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  const ui::LoginBoxes boxes = ui::MakeLoginBoxes(this);
  UserCbx = boxes.user;
  Edit1 = boxes.password;
  Label3 = boxes.status;
  loginBtn = boxes.login;
  // Watched so that focusing the password box refreshes the hint (see eventFilter).
  Edit1->installEventFilter(this);
  loginBtn->setDefault(true);
  cancelBtn = new QPushButton(QStringLiteral("取消"), this);
  cancelBtn->setObjectName("cancelBtn");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("收银员:"), this), 0, 0);
  grid->addWidget(UserCbx, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("密  码:"), this), 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(Label3, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(loginBtn);
  buttons->addWidget(cancelBtn);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->addLayout(grid);
  outer->addLayout(buttons);
  setMinimumWidth(340);

  QStringList users = logic_.users();
  // The lock and the hand-over offer each user once.
  if (mode_ != Mode::Startup) users.removeDuplicates();
  UserCbx->addItems(users);
  if (UserCbx->count() > 0) UserCbx->setCurrentIndex(0);

  ui::ConnectGuarded(loginBtn, &QPushButton::clicked, this, [this] { LoginBtnClick(); });
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TloginForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Edit1->setFocus();
  showHint();
}

bool TloginForm::eventFilter(QObject* o, QEvent* e) {
  if (o == Edit1 && e->type() == QEvent::FocusIn) showHint();
  return QDialog::eventFilter(o, e);
}

void TloginForm::showHint() {
  // While the status label carries a true "error" property, its message is kept and not replaced
  // by the hint.
  if (Label3->property("error").toBool()) return;
  const QString hint = logic_.initialPasswordHint();
  Label3->setStyleSheet("color: blue;");
  Label3->setText(hint);
}

void TloginForm::LoginBtnClick() {
  ui::ReactToLogin(*this, *Label3, *Edit1, logic_.attempt(UserCbx->currentText(), Edit1->text()));
}

}  // namespace shop::till
