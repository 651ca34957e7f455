// 短信群发 against a scripted gateway: the opening login, sends with their
// panel, boxes and log entry, the password change, the log tab.
#include "backoffice/messaging/sms_gateway_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <atomic>

#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/messaging/sms_password_dialog.h"
#include "common/core/text/textfile.h"
#include "platform/sms_gateway.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/fake_sms_gateway.h"

namespace shop::test {
namespace {

// Each test starts from a dx table holding the single account shop1/pw, so the opening login has
// stored credentials to use unless a test clears the table.
class MsgFormTest : public BoTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    shop.conn().exec("DELETE FROM dx");
    shop.conn().exec("INSERT INTO dx (user, pass) VALUES ('shop1', 'pw')");
  }
  // The form is destroyed before the base fixture tears down, so the window and the fake gateway
  // it owns go while the shop's database and pool still exist.
  void TearDown() override {
    form.reset();
    BoTest::TearDown();
  }

  // Builds the fake gateway and lets the test's script adjust it before the form takes ownership.
  // URL opening and modal dialogs are routed to the fixture's hooks instead of the desktop.
  // gateway stays a raw pointer into the fake the form now owns, so it is valid only while form
  // lives. With waitOnOpen set, it waits for the opening gateway calls and the member read to end.
  bo::TmsgForm& open() {
    auto fake = std::make_unique<FakeSmsGateway>();
    gateway = fake.get();
    // The opening test expects the status line to read 12 for these 125 units, so the form does
    // not show this figure unchanged.
    gateway->creditUnits = 125;
    if (script) script(*gateway);
    bo::MsgFormOptions o;
    o.openUrl = [this](const QString& url) { opened << url; };
    o.runDialog = [this](QDialog& d) {
      if (onDialog) onDialog(d);
    };
    form = std::make_unique<bo::TmsgForm>(openDm(), std::move(fake), o);
    if (waitOnOpen) idle();
    return *form;
  }
  // The gateway's calls and the member list's read run on the pool: until
  // the last has answered.
  void idle() {
    EXPECT_TRUE(WaitFor([this] { return !form->gatewayBusy() && !form->membersReading(); }))
        << "a gateway call or the member read never ended";
  }
  // Closes the window and waits for its logout on the pool.
  void closeForm() {
    // The form object outlives close(), so its labels and loggedIn() can still be read afterwards.
    form->close();
    EXPECT_TRUE(shop::WaitForTasks(10000));
  }
  // A missing child fails the test with its name here, before callers dereference the returned
  // pointer.
  template <typename T>
  T* find(const char* name) {
    T* t = form->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  QString label(const char* name) { return find<QLabel>(name)->text(); }
  // Every click waits for idle, so a button that starts a gateway call has had its answer before
  // the next assertion runs.
  void click(const char* name) {
    find<QPushButton>(name)->click();
    idle();
  }
  // Reads the send log dxinfo.txt from the shop's folder. The read's result is ignored, so a
  // missing file leaves the text empty.
  std::string logFile() {
    std::string text;
    (void)ReadTextFile(shop.file("dxinfo.txt").toStdString(), &text);
    return text;
  }

  // The fixed clock gives the send log the timestamp the send test checks.
  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(18, 5, 9))};
  std::function<void(FakeSmsGateway&)> script;
  std::function<void(QDialog&)> onDialog;
  FakeSmsGateway* gateway = nullptr;
  // Cleared by tests that must see the window while its opening calls are still out.
  bool waitOnOpen = true;
  std::unique_ptr<bo::TmsgForm> form;
  QStringList opened;
};

// The opening login passes the whole server list, while a typed login uses only the first server.
// Closing sends Logout and turns the status back to not logged in.
TEST_F(MsgFormTest, OpeningLogsInWithEveryServerAndShowsTheMessagesLeft) {
  open();
  // The login is the first of at least two gateway calls made while opening.
  ASSERT_GE(gateway->calls.size(), 2);
  EXPECT_EQ(gateway->calls[0], QStringLiteral("Login(%1,shop1,pw)").arg(platform::SmsServerList()));
  EXPECT_EQ(label("statusLogin"), "登录状态：已登录");
  EXPECT_EQ(label("statusAccount"), "账号：shop1");
  EXPECT_EQ(label("statusRemain"), "剩余条数：12");
  closeForm();
  EXPECT_EQ(gateway->calls.last(), "Logout");
  EXPECT_EQ(label("statusLogin"), "登录状态：未登录");
  EXPECT_FALSE(form->loggedIn());
}

// The gateway's calls go over the network: on the pool, one at a time,
// with the window live and the status bar naming what it waits for.
class MsgFormHeldCall : public MsgFormTest {
 protected:
  // The hook blocks the pool thread inside the first gateway call only. exchange turns holdNext
  // off atomically, so every later call passes straight through. held tells the test the block has
  // begun, and letGo.wait(false) sleeps until release() stores true and notifies.
  void SetUp() override {
    MsgFormTest::SetUp();
    script = [this](FakeSmsGateway& g) {
      g.onCall = [this] {
        if (!holdNext.exchange(false)) return;
        held.store(true);
        letGo.wait(false);
      };
    };
  }
  // release() runs before the base TearDown, so a call still blocked does not keep the pool thread
  // waiting while the form is destroyed.
  void TearDown() override {
    release();
    MsgFormTest::TearDown();
  }
  void release() {
    letGo.store(true);
    letGo.notify_all();
  }
  // These are atomics because the hook runs on a pool thread while the test reads and writes them
  // on the window's thread.
  std::atomic<bool> holdNext{true};
  std::atomic<bool> held{false};
  std::atomic<bool> letGo{false};
};

TEST_F(MsgFormHeldCall, TheWindowWaitsVisiblyAndStaysLive) {
  waitOnOpen = false;
  open();
  // The opening login is held on the pool.
  ASSERT_TRUE(WaitFor([this] { return held.load(); }));
  // While the login is held, the form reports busy, shows the wait label with the login text and
  // disables every gateway button. The status still reads not logged in.
  EXPECT_TRUE(form->gatewayBusy());
  auto* wait = find<QLabel>("gatewayWaitLbl");
  EXPECT_TRUE(wait->isVisibleTo(form.get()));
  EXPECT_EQ(wait->text(), "正在登录短信网关，请稍候……");
  for (const char* b : {"loginBtn", "balanceBtn", "pswBtn", "sendBtn", "checkContentBtn"})
    EXPECT_FALSE(find<QPushButton>(b)->isEnabled()) << b;
  // A 5 ms timer ticking three times shows the window's event loop keeps running while a gateway
  // call is blocked.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_EQ(label("statusLogin"), "登录状态：未登录");
  // Once released, the login ends, the wait label hides and the status shows logged in with 12
  // left.
  release();
  idle();
  EXPECT_FALSE(wait->isVisibleTo(form.get()));
  EXPECT_TRUE(find<QPushButton>("loginBtn")->isEnabled());
  EXPECT_EQ(label("statusLogin"), "登录状态：已登录");
  EXPECT_EQ(label("statusRemain"), "剩余条数：12");
  // Every call of the window, none on its thread.
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678");
  find<QPlainTextEdit>("contentMemo")->setPlainText("你好");
  // Each click waits for idle, so these calls run one after another on the pool.
  click("sendBtn");
  click("checkContentBtn");
  click("balanceBtn");
  click("loginBtn");
  click("logoutBtn");
  // The form calls runDialog when pswBtn opens the password dialog, and this hook fills and
  // confirms it there.
  onDialog = [](QDialog& d) {
    d.findChild<QLineEdit*>("oldEdt")->setText("pw");
    d.findChild<QLineEdit*>("newEdt")->setText("pw9");
    d.findChild<QLineEdit*>("confirmEdt")->setText("pw9");
    d.findChild<QPushButton*>("confirmBtn")->click();
  };
  click("pswBtn");
  closeForm();
  // QStringList::filter matches substrings, so these lines count calls by name whatever their
  // arguments. Only one click asks for a content check, yet two CheckContent calls are expected.
  EXPECT_EQ(gateway->calls.filter("MultiSend").size(), 1);
  EXPECT_EQ(gateway->calls.filter("CheckContent").size(), 2);
  EXPECT_TRUE(gateway->calls.contains("Logout"));
  EXPECT_TRUE(gateway->calls.contains("ChangePassword(pw9)"));
  // windowThreadCalls counts calls the fake saw on the window's thread; if any occurred, the
  // joined call list is printed.
  EXPECT_EQ(gateway->windowThreadCalls.load(), 0) << gateway->calls.join(u' ').toStdString();
}

// The window closes while its opening login is blocked. After release, the pool finishes the login
// and then logs out, and the exact list shows no call besides these two.
TEST_F(MsgFormHeldCall, ClosingWhileALoginIsOutLogsOutAfterIt) {
  waitOnOpen = false;
  open();
  ASSERT_TRUE(WaitFor([this] { return held.load(); }));
  form->close();
  release();
  EXPECT_TRUE(shop::WaitForTasks(10000));
  // Delivers the answers the pool posted back to the window before loggedIn() is read.
  QCoreApplication::processEvents();
  // Nothing more is asked once the window closed: the login, then its logout.
  EXPECT_EQ(gateway->calls, QStringList({QStringLiteral("Login(%1,shop1,pw)").arg(platform::SmsServerList()),
                                         QStringLiteral("Logout")}));
  EXPECT_FALSE(form->loggedIn());
}

// A login result of -1 fails. The opening attempt stays silent, the button's attempt shows a box,
// and balance and send refuse with their own boxes while logged out.
TEST_F(MsgFormTest, AFailedLoginSaysSoAndTheSendRefuses) {
  script = [](FakeSmsGateway& g) { g.loginResult = -1; };
  open();
  EXPECT_TRUE(prompter.boxes().empty());  // the opening login says nothing
  click("loginBtn");
  EXPECT_EQ(prompter.lastText(), "网络错误或是用户名、密码错误");
  click("balanceBtn");
  EXPECT_EQ(prompter.lastText(), "请先登录再查询余额");
  click("sendBtn");
  EXPECT_EQ(prompter.lastText(), "请先登录，然后再发短信");
}

// Each row reopens the form, destroying the previous form and its fake, with a different dx table
// and login result. The reason lands on the status line, and no box appears.
TEST_F(MsgFormTest, TheStatusLineSaysWhyTheGatewayIsNotLoggedIn) {
  struct Row {
    const char* name;
    bool account;
    int loginResult;
    const char* status;
  };
  for (const Row& r :
       {Row{"no account yet", false, 0, "尚未设置短信账号，请填写短信账号和登录密码后点“登录”"},
        Row{"the stored account fails", true, -1, "短信账号登录失败：网络错误或是用户名、密码错误"},
        Row{"no gateway plug-in", true, platform::kSmsNoPlugin,
            "短信账号登录失败：未安装短信网关插件，无法登录短信账号"}}) {
    shop.conn().exec("DELETE FROM dx");
    if (r.account) shop.conn().exec("INSERT INTO dx (user, pass) VALUES ('shop1', 'pw')");
    // r is captured by reference; open() calls the script at once, while the row is still current.
    script = [&r](FakeSmsGateway& g) { g.loginResult = r.loginResult; };
    open();
    EXPECT_EQ(label("statusLogin"), "登录状态：未登录") << r.name;
    EXPECT_EQ(label("statusResult"), r.status) << r.name;
    EXPECT_TRUE(prompter.boxes().empty()) << r.name;  // said on the status line, not in a box
  }
  // The first login stores the account and clears the hint.
  find<QLineEdit>("UserNameEdt")->setText("shop2");
  find<QLineEdit>("PwdMsk")->setText("pw2");
  // The result is set on the last row's fake, which the still-open form owns, so the typed login
  // succeeds and is saved into dx.
  script = nullptr;
  gateway->loginResult = 0;
  click("loginBtn");
  EXPECT_EQ(label("statusLogin"), "登录状态：已登录");
  EXPECT_EQ(label("statusResult"), "");
  EXPECT_EQ(shop.conn().scalarText("SELECT user || '/' || pass FROM dx"), "shop2/pw2");
}

TEST_F(MsgFormTest, ALoginSavesTheTypedAccount) {
  open();
  find<QLineEdit>("UserNameEdt")->setText("shop2");
  find<QLineEdit>("PwdMsk")->setText("pw2");
  click("loginBtn");
  // A typed login passes only the first server from the list, and its account replaces the stored
  // one.
  EXPECT_EQ(gateway->calls.last(),
            QStringLiteral("Login(%1,shop2,pw2)").arg(platform::FirstSmsServer(platform::SmsServerList())));
  EXPECT_EQ(shop.conn().scalarText("SELECT user || '/' || pass FROM dx"), "shop2/pw2");
}

// code is the gateway's send result, refused the numbers it reports as refused, and status the
// status line expected for that code.
struct SendCase {
  const char* name;
  int code;
  const char* refused;
  const char* status;
};

class MsgFormSendTest : public MsgFormTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(MsgFormSendTest, PanelBoxesAndLogEntry) {
  const SendCase& c = GetParam();
  // [&] holds c, a reference to the test parameter, which outlives the synchronous script call in
  // open().
  script = [&](FakeSmsGateway& g) {
    g.sendResult = c.code;
    g.sendSent = "13812345678";
    g.sendRefused = c.refused;
  };
  open();
  find<QTabWidget>("PageControl1")->setCurrentIndex(1);  // the send is on the custom numbers tab
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678\n13912345678");
  find<QPlainTextEdit>("contentMemo")->setPlainText(" 周末九折 ");
  click("sendBtn");
  // The content reaches MultiSend trimmed, while the log entry below keeps its surrounding spaces.
  EXPECT_EQ(gateway->calls.filter("MultiSend").value(0), "MultiSend(13812345678,13912345678|周末九折|46)");
  EXPECT_EQ(label("statusResult"), QString::fromUtf8(c.status));
  EXPECT_TRUE(find<QWidget>("resultPanel")->isVisibleTo(form.get()));
  EXPECT_EQ(find<QPlainTextEdit>("sentMemo")->toPlainText(), "13812345678");
  EXPECT_EQ(find<QPlainTextEdit>("refusedMemo")->toPlainText(), QString::fromUtf8(c.refused));
  const std::string log = logFile();
  // rfind at position 0 is a starts-with check: the newest entry opens the file, with CRLF line
  // ends and the fixed clock's time.
  EXPECT_EQ(log.rfind("发送时间：2026-03-10,18:05:09\r\n发送账号：shop1\r\n发送内容： 周末九折 \r\n", 0), 0u)
      << log;
  // The entry carries the status text, then the sent numbers, then the refused heading.
  EXPECT_NE(log.find(std::string("发送状态：") + c.status +
                     "\r\n发送成功号码：\r\n13812345678\r\n发送失败号码：\r\n"),
            std::string::npos)
      << log;
  // backBtn hides the result panel again.
  click("backBtn");
  EXPECT_FALSE(find<QWidget>("resultPanel")->isVisibleTo(form.get()));
}

// Codes 7061, 7001 and -2 add their own text after the code, while 99 shows only its code. Each
// case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Codes, MsgFormSendTest,
    ::testing::Values(SendCase{"Sent", 0, "", "发送返回状态码：0,发送成功"},
                      SendCase{"Refused", 7061, "13912345678",
                               "发送返回状态码：7061,部分号码或全部号码群发被拒绝"},
                      SendCase{"DataCheck", 7001, "", "发送返回状态码：7001,数据校验错误"},
                      SendCase{"Empty", -2, "", "发送返回状态码：-2,号码为空或发送内容为空"},
                      SendCase{"Undocumented", 99, "", "发送返回状态码：99"}),
    [](const auto& info) { return std::string(info.param.name); });

// With numbers but no content, the form shows 请填写短信内容 and still makes one MultiSend, whose -2
// answer then fills the status line.
TEST_F(MsgFormTest, AnEmptyTextStillGoesToTheGatewayAfterTheCheckSaysSo) {
  script = [](FakeSmsGateway& g) { g.sendResult = -2; };
  open();
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678");
  click("sendBtn");
  EXPECT_EQ(prompter.boxes().front().text, "请填写短信内容");
  EXPECT_EQ(gateway->calls.filter("MultiSend").size(), 1);
  EXPECT_EQ(label("statusResult"), "发送返回状态码：-2,号码为空或发送内容为空");
}

// Each send is written above the earlier ones, so 第二条 comes before 第一条. The clear button empties
// both the log tab and dxinfo.txt.
TEST_F(MsgFormTest, ASecondSendGoesAboveTheFirstAndClearLeavesAnEmptyLog) {
  open();
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678");
  find<QPlainTextEdit>("contentMemo")->setPlainText("第一条");
  click("sendBtn");
  find<QPlainTextEdit>("contentMemo")->setPlainText("第二条");
  click("sendBtn");
  const std::string log = logFile();
  EXPECT_LT(log.find("第二条"), log.find("第一条"));
  click("refreshLogBtn");
  EXPECT_TRUE(find<QPlainTextEdit>("logMemo")->toPlainText().startsWith("发送时间："));
  click("clearLogBtn");
  EXPECT_TRUE(find<QPlainTextEdit>("logMemo")->toPlainText().isEmpty());
  EXPECT_EQ(shop.readFile("dxinfo.txt").size(), 0);
}

// Without a log file, the refresh shows an empty tab and no box.
TEST_F(MsgFormTest, RefreshWithoutALogShowsAnEmptyLog) {
  open();
  click("refreshLogBtn");
  EXPECT_TRUE(find<QPlainTextEdit>("logMemo")->toPlainText().isEmpty());
  EXPECT_TRUE(prompter.boxes().empty());
}

// The counter counts every line, the bad one included. checkNumBtn reports the first bad number
// and selects it in the editor, and an empty box gets its own prompt. At 61 characters against 60
// allowed, the counter reads -1 rather than stopping at zero.
TEST_F(MsgFormTest, CountersAndTheNumberCheck) {
  open();
  auto* numbers = find<QPlainTextEdit>("numbersMemo");
  numbers->setPlainText("13812345678\n1281234567\n13912345678");
  EXPECT_EQ(label("numCountLbl"), "共:3个手机号");
  click("checkNumBtn");
  EXPECT_EQ(prompter.lastText(), "发现非法手机号:1281234567");
  EXPECT_EQ(numbers->textCursor().selectedText(), "1281234567");
  numbers->setPlainText("13812345678");
  click("checkNumBtn");
  EXPECT_EQ(prompter.lastText(), "检查完成，所有手机号合法");
  numbers->clear();
  click("checkNumBtn");
  EXPECT_EQ(prompter.lastText(), "请输入手机号");
  find<QPlainTextEdit>("contentMemo")->setPlainText(QString(61, QChar(u'好')));
  EXPECT_EQ(label("charsLeftLbl"), "还可以输入-1个字");
}

// checkResult is a code and a text. An unlisted code shows code:text, kSmsNotConnected shows a
// fixed text, and kSmsOk shows no box but a hint label.
TEST_F(MsgFormTest, ContentCheckAnswers) {
  script = [](FakeSmsGateway& g) { g.checkResult = {12, QStringLiteral("含敏感词")}; };
  open();
  find<QPlainTextEdit>("contentMemo")->setPlainText("测试");
  click("checkContentBtn");
  EXPECT_EQ(prompter.lastText(), "12:含敏感词");
  gateway->checkResult = {platform::kSmsNotConnected, {}};
  click("checkContentBtn");
  EXPECT_EQ(prompter.lastText(), "账号未建立连接");
  gateway->checkResult = {platform::kSmsOk, {}};
  click("checkContentBtn");
  EXPECT_EQ(label("contentHintLbl"), "短信内容合法");
}

// Ten members with status -1 are added, each tel ending in its index. Ticking row 3 and then row 1
// still gives 13812345601 before 13812345603, because numbers follow the list's order, not the
// order of ticking. memSendBtn then switches to the custom numbers tab.
TEST_F(MsgFormTest, MembersTickedGoToTheNumberBoxInListOrder) {
  auto& c = shop.conn();
  for (int i = 0; i < 10; ++i)
    c.exec("INSERT INTO member (card_id, name, tel, status) VALUES (?, ?, ?, -1)", "C" + std::to_string(i),
           "会员" + std::to_string(i), "1381234560" + std::to_string(i));
  open();
  auto* all = find<QCheckBox>("selectAllCbx");
  all->setChecked(true);
  EXPECT_EQ(label("countLbl"), "共:10");
  all->setChecked(false);
  EXPECT_EQ(label("countLbl"), "共:0");
  // Rows are ticked directly through the model with CheckStateRole, and countLbl follows the
  // model.
  auto& list = form->findChild<bo::MemberPickPanel*>()->list();
  list.setData(list.index(3, 0), Qt::Checked, Qt::CheckStateRole);
  list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(label("countLbl"), "共:2");
  click("memSendBtn");
  EXPECT_EQ(find<QPlainTextEdit>("numbersMemo")->toPlainText(), "13812345601\n13812345603");
  EXPECT_EQ(find<QTabWidget>("PageControl1")->currentIndex(), 1);
}

// Checked right after construction, before the event loop has run, the read is still pending and
// the tab's controls are disabled.
TEST_F(MsgFormTest, TheMemberListIsReadOffTheWindowsThreadBehindAWait) {
  shop.conn().exec(
      "INSERT INTO member (card_id, name, tel, status) VALUES ('C1', '会员', '13812345600', -1)");
  waitOnOpen = false;
  open();
  // The read's answer comes through the event loop: until then the tab waits.
  EXPECT_TRUE(form->membersReading());
  EXPECT_EQ(label("countLbl"), "正在读取会员，请稍候……");
  EXPECT_FALSE(find<QPushButton>("memSendBtn")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("selectAllCbx")->isEnabled());
  idle();
  EXPECT_EQ(form->findChild<bo::MemberPickPanel*>()->list().rowCount(), 1);
  EXPECT_EQ(label("countLbl"), "共:0");
  EXPECT_TRUE(find<QPushButton>("memSendBtn")->isEnabled());
  EXPECT_TRUE(find<QCheckBox>("selectAllCbx")->isEnabled());
}

// The data module is opened before the table is dropped. open() then builds the form on it, and
// the failed read ends the wait with an error on the count label and an empty list.
TEST_F(MsgFormTest, AMemberListThatDoesNotReadSaysSo) {
  openDm();
  // Gone after the data module opened: the list's statement fails.
  shop.conn().exec("DROP TABLE member");
  open();
  EXPECT_FALSE(form->membersReading());
  EXPECT_TRUE(label("countLbl").startsWith("会员读取失败：")) << label("countLbl").toStdString();
  EXPECT_EQ(form->findChild<bo::MemberPickPanel*>()->list().rowCount(), 0);
}

// message is the box text expected after the change.
struct PasswordChangeCase {
  const char* name;
  int gatewayAnswer;
  const char* storedAfter;
  const char* message;  // "" for none
};

class MsgFormPasswordTest : public MsgFormTest, public ::testing::WithParamInterface<PasswordChangeCase> {};

// The gateway's answer decides the stored password: 0 stores pw9 with no box, while 5 keeps pw and
// reports the failure.
TEST_P(MsgFormPasswordTest, StoredOnlyWhenTheGatewayTookIt) {
  const PasswordChangeCase& c = GetParam();
  script = [&](FakeSmsGateway& g) { g.changePasswordResult = c.gatewayAnswer; };
  onDialog = [](QDialog& d) {
    d.findChild<QLineEdit*>("oldEdt")->setText("pw");
    d.findChild<QLineEdit*>("newEdt")->setText("pw9");
    d.findChild<QLineEdit*>("confirmEdt")->setText("pw9");
    d.findChild<QPushButton*>("confirmBtn")->click();
  };
  open();
  click("pswBtn");
  EXPECT_TRUE(gateway->calls.contains("ChangePassword(pw9)"));
  EXPECT_EQ(shop.conn().scalarText("SELECT pass FROM dx"), c.storedAfter);
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(Answers, MsgFormPasswordTest,
                         ::testing::Values(PasswordChangeCase{"Taken", 0, "pw9", ""},
                                           PasswordChangeCase{"Refused", 5, "pw",
                                                              "密码修改失败，原密码不变"}),
                         [](const auto& info) { return std::string(info.param.name); });

// TpsweditForm gets the stored password. confirmClick with a wrong old one shows the refusal,
// leaves newpsw empty and does not accept, so result() stays 0.
TEST_F(MsgFormTest, PasswordDialogRefusesAWrongOldPasswordAndKeepsItOpen) {
  bo::TpsweditForm d("pw");
  d.findChild<QLineEdit*>("oldEdt")->setText("xx");
  d.findChild<QLineEdit*>("newEdt")->setText("a");
  d.findChild<QLineEdit*>("confirmEdt")->setText("a");
  d.confirmClick();
  EXPECT_EQ(prompter.lastText(), "原密码不正确，请重新输入");
  EXPECT_TRUE(d.newpsw().isEmpty());
  EXPECT_EQ(d.result(), 0);
}

// The two site buttons hand their URLs to openUrl, which here only records them.
TEST_F(MsgFormTest, RegistrationAndRechargeOpenTheSite) {
  open();
  click("regBtn");
  click("payBtn");
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[0].endsWith("/dx/reg.htm"));
  EXPECT_TRUE(opened[1].endsWith("/dx/pay.htm"));
}

}  // namespace
}  // namespace shop::test
