// The till's SMS window.
#include "cashier/notices/sms_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/core/text/textfile.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_sms_gateway.h"
#include "tests/support/scripted_prompter.h"

namespace shop::till::test {
namespace {

// Builds a TmsgForm on a shared gateway line wired to the fake gateway, with a login flag and the
// dxinfo.txt log path. The fixed clock pins the time shown in the history and the log, and the
// prompter records messages instead of showing them.
class MsgFormTest : public ::testing::Test {
 protected:
  std::unique_ptr<TmsgForm> make(bool loggedIn = true) {
    // The gateway is attached before construction, so the form's line already points at the fake.
    line->gateway = &gateway;
    return std::make_unique<TmsgForm>(TmsgForm::Input{line, loggedIn, shop.file("dxinfo.txt")});
  }
  // Sends on the task pool: the window says so, then shows the answer.
  void send(TmsgForm& f) {
    auto* button = f.findChild<QPushButton*>("fasongBtn");
    button->click();
    // Right after the click the button is disabled and the label shows the sending text. Waiting
    // until the button is enabled again marks the end of the send.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(f.findChild<QLabel*>("Lbl")->text(), "正在发送短信，请稍候");
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
  }
  shop::test::TempShop shop;
  shop::test::FakeSmsGateway gateway;
  std::shared_ptr<SmsGatewayLine> line = std::make_shared<SmsGatewayLine>();
  shop::test::ScriptedPrompter prompter;
  shop::test::FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7))};
};

TEST_F(MsgFormTest, PhoneBoxTakesDigitsOnlyAndEnterMovesOn) {
  auto f = make();
  f->show();
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  auto* no = f->findChild<QLineEdit*>("NoEdit");
  auto* memo = f->findChild<QPlainTextEdit*>("neirongMemo");
  no->setFocus();
  // Letters, the dash and the space are dropped as they are typed, leaving only digits.
  QTest::keyClicks(no, "13a8-0 0");
  EXPECT_EQ(no->text(), "13800");
  QTest::keyClick(no, Qt::Key_Backspace);
  EXPECT_EQ(no->text(), "1380");
  EXPECT_EQ(memo->toPlainText(), "输入短信内容");
  // Return in the number box moves focus to the message box.
  QTest::keyClick(no, Qt::Key_Return);
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->toPlainText(), "");  // the prompt goes when the box is entered
}

TEST_F(MsgFormTest, CounterFollowsTheMessage) {
  auto f = make();
  auto* memo = f->findChild<QPlainTextEdit*>("neirongMemo");
  // The counter counts characters, not bytes: two Chinese characters plus three letters make 5.
  memo->setPlainText("你好abc");
  EXPECT_EQ(f->findChild<QLabel*>("Lbl")->text(), "已输入5个字符");
}

TEST_F(MsgFormTest, SuccessAddsTheHistoryLine) {
  auto f = make();
  f->findChild<QLineEdit*>("NoEdit")->setText("13800000001");
  f->findChild<QPlainTextEdit*>("neirongMemo")->setPlainText("明天休息");
  send(*f);
  EXPECT_EQ(gateway.calls, QStringList({"MultiSend(13800000001|明天休息|100)"}));
  // On success the history box gets the time between dashes and then the message, the input box is
  // cleared, and the label reports success.
  EXPECT_EQ(f->findChild<QPlainTextEdit*>("sMemo1")->toPlainText(), "-09:08:07-------\n明天休息");
  EXPECT_EQ(f->findChild<QPlainTextEdit*>("neirongMemo")->toPlainText(), "");
  EXPECT_EQ(f->findChild<QLabel*>("Lbl")->text(), "发送成功");
  std::string log;
  ASSERT_TRUE(ReadTextFile(shop.file("dxinfo.txt").toStdString(), &log));
  // rfind from position 0 tests that the log starts with the new entry.
  EXPECT_EQ(log.rfind("发送时间：2024-05-01,09:08:07\r\n发送内容：明天休息\r\n发送状态：发送成功\r\n", 0),
            0u);
}

TEST_F(MsgFormTest, RefusedSendKeepsTheMessage) {
  // A non-zero gateway result leaves the history empty and the message in place, and the label
  // shows the code with its meaning.
  gateway.sendResult = 7001;
  auto f = make();
  f->findChild<QLineEdit*>("NoEdit")->setText("1");
  f->findChild<QPlainTextEdit*>("neirongMemo")->setPlainText("x");
  send(*f);
  EXPECT_EQ(f->findChild<QPlainTextEdit*>("sMemo1")->toPlainText(), "");
  EXPECT_EQ(f->findChild<QPlainTextEdit*>("neirongMemo")->toPlainText(), "x");
  EXPECT_EQ(f->findChild<QLabel*>("Lbl")->text(), "发送返回状态码：7001,数据校验错误");
}

TEST_F(MsgFormTest, NotLoggedIn) {
  auto f = make(false);
  // Without login the button starts disabled. Calling the click handler directly only prompts:
  // nothing is sent and no log is written.
  EXPECT_FALSE(f->findChild<QPushButton*>("fasongBtn")->isEnabled());
  f->fasongBtnClick();
  EXPECT_EQ(prompter.lastText(), "请先登录，然后再发短信");
  EXPECT_TRUE(gateway.calls.isEmpty());
  EXPECT_FALSE(QFile::exists(shop.file("dxinfo.txt")));
}

}  // namespace
}  // namespace shop::till::test
