#include "backoffice/messaging/sms_gateway_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/messaging/sms_password_dialog.h"
#include "backoffice/shared/page_host.h"
#include "common/services/messaging/sms_messaging.h"
#include "backoffice/shared/tdm.h"
#include "common/core/logging.h"
#include "common/core/settings.h"
#include "common/core/text/sms_log.h"
#include "common/core/text/textfile.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::bo {

namespace {

QPushButton* SmsButton(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  return b;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  // Texts from the gateway or the file are shown as they are, never as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QLatin1String(name));
  return m;
}

QString SmsSite(const char* path) { return QString::fromStdString(Setting(BuildSetting::WebBase)) + QLatin1String(path); }

}  // namespace

TmsgForm::TmsgForm(TDM& dm, std::unique_ptr<platform::SmsGateway> gateway, MsgFormOptions options, QWidget* parent)
    : QDialog(parent), dm_(dm), gateway_(std::move(gateway)), options_(std::move(options)) {
  setObjectName("TmsgForm");
  setWindowTitle(QStringLiteral("短信群发"));
  resize(860, 600);
  // No browser to start leaves the window as it is: nothing to undo.
  if (!options_.openUrl) options_.openUrl = [](const QString& url) { (void)platform::OpenUrl(url); };
  if (!options_.runDialog) options_.runDialog = [](QDialog& d) { d.exec(); };

  // Top panel: the account and its buttons, the registration group.
  UserNameEdt = new QLineEdit(this);
  UserNameEdt->setObjectName("UserNameEdt");
  PwdMsk = new QLineEdit(this);
  PwdMsk->setObjectName("PwdMsk");
  PwdMsk->setEchoMode(QLineEdit::Password);
  auto* login = SmsButton("loginBtn", QStringLiteral("登录"), this);
  auto* logoutBtn = SmsButton("logoutBtn", QStringLiteral("注销"), this);
  auto* balance = SmsButton("balanceBtn", QStringLiteral("余额查询"), this);
  auto* psw = SmsButton("pswBtn", QStringLiteral("修改密码"), this);
  auto* account = new QGridLayout;
  account->addWidget(new QLabel(QStringLiteral("短信账号:"), this), 0, 0);
  account->addWidget(UserNameEdt, 0, 1);
  account->addWidget(login, 0, 2);
  account->addWidget(logoutBtn, 0, 3);
  account->addWidget(new QLabel(QStringLiteral("登录密码:"), this), 1, 0);
  account->addWidget(PwdMsk, 1, 1);
  account->addWidget(balance, 1, 2);
  account->addWidget(psw, 1, 3);
  auto* reg = new QGroupBox(QStringLiteral("注册"), this);
  auto* regText = Label("regTextLbl",
                        QStringLiteral("开通短信群发功能，请先注册短信账号，然后给账号充值，充值后登录就可以发短信了。"
                                       "更多内容请访问："),
                        reg);
  regText->setWordWrap(true);
  auto* link = new QLabel(reg);
  link->setObjectName("smsSiteLink");
  link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(SmsSite("").toHtmlEscaped()));
  link->setTextFormat(Qt::RichText);
  connect(link, &QLabel::linkActivated, this, [this](const QString& url) { options_.openUrl(url); });
  auto* regBtn = SmsButton("regBtn", QStringLiteral("用户注册"), reg);
  auto* payBtn = SmsButton("payBtn", QStringLiteral("账号充值"), reg);
  auto* regLayout = new QGridLayout(reg);
  regLayout->addWidget(regText, 0, 0, 1, 3);
  regLayout->addWidget(link, 1, 0);
  regLayout->addWidget(regBtn, 1, 1);
  regLayout->addWidget(payBtn, 1, 2);
  auto* top = new QHBoxLayout;
  top->addLayout(account);
  top->addWidget(reg, 1);

  // Tabs.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  members_ = new MemberPickPanel(MemberPickList::Last::Remark, QStringLiteral("发送短信"), this);
  PageControl1->addTab(members_, QStringLiteral("会员群发"));

  customPage_ = new QWidget(this);
  numbersMemo = Memo("numbersMemo", customPage_);
  numCountLbl = Label("numCountLbl", sms::NumberCountText(0), customPage_);
  contentMemo = Memo("contentMemo", customPage_);
  contentHintLbl = Label("contentHintLbl", QStringLiteral("提示:短信内容不要出现非法字符。"), customPage_);
  charsLeftLbl = Label("charsLeftLbl", sms::CharsLeftText(QString()), customPage_);
  auto* checkNum = SmsButton("checkNumBtn", QStringLiteral("检查手机号"), customPage_);
  auto* checkContent = SmsButton("checkContentBtn", QStringLiteral("检查短信内容"), customPage_);
  auto* send = SmsButton("sendBtn", QStringLiteral("发送短信"), customPage_);
  auto* numbersBox = new QGroupBox(QStringLiteral("要发送的手机号码"), customPage_);
  auto* nb = new QVBoxLayout(numbersBox);
  nb->addWidget(numbersMemo, 1);
  nb->addWidget(Label("numHintLbl", QStringLiteral("提示:一个手机号一行，手机号前面不要加0。"), numbersBox));
  nb->addWidget(numCountLbl);
  auto* contentBox = new QGroupBox(QStringLiteral("短信内容"), customPage_);
  auto* cb = new QVBoxLayout(contentBox);
  cb->addWidget(contentMemo, 1);
  cb->addWidget(contentHintLbl);
  cb->addWidget(charsLeftLbl);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(checkNum);
  buttons->addWidget(checkContent);
  buttons->addWidget(send);
  auto* cg = new QGridLayout(customPage_);
  cg->addWidget(numbersBox, 0, 0);
  cg->addWidget(contentBox, 0, 1);
  cg->addLayout(buttons, 1, 0, 1, 2);
  // The result panel lies over the whole tab until "返回".
  resultPanel = new QWidget(customPage_);
  resultPanel->setObjectName("resultPanel");
  resultPanel->setAutoFillBackground(true);
  sentMemo = Memo("sentMemo", resultPanel);
  refusedMemo = Memo("refusedMemo", resultPanel);
  sentMemo->setReadOnly(true);
  refusedMemo->setReadOnly(true);
  auto* back = SmsButton("backBtn", QStringLiteral("返回"), resultPanel);
  auto* rg = new QGridLayout(resultPanel);
  rg->addWidget(new QLabel(QStringLiteral("发送成功手机号"), resultPanel), 0, 0);
  rg->addWidget(new QLabel(QStringLiteral("发送失败手机号"), resultPanel), 0, 1);
  rg->addWidget(sentMemo, 1, 0);
  rg->addWidget(refusedMemo, 1, 1);
  rg->addWidget(back, 2, 1, Qt::AlignRight);
  resultPanel->hide();
  PageControl1->addTab(customPage_, QStringLiteral("自定义号码"));

  auto* logPage = new QWidget(this);
  logMemo = Memo("logMemo", logPage);
  logMemo->setReadOnly(true);
  auto* refresh = SmsButton("refreshLogBtn", QStringLiteral("刷新"), logPage);
  auto* clear = SmsButton("clearLogBtn", QStringLiteral("清除"), logPage);
  auto* lv = new QVBoxLayout(logPage);
  lv->addWidget(logMemo, 1);
  auto* lb = new QHBoxLayout;
  lb->addStretch();
  lb->addWidget(refresh);
  lb->addWidget(clear);
  lv->addLayout(lb);
  PageControl1->addTab(logPage, QStringLiteral("发送记录"));

  // Status bar of four panels.
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  statusLogin = Label("statusLogin", {}, status);
  statusAccount = Label("statusAccount", {}, status);
  statusRemain = Label("statusRemain", {}, status);
  statusResult = Label("statusResult", {}, status);
  status->addWidget(statusLogin);
  status->addWidget(statusAccount);
  status->addWidget(statusRemain);
  status->addWidget(statusResult, 1);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(PageControl1, 1);
  v->addWidget(status);

  ui::ConnectGuarded(login, &QPushButton::clicked, this, [this] { loginBtnClick(); });
  ui::ConnectGuarded(logoutBtn, &QPushButton::clicked, this, [this] { logoutBtnClick(); });
  ui::ConnectGuarded(balance, &QPushButton::clicked, this, [this] { balanceBtnClick(); });
  ui::ConnectGuarded(psw, &QPushButton::clicked, this, [this] { pswBtnClick(); });
  ui::ConnectGuarded(regBtn, &QPushButton::clicked, this, [this] { options_.openUrl(SmsSite("/dx/reg.htm")); });
  ui::ConnectGuarded(payBtn, &QPushButton::clicked, this, [this] { options_.openUrl(SmsSite("/dx/pay.htm")); });
  ui::ConnectGuarded(members_->sendButton(), &QPushButton::clicked, this, [this] { memSendBtnClick(); });
  ui::ConnectGuarded(checkNum, &QPushButton::clicked, this, [this] { checkNumBtnClick(); });
  ui::ConnectGuarded(checkContent, &QPushButton::clicked, this, [this] { checkContentBtnClick(); });
  ui::ConnectGuarded(send, &QPushButton::clicked, this, [this] { sendBtnClick(); });
  connect(back, &QPushButton::clicked, resultPanel, &QWidget::hide);
  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { refreshLogBtnClick(); });
  ui::ConnectGuarded(clear, &QPushButton::clicked, this, [this] { clearLogBtnClick(); });
  connect(numbersMemo, &QPlainTextEdit::textChanged, this, [this] {
    numCountLbl->setText(sms::NumberCountText(static_cast<int>(sms::NumberLines(numbersMemo->toPlainText()).size())));
  });
  connect(contentMemo, &QPlainTextEdit::textChanged, this,
          [this] { charsLeftLbl->setText(sms::CharsLeftText(contentMemo->toPlainText())); });

  ui::Guarded([&] { FormCreate(); });
}

TmsgForm::~TmsgForm() { logout(); }

void TmsgForm::FormCreate() {
  PageControl1->setCurrentIndex(0);
  showLoggedOut();
  const SmsAccount account = ReadSmsAccount(dm_.conn());
  UserNameEdt->setText(account.user);
  PwdMsk->setText(account.pass);
  if (account.user.isEmpty()) {
    // A new shop's first visit: the account is typed here.
    statusResult->setText(QStringLiteral("尚未设置短信账号，请填写短信账号和登录密码后点“登录”"));
  } else {
    // The opening login tries every server of the list; a failure asks
    // nothing, the status line says it.
    loggedIn_ = gateway_->Login(platform::SmsServerList(), account.user, account.pass) == platform::kSmsOk;
    if (loggedIn_) {
      statusLogin->setText(QStringLiteral("登录状态：已登录"));
      statusAccount->setText(QStringLiteral("账号：") + account.user);
      queryCredit();
    } else {
      statusResult->setText(QStringLiteral("短信账号登录失败：网络错误或是用户名、密码错误"));
    }
  }
  members_->setMembers(sms::SmsMembers(dm_.conn()));
}

void TmsgForm::showLoggedOut() {
  statusLogin->setText(QStringLiteral("登录状态：未登录"));
  statusAccount->setText(QStringLiteral("账号："));
  statusRemain->setText(QStringLiteral("剩余条数："));
}

void TmsgForm::queryCredit() {
  qint32 units = 0;
  // An unanswered query leaves the units at 0, which is what the line shows.
  if (gateway_->QueryCredit(&units) != platform::kSmsOk) qCWarning(lcSms) << "SMS credit query failed";
  statusRemain->setText(QStringLiteral("剩余条数：%1").arg(units / platform::kSmsUnitsPerMessage));
}

void TmsgForm::loginBtnClick() {
  const QString user = UserNameEdt->text(), pass = PwdMsk->text();
  loggedIn_ = gateway_->Login(platform::FirstSmsServer(platform::SmsServerList()), user, pass) == platform::kSmsOk;
  if (!loggedIn_) {
    ui::ShowInfoBox(QStringLiteral("网络错误或是用户名、密码错误"));
    return;
  }
  statusLogin->setText(QStringLiteral("登录状态：已登录"));
  statusAccount->setText(QStringLiteral("账号：") + user);
  statusResult->clear();
  // The account read back is what the boxes already show.
  (void)sms::SaveSmsAccount(dm_.conn(), user, pass);
}

void TmsgForm::logout() {
  if (!loggedIn_) return;
  if (gateway_->Logout() != platform::kSmsOk) qCWarning(lcSms) << "SMS gateway logout failed";
  loggedIn_ = false;
}

void TmsgForm::logoutBtnClick() {
  if (!loggedIn_) return;
  logout();
  showLoggedOut();
}

void TmsgForm::balanceBtnClick() {
  if (!loggedIn_) {
    ui::ShowInfoBox(QStringLiteral("请先登录再查询余额"));
    return;
  }
  queryCredit();
}

void TmsgForm::pswBtnClick() {
  const SmsAccount stored = ReadSmsAccount(dm_.conn());
  TpsweditForm dialog(stored.pass, this);
  options_.runDialog(dialog);
  if (dialog.newpsw().isEmpty()) return;
  // Stored only when the gateway took it: else the shop could not log in again.
  if (gateway_->ChangePassword(dialog.newpsw()) != platform::kSmsOk) {
    ui::ShowInfoBox(QStringLiteral("密码修改失败，原密码不变"));
    return;
  }
  PwdMsk->setText(sms::SaveSmsPassword(dm_.conn(), dialog.newpsw()).pass);
}

void TmsgForm::memSendBtnClick() {
  numbersMemo->setPlainText(members_->list().checkedTels());
  PageControl1->setCurrentWidget(customPage_);
}

void TmsgForm::checkNumBtnClick() { CheckNumbersInBox(numbersMemo); }

void TmsgForm::checkContentBtnClick() {
  const QString text = contentMemo->toPlainText();
  if (text.trimmed().isEmpty()) {
    ui::ShowInfoBox(QStringLiteral("请填写短信内容"));
    contentMemo->setFocus();
    return;
  }
  const platform::SmsCheckResult r = gateway_->CheckContent(text);
  if (r.code == platform::kSmsOk)
    contentHintLbl->setText(QStringLiteral("短信内容合法"));
  else if (r.code == platform::kSmsNotConnected)
    ui::ShowInfoBox(QStringLiteral("账号未建立连接"));
  else
    ui::ShowInfoBox(QStringLiteral("%1:%2").arg(r.code).arg(r.reason));
}

void TmsgForm::sendBtnClick() {
  if (!loggedIn_) {
    ui::ShowInfoBox(QStringLiteral("请先登录，然后再发短信"));
    return;
  }
  checkContentBtnClick();  // its messages show; its outcome does not stop the send
  const QString numbers = numbersMemo->toPlainText();
  const QString message = contentMemo->toPlainText();
  const int size = 2 * static_cast<int>(numbers.size());
  const platform::SmsSendResult r = gateway_->MultiSend(sms::NumberLines(numbers), message.trimmed(), size);
  const QString status = sms::GatewayStatusText(r.code);
  statusResult->setText(status);
  sentMemo->setPlainText(r.sent);
  refusedMemo->setPlainText(r.refused);
  resultPanel->setGeometry(customPage_->rect());
  resultPanel->show();
  resultPanel->raise();
  const QString entry = BackOfficeSmsLogEntry(dm_.clock().nowLocal(), UserNameEdt->text(), message, status, r.sent,
                                              r.refused);
  if (!PrependSmsLogEntry(logPath(), entry)) qCWarning(lcBackoffice) << "SMS log not written:" << logPath().c_str();
  queryCredit();
}

std::filesystem::path TmsgForm::logPath() const {
  return std::filesystem::path((dm_.state().AppPath + QLatin1String(kSmsLogFileName)).toStdString());
}

void TmsgForm::refreshLogBtnClick() {
  // No log yet is an empty log: a file that does not read shows nothing.
  std::string text;
  (void)ReadTextFile(logPath(), &text);
  logMemo->setPlainText(QString::fromStdString(text));
}

void TmsgForm::clearLogBtnClick() {
  logMemo->clear();
  if (!ClearSmsLog(logPath())) ui::ShowWarningBox(QStringLiteral("短信记录清除失败"));
}

void TmsgForm::done(int r) {
  logoutBtnClick();
  QDialog::done(r);
}

void TmsgForm::closeEvent(QCloseEvent* e) {
  logoutBtnClick();
  e->accept();
}

QDialog* CreateMsgForm(PageContext& ctx, QWidget* parent) {
  MsgFormOptions o;
  o.runDialog = [&main = ctx.main](QDialog& d) { main.runModal(d); };
  return new TmsgForm(ctx.dm, ctx.main.newSmsGateway(), std::move(o), parent);
}

}  // namespace shop::bo
