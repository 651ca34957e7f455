// The day brief window: its figures, the pages behind the links, tomorrow's
// birthdays in the highlight colour, the greeting kept in 生日短信.txt and
// the send on the task pool with the count of accepted messages.
#include "cashier/brief/day_brief_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "cashier/notices/sms_send.h"
#include "common/core/background.h"
#include "common/core/text/textfile.h"
#include "common/ui/datagrid.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till/sale_window_fixture.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

namespace {

// 2026-05-01 is lunar 3-15; tomorrow is 5月2日.
class BriefWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = shop.conn();
    // L1 has a lunar birthday on today's lunar date, S1 a solar one today with a ten-digit phone,
    // and T1 a solar one tomorrow; L1's addup of 100 minus exchange of 30 gives the 70 points
    // checked later.
    c.exec(
        "INSERT INTO member (card_id, name, tel, birthday, lunar, addup, exchange, buy_times) VALUES "
        "('L1', '农历', '13800000001', '3月15日', -1, 100, 30, 2), "
        "('S1', '十位', '1380000000', '5月1日', 0, 0, 0, 0), "
        "('T1', '明天', '13800000003', '5月2日', 0, 0, 0, 0)");
    // Order 1 is yesterday and order 2 today. Order 3 is in April, so only order 2 counts toward
    // this month.
    c.exec(
        "INSERT INTO orderlist (order_id, total_money, order_date) VALUES "
        "('1', 12.5, '2026-04-30 10:00:00'), ('2', 20, '2026-05-01 09:00:00'), ('3', 1, '2026-04-01')");
    // Both goods have one unit in stock, but B is hidden, so the low-stock figure counts only A.
    c.exec(
        "INSERT INTO goods (barcode, name, amount, hide, g_type) VALUES ('A', '少', 1, 0, 1), ('B', '藏', 1, "
        "-1, 1)");
    gateway = std::make_shared<SmsGatewayLine>();
    gateway->gateway = &fake;
  }
  // Waits for the send tasks so none is still running when the fixture's gateway and database go
  // away.
  void TearDown() override { WaitForTasks(5000); }

  // ready and loggedIn decide which send path the form sees; the status callback stores the text
  // so tests can read the status line.
  TbirthRemindForm::Input input(bool ready, bool loggedIn) {
    TbirthRemindForm::Input in;
    in.appPath = shop.dir();
    in.shopName = QStringLiteral("小店");
    in.smsReady = ready;
    in.smsLoggedIn = loggedIn;
    in.sms = gateway;
    in.smsLogPath = shop.file("dxinfo.txt");
    in.setStatus = [this](const QString& s) { status = s; };
    return in;
  }
  // After the tasks finish, the event loop runs so that whatever they posted back is handled
  // before the test checks.
  void finishTasks() {
    WaitForTasks(5000);
    QCoreApplication::processEvents();
  }

  // Declared before the shop and the form so that the form reads 2026-05-01 15:00 as now.
  shop::test::FixedClock clock{QDateTime(QDate(2026, 5, 1), QTime(15, 0))};
  shop::test::TempShop shop;
  shop::test::ScriptedPrompter prompter;
  shop::test::FakeSmsGateway fake;
  std::shared_ptr<SmsGatewayLine> gateway;
  QString status;
};

TEST_F(BriefWindow, TheOverviewShowsTheDaysFigures) {
  TbirthRemindForm form(shop.conn(), input(false, false));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("日简报"));
  EXPECT_EQ(Part<QLabel>(form, "Label1")->text(), QStringLiteral("昨天营业额：￥12.50"));
  EXPECT_EQ(Part<QLabel>(form, "Label2")->text(), QStringLiteral("今天营业额：￥20.00"));
  EXPECT_EQ(Part<QLabel>(form, "Label3")->text(), QStringLiteral("本月营业额：￥20.00"));
  EXPECT_EQ(Part<QLabel>(form, "Label4")->text(), QStringLiteral("低库存商品： 1 个"));
  // Three members: L1 and S1 today and T1 tomorrow.
  EXPECT_EQ(Part<QLabel>(form, "Label5")->text(), QStringLiteral("有3个会员即将过生日"));
  EXPECT_EQ(Part<QTabWidget>(form, "sPageControl1")->currentWidget()->objectName(), "sTabSheet3");

  form.Label6Click();
  EXPECT_EQ(Part<QTabWidget>(form, "sPageControl1")->currentWidget()->objectName(), "sTabSheet4");
  // The low-stock page holds one row, matching the count on Label4.
  EXPECT_EQ(Part<ui::DataGrid>(form, "DBGridEh2")->model()->rowCount(), 1);
  QTest::mouseClick(Part<QPushButton>(form, "backBtn"), Qt::LeftButton);
  EXPECT_EQ(Part<QTabWidget>(form, "sPageControl1")->currentWidget()->objectName(), "sTabSheet3");
}

TEST_F(BriefWindow, TodaysListSetsTheStatusLineAndTomorrowsIsHighlighted) {
  TbirthRemindForm form(shop.conn(), input(false, false));
  form.Label7Click();
  auto* today = Part<ui::DataGrid>(form, "memberGrid");
  ASSERT_EQ(today->model()->rowCount(), 2);
  // L1 comes first among today's two rows, and its points are addup minus exchange.
  EXPECT_EQ(today->model()->index(0, kBmName).data().toString(), QStringLiteral("农历"));
  EXPECT_EQ(today->model()->index(0, kBmJifen).data().toString(), "70");
  EXPECT_EQ(status, QStringLiteral("今明日2位会员过生日"));
  EXPECT_FALSE(today->model()->index(0, kBmName).data(Qt::BackgroundRole).isValid());

  Part<QTabWidget>(form, "sPageControl2")->setCurrentIndex(1);
  auto* tomorrow = Part<ui::DataGrid>(form, "DBGridEh1");
  ASSERT_EQ(tomorrow->model()->rowCount(), 1);
  EXPECT_EQ(tomorrow->model()->index(0, kBmCard).data().toString(), "T1");
  EXPECT_EQ(tomorrow->model()->index(0, kBmLunar).data(Qt::BackgroundRole).value<QColor>(),
            kTomorrowBirthdayColour);
  // The colour is packed with red in the low byte and blue in the high byte, and the result must
  // equal this integer.
  EXPECT_EQ(kTomorrowBirthdayColour.red() + kTomorrowBirthdayColour.green() * 256 +
                kTomorrowBirthdayColour.blue() * 65536,
            15780518);
}

TEST_F(BriefWindow, TomorrowCrossesTheYearAndTheLunarNewYear) {
  shop.conn().exec(
      "INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES "
      "('N1', '元旦', '13800000011', '1月1日', 0), ('N2', '春节', '13800000012', '1月1日', -1)");
  struct Row {
    const char* name;
    QDate today;
    QStringList tomorrowCards;
  };
  const Row rows[] = {
      {"new year's eve of the solar year", QDate(2026, 12, 31), {"N1"}},
      {"the last day of the lunar year", QDate(2025, 1, 28), {"N2"}},
      {"an ordinary day", QDate(2026, 7, 7), {}},
  };
  // The clock is set before each form is built, so every pass lists tomorrow from its own date.
  for (const Row& r : rows) {
    clock.set(QDateTime(r.today, QTime(9, 0)));
    TbirthRemindForm form(shop.conn(), input(false, false));
    form.Label7Click();
    Part<QTabWidget>(form, "sPageControl2")->setCurrentIndex(1);
    QAbstractItemModel* m = Part<ui::DataGrid>(form, "DBGridEh1")->model();
    QStringList cards;
    for (int row = 0; row < m->rowCount(); ++row) cards << m->index(row, kBmCard).data().toString();
    EXPECT_EQ(cards, r.tomorrowCards) << r.name;
  }
}

TEST_F(BriefWindow, TheGreetingIsSavedInGbkWhenTheMemoLosesTheFocus) {
  shop.writeFile("生日短信.txt", Utf8ToGbk("旧的[会员名]").c_str());
  TbirthRemindForm form(shop.conn(), input(false, false));
  form.Label7Click();
  form.show();
  QApplication::setActiveWindow(&form);
  // The window must be active for focus changes to produce the focus-out that saves the memo.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  auto* memo = Part<QPlainTextEdit>(form, "sMemo1");
  // The file is stored in GBK, and the memo shows it decoded.
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("旧的[会员名]"));
  memo->setFocus();
  memo->selectAll();
  memo->insertPlainText(QStringLiteral("[会员名]生日快乐，[店名]"));
  // Moving the focus to the send button is what writes the file.
  Part<QPushButton>(form, "sButton2")->setFocus();
  EXPECT_EQ(shop.readFile("生日短信.txt"), QByteArray::fromStdString(Utf8ToGbk("[会员名]生日快乐，[店名]")));

  // Closed with Esc while still typing: kept as well.
  memo->setFocus();
  memo->insertPlainText(QStringLiteral("！"));
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(shop.readFile("生日短信.txt"),
            QByteArray::fromStdString(Utf8ToGbk("[会员名]生日快乐，[店名]！")));
}

TEST_F(BriefWindow, AnUntouchedMemoWritesNoFile) {
  TbirthRemindForm form(shop.conn(), input(false, false));
  form.Label7Click();
  // Leaving an unedited memo and closing the window must not create the file.
  form.sMemo1Exit();
  form.reject();
  EXPECT_FALSE(QFile::exists(shop.file("生日短信.txt")));
}

TEST_F(BriefWindow, SendingCountsOnlyAcceptedMessagesAndSkipsShortPhones) {
  TbirthRemindForm form(shop.conn(), input(true, true));
  form.Label7Click();
  Part<QPlainTextEdit>(form, "sMemo1")->setPlainText(QStringLiteral("[会员名]生日快乐"));
  auto* send = Part<QPushButton>(form, "sButton2");
  send->click();
  // The button stays disabled while the send runs on the task pool and comes back once it
  // finishes.
  EXPECT_FALSE(send->isEnabled());
  finishTasks();
  EXPECT_TRUE(send->isEnabled());
  // One call carrying L1's line as phone|text: S1's ten-digit number is skipped.
  ASSERT_EQ(fake.calls.size(), 1);
  EXPECT_TRUE(fake.calls[0].contains(QStringLiteral("13800000001|农历生日快乐")));
  EXPECT_EQ(prompter.lastText(), QStringLiteral("已发送生日短信1条"));

  // A refused result turns the report into a warning naming the member whose message failed.
  fake.sendResult = platform::kSmsNumbersRefused;
  send->click();
  finishTasks();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), QStringLiteral("发送失败：农历"));
}

TEST_F(BriefWindow, WithoutAnyPathNothingIsSentOrShown) {
  TbirthRemindForm form(shop.conn(), input(false, false));
  form.Label7Click();
  Part<QPushButton>(form, "sButton2")->click();
  finishTasks();
  // With the gateway neither ready nor logged in, the click shows no message and calls nothing.
  EXPECT_EQ(prompter.count(), 0);
  EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(BriefWindow, AGatewayNotLoggedInAsksForTheLoginFirst) {
  TbirthRemindForm form(shop.conn(), input(true, false));
  form.Label7Click();
  Part<QPushButton>(form, "sButton2")->click();
  // The login prompt appears at once, before any task, so no wait is needed.
  EXPECT_EQ(prompter.lastText(), kSmsLoginFirst);
  EXPECT_TRUE(fake.calls.isEmpty());
}

TEST(BriefKey, F2OpensTheDayBriefOverTheTill) {
  shop::test::SaleWindow t;
  // Lets the till run the brief modally, so the zero-delay timer fires inside that dialog's loop,
  // reads its title and closes it with Esc. If F2 opens nothing, the timer never fires before the
  // check and the title stays empty.
  t.runTillDialogs = true;
  t.open();
  QString title;
  QTimer::singleShot(0, [&] {
    if (auto* form = qobject_cast<TbirthRemindForm*>(QApplication::activeModalWidget())) {
      title = form->windowTitle();
      QTest::keyClick(form, Qt::Key_Escape);
    }
  });
  t.press(Qt::Key_F2);
  EXPECT_EQ(title, QStringLiteral("日简报"));
}

}  // namespace
