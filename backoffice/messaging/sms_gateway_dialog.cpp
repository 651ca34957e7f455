/*
 * Runs the plug-in SMS gateway dialog. Login, logout, credit, password change, content check and
 * send each go through callGateway, which queues them in pending_ and runs one at a time on the
 * task pool against the shared Line. Each pool call takes Line's timed lock, gives up after
 * kGatewayCallWait, and is skipped once Line::session has moved on, which logoutOnClose does when
 * the window closes. While a call is out, the gateway buttons are disabled and a wait label shows.
 * Its answer is applied on the dialog side only for the same session, and then the next queued
 * call starts. Sends are logged to a file beside the application, which the log tab reads and
 * clears.
 */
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
#include <atomic>
#include <chrono>
#include <mutex>

#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/messaging/sms_password_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/kept_connection.h"
#include "common/core/logging.h"
#include "common/core/settings.h"
#include "common/core/text/sms_log.h"
#include "common/core/text/textfile.h"
#include "common/services/messaging/sms_messaging.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::bo {

namespace {

// Auto-default is off so that Enter in a box does not click the first button in the window.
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

// The web base setting followed by path; an empty path gives the base itself.
QString SmsSite(const char* path) {
  return QString::fromStdString(Setting(BuildSetting::WebBase)) + QLatin1String(path);
}

// How long a call waits for the one before it (a plug-in that hangs holds
// the gateway) before it counts as not made.
constexpr std::chrono::seconds kGatewayCallWait{15};

}  // namespace

// The gateway, shared by the window and its calls on the pool, with the lock
// every call takes. loggedIn is the gateway's own state (under the lock);
// closing the window raises session, and calls made before that are not made.
struct TmsgForm::Line {
  // Line owns the gateway, so a pool task still holding line_ keeps it alive after the dialog is
  // destroyed.
  std::unique_ptr<platform::SmsGateway> gateway;
  // A timed mutex so a pool call can wait a bounded time for the previous call instead of blocking
  // forever.
  std::timed_mutex lock;
  bool loggedIn = false;
  // Atomic because the dialog side reads and bumps it without taking lock while pool tasks read
  // it.
  std::atomic<int> session{0};
};

// line_ exists before the gateway is moved into it. An empty runDialog falls back to a plain exec.
TmsgForm::TmsgForm(TDM& dm, std::unique_ptr<platform::SmsGateway> gateway, MsgFormOptions options,
                   QWidget* parent)
    : QDialog(parent), dm_(dm), line_(std::make_shared<Line>()), options_(std::move(options)) {
  line_->gateway = std::move(gateway);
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
  auto* regText =
      Label("regTextLbl",
            QStringLiteral("开通短信群发功能，请先注册短信账号，然后给账号充值，充值后登录就可以发短信了。"
                           "更多内容请访问："),
            reg);
  regText->setWordWrap(true);
  auto* link = new QLabel(reg);
  link->setObjectName("smsSiteLink");
  // The URL is HTML-escaped because this label is rich text, unlike those made by Label.
  link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(SmsSite("").toHtmlEscaped()));
  link->setTextFormat(Qt::RichText);
  // Link clicks go through options_.openUrl, the same opener as the register and pay buttons.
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
  // The wait label is a permanent widget, shown only while a gateway call is out.
  waitLbl = Label("gatewayWaitLbl", {}, status);
  waitLbl->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  waitLbl->hide();
  status->addPermanentWidget(waitLbl);
  status->addWidget(statusLogin);
  status->addWidget(statusAccount);
  status->addWidget(statusRemain);
  status->addWidget(statusResult, 1);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(PageControl1, 1);
  v->addWidget(status);

  // Only these buttons are disabled during a gateway call; register, pay, number check and the log
  // buttons stay usable.
  gatewayButtons_ = {login, logoutBtn, balance, psw, checkContent, send};
  ui::ConnectGuarded(login, &QPushButton::clicked, this, [this] { loginBtnClick(); });
  ui::ConnectGuarded(logoutBtn, &QPushButton::clicked, this, [this] { logoutBtnClick(); });
  ui::ConnectGuarded(balance, &QPushButton::clicked, this, [this] { balanceBtnClick(); });
  ui::ConnectGuarded(psw, &QPushButton::clicked, this, [this] { pswBtnClick(); });
  ui::ConnectGuarded(regBtn, &QPushButton::clicked, this,
                     [this] { options_.openUrl(SmsSite("/dx/reg.htm")); });
  ui::ConnectGuarded(payBtn, &QPushButton::clicked, this,
                     [this] { options_.openUrl(SmsSite("/dx/pay.htm")); });
  ui::ConnectGuarded(members_->sendButton(), &QPushButton::clicked, this, [this] { memSendBtnClick(); });
  ui::ConnectGuarded(checkNum, &QPushButton::clicked, this, [this] { checkNumBtnClick(); });
  ui::ConnectGuarded(checkContent, &QPushButton::clicked, this, [this] { checkContentBtnClick(); });
  ui::ConnectGuarded(send, &QPushButton::clicked, this, [this] { sendBtnClick(); });
  connect(back, &QPushButton::clicked, resultPanel, &QWidget::hide);
  ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { refreshLogBtnClick(); });
  ui::ConnectGuarded(clear, &QPushButton::clicked, this, [this] { clearLogBtnClick(); });
  connect(numbersMemo, &QPlainTextEdit::textChanged, this, [this] {
    numCountLbl->setText(
        sms::NumberCountText(static_cast<int>(sms::NumberLines(numbersMemo->toPlainText()).size())));
  });
  connect(contentMemo, &QPlainTextEdit::textChanged, this,
          [this] { charsLeftLbl->setText(sms::CharsLeftText(contentMemo->toPlainText())); });

  // The opening login and the member read run guarded, so a failure there does not stop
  // construction.
  ui::Guarded([&] { FormCreate(); });
}

// done or closeEvent may already have run logoutOnClose. The second run bumps session again and
// queues a logout that returns early, because loggedIn is false by then.
TmsgForm::~TmsgForm() { logoutOnClose(); }

// Wraps a gateway call in a start function queued in pending_; calling_ keeps a single call out at
// a time. done receives failed when the lock wait timed out, the session changed before the call,
// or the task failed. It runs only while the session is still the one seen at start.
template <typename Result>
void TmsgForm::callGateway(const QString& waitText, std::function<Result(Line&)> call, Result failed,
                           std::function<void(const Result&)> done) {
  pending_.push_back(
      [this, waitText, call = std::move(call), failed = std::move(failed), done = std::move(done)] {
        calling_ = true;
        waitLbl->setText(waitText);
        waitLbl->show();
        for (QWidget* b : gatewayButtons_) b->setEnabled(false);
        setCursor(Qt::BusyCursor);
        // The session is read when the call starts, not when it is queued.
        const int session = line_->session.load();
        RunTask(
            this,
            [line = line_, call, session]() -> std::optional<Result> {
              std::unique_lock<std::timed_mutex> hold(line->lock, kGatewayCallWait);
              if (!hold.owns_lock()) {
                qCWarning(lcSms) << "SMS gateway call not made: the call before it has not ended";
                return std::nullopt;
              }
              // The window closed meanwhile: its logout comes next, nothing else.
              if (line->session.load() != session) return std::nullopt;
              return call(*line);
            },
            [this, failed, done, session](TaskResult<std::optional<Result>> r) {
              // callEnded clears calling_ first, so a call that done queues (login queues
              // queryCredit) starts at once. The startNextCall below then finds calling_ set and
              // does nothing.
              callEnded();
              // An answer that comes after the window closed changes nothing in it.
              if (session == line_->session.load()) {
                const bool made = r.ok() && r.value->has_value();
                ui::Guarded([&] { done(made ? **r.value : failed); });
              }
              startNextCall();
            });
      });
  // When no call is out, the new one starts right away; otherwise it waits for the current call's
  // reply.
  if (!calling_) startNextCall();
}

void TmsgForm::startNextCall() {
  if (calling_ || pending_.empty()) return;
  // The front is moved out and popped before running, because running it may push more calls onto
  // the queue.
  std::function<void()> next = std::move(pending_.front());
  pending_.pop_front();
  next();
}

void TmsgForm::callEnded() {
  calling_ = false;
  waitLbl->hide();
  for (QWidget* b : gatewayButtons_) b->setEnabled(true);
  unsetCursor();
}

// Shows the logged-out status, then fills the boxes from the stored account. A stored user starts
// the opening login. Members are read either way, without waiting for the login.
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
    callGateway<int>(
        QStringLiteral("正在登录短信网关，请稍候……"),
        [servers = platform::SmsServerList(), user = account.user, pass = account.pass](Line& l) {
          // l.loggedIn is written under the lock on the pool; loggedIn_ is the dialog's own copy,
          // set in done.
          const int code = l.gateway->Login(servers, user, pass);
          l.loggedIn = code == platform::kSmsOk;
          return code;
        },
        platform::kSmsNotConnected,
        [this, user = account.user](const int& code) {
          loggedIn_ = code == platform::kSmsOk;
          if (loggedIn_) {
            statusLogin->setText(QStringLiteral("登录状态：已登录"));
            statusAccount->setText(QStringLiteral("账号：") + user);
            // A successful opening login queues the credit query straight after it.
            queryCredit();
          } else {
            statusResult->setText(QStringLiteral("短信账号登录失败：") + SmsLoginFailureText(code));
          }
        });
  }
  readMembers();
}

bool TmsgForm::membersReading() const { return members_->reading(); }

void TmsgForm::readMembers() { members_->readMembers(dm_.jobConnection(), &sms::SmsMembers); }

void TmsgForm::showLoggedOut() {
  statusLogin->setText(QStringLiteral("登录状态：未登录"));
  statusAccount->setText(QStringLiteral("账号："));
  statusRemain->setText(QStringLiteral("剩余条数："));
}

// A failed or timed-out query gives 0 units. The line shows units divided by kSmsUnitsPerMessage
// using integer division, so any remainder is dropped.
void TmsgForm::queryCredit() {
  callGateway<qint32>(
      QStringLiteral("正在查询剩余条数……"),
      [](Line& l) {
        qint32 units = 0;
        // An unanswered query leaves the units at 0, which is what the line shows.
        if (l.gateway->QueryCredit(&units) != platform::kSmsOk) qCWarning(lcSms) << "SMS credit query failed";
        return units;
      },
      0,
      [this](const qint32& units) {
        statusRemain->setText(QStringLiteral("剩余条数：%1").arg(units / platform::kSmsUnitsPerMessage));
      });
}

// Unlike the opening login, this one uses only the first server of the list. A failure shows a
// box, and the account is saved only after a successful login.
void TmsgForm::loginBtnClick() {
  const QString user = UserNameEdt->text(), pass = PwdMsk->text();
  callGateway<int>(
      QStringLiteral("正在登录短信网关，请稍候……"),
      [server = platform::FirstSmsServer(platform::SmsServerList()), user, pass](Line& l) {
        const int code = l.gateway->Login(server, user, pass);
        l.loggedIn = code == platform::kSmsOk;
        return code;
      },
      platform::kSmsNotConnected,
      [this, user, pass](const int& code) {
        loggedIn_ = code == platform::kSmsOk;
        if (!loggedIn_) {
          ui::ShowInfoBox(SmsLoginFailureText(code));
          return;
        }
        statusLogin->setText(QStringLiteral("登录状态：已登录"));
        statusAccount->setText(QStringLiteral("账号：") + user);
        statusResult->clear();
        // The account read back is what the boxes already show.
        (void)sms::SaveSmsAccount(dm_.conn(), user, pass);
      });
}

// Drops queued calls and bumps session, so a call already out skips its work and its reply changes
// nothing. The logout runs as a detached pool task, so closing does not wait on the gateway.
void TmsgForm::logoutOnClose() {
  pending_.clear();
  loggedIn_ = false;
  line_->session.fetch_add(1);
  // After any call still out; not at all when the gateway never logged in.
  RunDetachedTask([line = line_] {
    std::unique_lock<std::timed_mutex> hold(line->lock, kGatewayCallWait);
    if (!hold.owns_lock()) {
      qCWarning(lcSms) << "SMS gateway not logged out: the call before it has not ended";
      return;
    }
    if (!line->loggedIn) return;
    if (line->gateway->Logout() != platform::kSmsOk) qCWarning(lcSms) << "SMS gateway logout failed";
    line->loggedIn = false;
  });
}

// Does nothing unless logged in. The dialog shows logged out whatever code the gateway returns,
// and the gateway flag is cleared too.
void TmsgForm::logoutBtnClick() {
  if (!loggedIn_) return;
  callGateway<int>(
      QStringLiteral("正在注销……"),
      [](Line& l) {
        const int code = l.gateway->Logout();
        if (code != platform::kSmsOk) qCWarning(lcSms) << "SMS gateway logout failed";
        l.loggedIn = false;
        return code;
      },
      platform::kSmsNotConnected,
      [this](const int&) {
        loggedIn_ = false;
        showLoggedOut();
      });
}

void TmsgForm::balanceBtnClick() {
  if (!loggedIn_) {
    ui::ShowInfoBox(QStringLiteral("请先登录再查询余额"));
    return;
  }
  queryCredit();
}

// The stored password seeds the dialog, which runs through runDialog. An empty new password stops
// here without calling the gateway.
void TmsgForm::pswBtnClick() {
  const SmsAccount stored = ReadSmsAccount(dm_.conn());
  TpsweditForm dialog(stored.pass, this);
  options_.runDialog(dialog);
  const QString newPass = dialog.newpsw();
  if (newPass.isEmpty()) return;
  callGateway<int>(
      QStringLiteral("正在修改短信账号密码……"),
      [newPass](Line& l) { return l.gateway->ChangePassword(newPass); }, platform::kSmsNotConnected,
      [this, newPass](const int& code) {
        // Stored only when the gateway took it: else the shop could not log in again.
        if (code != platform::kSmsOk) {
          ui::ShowInfoBox(QStringLiteral("密码修改失败，原密码不变"));
          return;
        }
        // The box shows the password as saved.
        PwdMsk->setText(sms::SaveSmsPassword(dm_.conn(), newPass).pass);
      });
}

void TmsgForm::memSendBtnClick() {
  numbersMemo->setPlainText(members_->list().checkedTels());
  PageControl1->setCurrentWidget(customPage_);
}

void TmsgForm::checkNumBtnClick() { CheckNumbersInBox(numbersMemo); }

void TmsgForm::checkContentBtnClick() { checkContent({}); }

// then runs on every path: after the empty-text box, and after any gateway answer, including an
// unmade call. Text of only spaces counts as empty.
void TmsgForm::checkContent(std::function<void()> then) {
  const QString text = contentMemo->toPlainText();
  if (text.trimmed().isEmpty()) {
    ui::ShowInfoBox(QStringLiteral("请填写短信内容"));
    contentMemo->setFocus();
    if (then) then();
    return;
  }
  callGateway<platform::SmsCheckResult>(
      QStringLiteral("正在检查短信内容……"), [text](Line& l) { return l.gateway->CheckContent(text); },
      platform::SmsCheckResult{platform::kSmsNotConnected, {}},
      [this, then](const platform::SmsCheckResult& r) {
        if (r.code == platform::kSmsOk)
          contentHintLbl->setText(QStringLiteral("短信内容合法"));
        else if (r.code == platform::kSmsNotConnected)
          ui::ShowInfoBox(QStringLiteral("账号未建立连接"));
        else
          ui::ShowInfoBox(QStringLiteral("%1:%2").arg(r.code).arg(r.reason));
        if (then) then();
      });
}

void TmsgForm::sendBtnClick() {
  // This checks the dialog's copy of the login state, not the gateway's own.
  if (!loggedIn_) {
    ui::ShowInfoBox(QStringLiteral("请先登录，然后再发短信"));
    return;
  }
  // What was typed when 发送短信 was pressed is what goes.
  const QString numbers = numbersMemo->toPlainText();
  const QString message = contentMemo->toPlainText();
  // The check's messages show; its outcome does not stop the send.
  checkContent([this, numbers, message] { send(numbers, message); });
}

namespace {
// made is false only in the failed value, so done can tell an unmade call from a gateway answer.
struct GatewaySendOutcome {
  bool made = false;
  platform::SmsSendResult result;
  QString status;
};
}  // namespace

// size is twice the numbers text's length in QChars and is passed as it stands as MultiSend's
// third argument; a 24-character text gives 48. The account and time are taken now, on the dialog
// side.
void TmsgForm::send(const QString& numbers, const QString& message) {
  const int size = 2 * static_cast<int>(numbers.size());
  const QString account = UserNameEdt->text();
  const QDateTime now = dm_.clock().nowLocal();
  const std::filesystem::path log = logPath();
  callGateway<GatewaySendOutcome>(
      QStringLiteral("正在发送短信，请稍候……"),
      [lines = sms::NumberLines(numbers), numbers, message, size, account, now, log](Line& l) {
        GatewaySendOutcome o;
        o.made = true;
        // The message is trimmed for sending, but the log entry below gets it untrimmed.
        o.result = l.gateway->MultiSend(lines, message.trimmed(), size);
        o.status = sms::GatewayStatusText(o.result.code);
        const QString entry =
            BackOfficeSmsLogEntry(now, account, message, o.status, o.result.sent, o.result.refused);
        // A log that cannot be written only logs a warning; the send result is still shown.
        if (!PrependSmsLogEntry(log, entry)) qCWarning(lcBackoffice) << "SMS log not written:" << log.c_str();
        return o;
      },
      GatewaySendOutcome{},
      [this](const GatewaySendOutcome& o) {
        if (!o.made) {
          ui::ShowWarningBox(QStringLiteral("短信网关没有应答，短信没有发出，请稍后再试"));
          return;
        }
        statusResult->setText(o.status);
        sentMemo->setPlainText(o.result.sent);
        refusedMemo->setPlainText(o.result.refused);
        // The panel is sized to the page each time and raised over the page's other children.
        resultPanel->setGeometry(customPage_->rect());
        resultPanel->show();
        resultPanel->raise();
        // The credit is queried after every answered send.
        queryCredit();
      });
}

std::filesystem::path TmsgForm::logPath() const {
  // AppPath and the file name are joined with no separator added.
  return std::filesystem::path((dm_.state().AppPath + QLatin1String(kSmsLogFileName)).toStdString());
}

void TmsgForm::refreshLogBtnClick() {
  // No log yet is an empty log: a file that does not read shows nothing.
  std::string text;
  (void)ReadTextFile(logPath(), &text);
  logMemo->setPlainText(QString::fromStdString(text));
}

// The memo is cleared first, so it stays empty even when clearing the file fails.
void TmsgForm::clearLogBtnClick() {
  logMemo->clear();
  if (!ClearSmsLog(logPath())) ui::ShowWarningBox(QStringLiteral("短信记录清除失败"));
}

// Both done and closeEvent show the logged-out status and log out. Both can run for the same
// close, and the second logout then returns early.
void TmsgForm::done(int r) {
  if (loggedIn_) showLoggedOut();
  logoutOnClose();
  QDialog::done(r);
}

void TmsgForm::closeEvent(QCloseEvent* e) {
  if (loggedIn_) showLoggedOut();
  logoutOnClose();
  e->accept();
}

// runDialog captures ctx.main by reference, so the main window must outlive the form; the gateway
// comes from main.newSmsGateway.
QDialog* CreateMsgForm(PageContext& ctx, QWidget* parent) {
  MsgFormOptions o;
  o.runDialog = [&main = ctx.main](QDialog& d) { main.runModal(d); };
  return new TmsgForm(ctx.dm, ctx.main.newSmsGateway(), std::move(o), parent);
}

}  // namespace shop::bo
