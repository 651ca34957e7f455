/*
 * Tests the till's main window through a harness that supplies the shop folder, database, INI
 * file, customer display and SMS gateway, and checks both what the window shows and what it writes
 * back. Each test builds a fresh TillHarness and changes the database or INI before make() creates
 * the window. It then reads widgets by object name through Part. Options from h.options() replace
 * timer intervals, the login dialog, the online check and the SMS gateway, so a test can shorten
 * waits or answer dialogs itself. Work the window starts in the background is awaited with
 * QTest::qWaitFor or shop::WaitForTasks before its results are checked, and FixedClock fixes the
 * time the window reads.
 */
#include "cashier/till/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "cashier/till/background_window.h"
#include "cashier/till/floating_icon.h"
#include "cashier/till/key_map.h"
#include "common/core/background.h"
#include "common/core/net/push_client.h"
#include "common/core/text/inifile.h"
#include "common/core/text/textfile.h"
#include "common/ui/moneyedit.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/fake_push.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::FakePush;
using shop::test::FixedClock;
using shop::test::Part;
using shop::test::ScriptedPrompter;
using shop::test::TillHarness;

namespace {

// Builds a local date-time for FixedClock; the default 09:30 only matters where a test reads the
// clock text back.
QDateTime At(int y, int m, int d, int hh = 9, int mm = 30) {
  return QDateTime(QDate(y, m, d), QTime(hh, mm));
}

std::string IniValue(const TillHarness& h, const char* key) {
  return IniFile(h.iniPath().toStdString()).ReadString("cash", key, "<none>");
}

}  // namespace

// The sample database has an empty shop id, so the title ends in "[ID:]", and every money caption
// carries the currency sign; creating the window must raise no prompt.
TEST(TillWindow, CreationOnAnEmptyShopName) {
  TillHarness h;
  ScriptedPrompter p;
  auto w = h.make();
  EXPECT_EQ(w->windowTitle(), "店铺会员管理系统 [ID:]");
  EXPECT_EQ(Part<QLabel>(*w, "shopTitleLbl")->text(), "店铺会员管理系统 [ID:]");
  EXPECT_EQ(w->status1Text(), "提示：请使用键盘操作");
  EXPECT_EQ(w->status2Text(), "收银员：收银员");
  EXPECT_EQ(Part<QLabel>(*w, "totalMoneyLbl")->text(), "共:￥0.00");
  EXPECT_EQ(Part<QLabel>(*w, "cashSignLbl")->text(), "￥");
  EXPECT_EQ(Part<QLabel>(*w, "changeSignLbl")->text(), "￥");
  EXPECT_EQ(Part<QTableWidget>(*w, "ListView")->horizontalHeaderItem(2)->text(), "单价￥");
  EXPECT_EQ(Part<QTableWidget>(*w, "ListView")->horizontalHeaderItem(3)->text(), "特价￥");
  EXPECT_EQ(Part<QTableWidget>(*w, "ListView")->horizontalHeaderItem(6)->text(), "金额￥");
  EXPECT_EQ(Part<QLabel>(*w, "liushuiLbl")->text(), "小票流水号：00000000000");
  // A new window starts in entry stage 1, with the zero order number and no salesperson chosen
  // (-1).
  EXPECT_EQ(w->shell().EntryStage, 1);
  EXPECT_EQ(w->shell().OrderNo, "00000000000");
  EXPECT_EQ(w->shell().sales_id, -1);
  EXPECT_FALSE(Part<QPushButton>(*w, "printBtn")->isEnabled());
  EXPECT_FALSE(Part<QLineEdit>(*w, "salesEdit")->isEnabled());    // no salespeople
  EXPECT_TRUE(w->terminal().yinlian);                             // no INI: other means allowed
  EXPECT_FALSE(Part<QLineEdit>(*w, "yinlianEdit")->isEnabled());  // but nothing is due yet
  EXPECT_EQ(w->skinHue(), 0);
  EXPECT_EQ(Part<QToolButton>(*w, "ifonlinestatus")->toolTip(), "未联网");
  EXPECT_EQ(Part<QToolButton>(*w, "dxBtn")->toolTip(), "短信功能未启动");
  // Creating the window also creates the qrcode folder inside the shop directory.
  EXPECT_TRUE(QFileInfo(h.shop.file("qrcode")).isDir());
  EXPECT_EQ(w->settings().shopname, "店铺会员管理系统");
  EXPECT_EQ(h.dm->state().PrintTitle, "店铺会员管理系统");
  EXPECT_EQ(h.dm->state().WelcomeText, "欢迎惠顾");
  // The scripted prompter counts every box the window raises; zero proves creation asked nothing.
  EXPECT_EQ(p.count(), 0);
}

TEST(TillWindow, TitleCarriesTheShopAndItsId) {
  TillHarness h;
  // With a shop name, a shop id and one salesperson in the database, the title joins name and id,
  // and the salesperson box becomes enabled.
  h.conn().exec("UPDATE shop_info SET shop_name='好运理发', shopid='S77'");
  h.conn().exec("INSERT INTO sales (sales_No, sales_name) VALUES ('01', '小王')");
  auto w = h.make();
  EXPECT_EQ(w->windowTitle(), "好运理发 [ID:S77]");
  EXPECT_EQ(h.dm->state().ShopID, "S77");
  EXPECT_TRUE(Part<QLineEdit>(*w, "salesEdit")->isEnabled());
}

// A stored add_rate of 0 is rewritten to 1 in the table, while the settings keep the 0 that was
// read before the repair.
TEST(TillWindow, AddRateZeroIsRepairedAtCreation) {
  TillHarness h;
  h.conn().exec("UPDATE setting SET add_rate=0");
  auto w = h.make();
  EXPECT_EQ(h.conn().scalarText("SELECT add_rate FROM setting"), "1");
  EXPECT_EQ(w->settings().addRate, 0);  // what was read
}

// The footer file has LF line breaks and no final break, but comes back with CRLF after each line,
// the last one included; the template, already in CRLF form, is kept as it is.
TEST(TillWindow, ReceiptTextsAreReadWithCrLfAfterEveryLine) {
  TillHarness h;
  h.shop.writeFile("小票自定义.txt", QByteArray::fromStdString(EncodeTextBytes("多谢光临\n请保留小票")));
  h.shop.writeFile("打印模板.txt", QByteArray::fromStdString(EncodeTextBytes("[店名]\r\n[日期]\r\n")));
  auto w = h.make();
  EXPECT_EQ(w->fujiastr(), "多谢光临\r\n请保留小票\r\n");
  EXPECT_EQ(w->templateText(), "[店名]\r\n[日期]\r\n");
}

// backup_every 0 backs up at each start, 1 only on Mondays (2024-03-04 is one, 2024-03-05 is not)
// and 2 only on the first of the month.
TEST(TillWindow, StartupBackupFollowsTheSchedule) {
  struct Case {
    const char* name;
    int every;
    QDateTime now;
    bool written;
  };
  const Case cases[] = {
      {"every start", 0, At(2024, 3, 5), true},          {"Mondays, Monday", 1, At(2024, 3, 4), true},
      {"Mondays, Tuesday", 1, At(2024, 3, 5), false},    {"first of month, 1st", 2, At(2024, 5, 1), true},
      {"first of month, 2nd", 2, At(2024, 5, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillHarness h;
    FixedClock clock(c.now);
    // The backup folder must already exist; without it the start-up copy reports an error instead,
    // as a later test shows.
    QDir(h.shop.dir()).mkpath("数据库备份");
    h.conn().exec("UPDATE setting SET backup_every=?", c.every);
    auto w = h.make();
    // The window comes first; the copy starts once it is shown and runs in
    // the background.
    EXPECT_FALSE(w->shopCopyRunning());
    w->show();
    QCoreApplication::processEvents();
    // One event pass after show() is enough to start the copy, and only on a day the schedule
    // picks.
    EXPECT_EQ(w->shopCopyRunning(), c.written);
    // The copy runs in the background, so the test waits for it to end before it checks the file
    // and the status line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->shopCopyRunning(); }, 20000));
    // The backup file is named after the clock's date with the .nBAK extension, for example
    // 2024-03-05.nBAK.
    const QString file = h.shop.file("数据库备份/" + c.now.date().toString("yyyy-MM-dd") + ".nBAK");
    EXPECT_EQ(QFileInfo::exists(file), c.written);
    EXPECT_EQ(w->status1Text(), c.written ? "数据库备份成功" : "提示：请使用键盘操作");
  }
}

// Any backup already taken today, here a .sBAK file, stops the start-up copy even with
// backup_every 0, and the status line keeps the plain hint.
TEST(TillWindow, StartupBackupAlreadyTakenTodayIsSkipped) {
  TillHarness h;
  FixedClock clock(At(2024, 3, 4));
  QDir(h.shop.dir()).mkpath("数据库备份");
  h.shop.writeFile("数据库备份/2024-03-04.sBAK", "manual");
  h.conn().exec("UPDATE setting SET backup_every=0");
  auto w = h.make();
  w->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->shopCopyRunning());
  EXPECT_FALSE(QFileInfo::exists(h.shop.file("数据库备份/2024-03-04.nBAK")));
  EXPECT_EQ(w->status1Text(), "提示：请使用键盘操作");
}

// Without the backup folder the copy fails, the status line shows the error text, and the folder
// is not created on the way.
TEST(TillWindow, StartupBackupWithoutTheFolderSaysSo) {
  TillHarness h;
  FixedClock clock(At(2024, 3, 4));
  h.conn().exec("UPDATE setting SET backup_every=0");
  auto w = h.make();
  w->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "备份出错，请检查数据库！"; }, 20000));
  EXPECT_FALSE(w->shopCopyRunning());
  EXPECT_FALSE(QFileInfo::exists(h.shop.file("数据库备份")));
}

// Timer1Timer replaces the three completion messages with the clock as MM月dd日 HH:mm, so 08:05 on
// March 4 gives "03月04日 08:05"; the plain hint and the error text stay.
TEST(TillWindow, Timer1TurnsDoneMessagesIntoTheClock) {
  TillHarness h;
  FixedClock clock(At(2024, 3, 4, 8, 5));
  auto w = h.make();
  struct Case {
    const char* text;
    const char* after;
  };
  const Case cases[] = {
      {"数据库备份成功", "03月04日 08:05"},
      {"处理完毕，等待下一位顾客", "03月04日 08:05"},
      {"云备份成功!", "03月04日 08:05"},
      {"提示：请使用键盘操作", "提示：请使用键盘操作"},
      {"备份出错，请检查数据库！", "备份出错，请检查数据库！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    w->setStatus1(c.text);
    w->Timer1Timer();
    EXPECT_EQ(w->status1Text(), c.after);
  }
}

// A 1 ms clock interval lets the window's own timer fire within the wait, which shows Timer1Timer
// is wired to it and not only callable.
TEST(TillWindow, Timer1RunsOnItsInterval) {
  TillHarness h;
  FixedClock clock(At(2024, 12, 31, 23, 59));
  auto o = h.options();
  o.clockInterval = std::chrono::milliseconds(1);
  auto w = h.make(std::move(o));
  w->setStatus1("数据库备份成功");
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "12月31日 23:59"; }, 5000));
}

// Until a first receipt is written (output.txt), the start timer opens the
// keys' help once.
TEST(TillWindow, TheStartOpensTheKeysHelpUntilAFirstReceiptIsWritten) {
  // The same start-up is run once without and once with output.txt in the shop folder.
  for (const bool receiptWritten : {false, true}) {
    SCOPED_TRACE(receiptWritten);
    TillHarness h;
    if (receiptWritten) h.shop.writeFile("output.txt", "小票");
    QStringList shown;
    // Polls every 5 ms for a modal dialog, records its title and rejects it, so a dialog opened by
    // the start timer cannot block the test.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        shown << d->windowTitle();
        d->reject();
      }
    });
    closer.start();
    auto o = h.options();
    // A 1 ms start interval makes the start timer fire almost at once.
    o.startInterval = std::chrono::milliseconds(1);
    auto w = h.make(std::move(o));
    if (receiptWritten) {
      // With a receipt file present, 200 ms pass with no dialog.
      QTest::qWait(200);
      EXPECT_TRUE(shown.isEmpty()) << shown.join(',').toStdString();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
      // The extra 50 ms gives a second dialog time to appear if one were opened, so the list must
      // hold exactly one help title.
      QTest::qWait(50);
      EXPECT_EQ(shown, QStringList{"帮助"});
    }
  }
}

// With showIco on, which holds when the INI does not set it, close() is refused: the window hides,
// the floating icon shows, closedForGood is not emitted, and the placement is written to the INI.
TEST(TillWindow, CloseWithShowIcoHidesToTheFloatingIconAndKeepsThePlacement) {
  TillHarness h;
  auto w = h.make();
  TtopForm* top = w->createTopForm();
  QSignalSpy ended(w.get(), &TmainForm::closedForGood);
  w->show();
  w->setGeometry(40, 60, 900, 640);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

  // QWidget::close returns false when the close event is ignored.
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(ended.count(), 0);
  // The geometry set above comes back as Width, Height, Top1 (y) and Left1 (x), and maximized 0.
  EXPECT_EQ(IniValue(h, "Width"), "900");
  EXPECT_EQ(IniValue(h, "Height"), "640");
  EXPECT_EQ(IniValue(h, "Top1"), "60");
  EXPECT_EQ(IniValue(h, "Left1"), "40");
  EXPECT_EQ(IniValue(h, "maximized"), "0");

  // "退出" of the tray menu ends the program, placement written again.
  Part<QAction>(*w, "N6")->trigger();
  // The exit action makes canexit true and emits closedForGood exactly once.
  EXPECT_TRUE(w->canexit());
  EXPECT_EQ(ended.count(), 1);
}

TEST(TillWindow, CloseWithoutShowIcoEndsTheProgram) {
  TillHarness h;
  // showIco=0 turns close into a real exit; the placement keys are read at creation.
  h.writeIni("showIco=0\r\nWidth=800\r\nHeight=600\r\nTop1=10\r\nLeft1=20\r\n");
  auto w = h.make();
  // Left1 gives x and Top1 gives y, so 20 and 10 become QRect(20, 10, 800, 600).
  EXPECT_EQ(w->geometry(), QRect(20, 10, 800, 600));
  QSignalSpy ended(w.get(), &TmainForm::closedForGood);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(w->close());
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(IniValue(h, "Width"), "800");
  EXPECT_EQ(IniValue(h, "showIco"), "0");  // other keys stay
}

// guxian=1 opens the display port while the window is made; com=2 arrives as port 3, at 2400 baud.
TEST(TillWindow, CustomerDisplayOpensAtCreationAndClearsAtEveryClose) {
  TillHarness h;
  h.writeIni("guxian=1\r\ncom=2\r\n");
  auto w = h.make();
  ASSERT_EQ(h.display->opens.size(), 1);
  EXPECT_EQ(h.display->opens[0].port, 3);
  EXPECT_EQ(h.display->opens[0].baud, 2400);
  w->show();
  w->close();  // only hides (showIco), the display is cleared all the same
  // The single byte sent when the window closes is what clears the display, and the port is
  // released once.
  EXPECT_EQ(h.display->Bytes(), QByteArray("\x0c"));
  EXPECT_EQ(h.display->releases, 1);
}

// Without guxian the display is never opened and receives nothing, even on close.
TEST(TillWindow, NoDisplayWithoutTheSetting) {
  TillHarness h;
  auto w = h.make();
  w->close();
  EXPECT_TRUE(h.display->opens.isEmpty());
  EXPECT_TRUE(h.display->sends.isEmpty());
}

// WindowActivated moves the focus to the card box only while the sale has no lines.
TEST(TillWindow, ActivationFocusesTheCardBoxOnlyForAnEmptySale) {
  TillHarness h;
  auto w = h.make();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  Part<QLineEdit>(*w, "barcodeinputEdit")->setFocus();
  w->WindowActivated();
  // Focus was in the code box, so the card box having it proves activation moved it.
  EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(*w, "cardNoEdit"));

  // A sale with lines: the focus stays.
  h.conn().exec(
      "INSERT INTO goods (barcode, goods_no, name, price, price2, costprice, amount, addup_rate, ifdis, "
      "hide, "
      "g_type) VALUES ('555', 'E1', '毛巾', 5, 0, 0, 10, 10, 0, 0, 1)");
  // Typing a known barcode with Enter adds one line, after which activation must leave the focus
  // where it is.
  QLineEdit* code = Part<QLineEdit>(*w, "barcodeinputEdit");
  code->setFocus();
  QTest::keyClicks(code, "555");
  QTest::keyClick(code, Qt::Key_Return);
  ASSERT_EQ(Part<QTableWidget>(*w, "ListView")->rowCount(), 1);
  w->WindowActivated();
  EXPECT_EQ(QApplication::focusWidget(), code);
}

// HotKeyPressed toggles between the main window and the floating icon; the tray's N5 action also
// brings the window back from the icon.
TEST(TillWindow, HotKeyAndTraySwapTheWindowAndTheFloatingIcon) {
  TillHarness h;
  auto w = h.make();
  TtopForm* top = w->createTopForm();
  w->show();
  w->HotKeyPressed();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(top->isVisible());
  w->HotKeyPressed();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(top->isVisible());

  w->HideToFloatingIcon();
  Part<QAction>(*w, "N5")->trigger();  // "显示收银窗口"
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(top->isVisible());
}

// The icon's default place is 50 pixels left of the screen's right edge and 50 down, at 48×48. A
// double click asks to show the till and writes the icon's top and left to the INI.
TEST(TillWindow, FloatingIconPlaceComesFromAndGoesToTheIni) {
  TillHarness h;
  {
    auto w = h.make();
    TtopForm* top = w->createTopForm();
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(top->pos(), QPoint(screenWidth - 50, 50));
    EXPECT_EQ(top->size(), QSize(48, 48));
    EXPECT_EQ(top->toolTip(), "双击显示收银窗口，快捷键：F9");
    top->move(123, 77);
    top->show();
    QSignalSpy shown(top, &TtopForm::showTillRequested);
    top->IconDblClick();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(top->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(IniValue(h, "top"), "77");
    EXPECT_EQ(IniValue(h, "left"), "123");
  }
  auto w2 = h.make();
  // The second window reads the saved 123 and 77 back as the icon's position.
  EXPECT_EQ(w2->createTopForm()->pos(), QPoint(123, 77));
}

// The toolbar button and the zhuxiao action both open the login dialog in ShiftHandover mode; the
// replacement dialog signs in a new user, and the second status line then names that user.
TEST(TillWindow, ShiftHandoverShowsTheNewCashier) {
  struct Row {
    const char* name;
    void (*start)(TmainForm&);
  };
  const Row rows[] = {
      {"toolbar button", [](TmainForm& w) { Part<QToolButton>(w, "shiftBtn")->click(); }},
      {"menu entry", [](TmainForm& w) { Part<QAction>(w, "zhuxiao")->trigger(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TillHarness h;
    auto o = h.options();
    // Starts from Startup so that a dialog never opened would leave a value that fails the check.
    TloginForm::Mode seen = TloginForm::Mode::Startup;
    o.loginDialog = [&](TDM& dm, TloginForm::Mode mode, QWidget*) {
      seen = mode;
      dm.state().CurrentUser = "店长";
      dm.state().LoginPassed = true;
    };
    auto w = h.make(std::move(o));
    EXPECT_EQ(w->status2Text(), "收银员：收银员");
    r.start(*w);
    EXPECT_EQ(seen, TloginForm::Mode::ShiftHandover);
    EXPECT_EQ(w->status2Text(), "收银员：店长");
  }
}

// beijing=1 creates a disabled background window at the screen's top-left. After
// showBackground(false) the pointer becomes null only later, hence the wait.
TEST(TillWindow, BackgroundWindowWhenSetAndGoneWhenClosed) {
  TillHarness h;
  h.writeIni("beijing=1\r\n");
  auto w = h.make();
  ASSERT_NE(w->bgForm(), nullptr);
  EXPECT_FALSE(w->bgForm()->isEnabled());
  EXPECT_TRUE(w->bgForm()->isVisible());
  EXPECT_EQ(w->bgForm()->geometry().topLeft(), QPoint(0, 0));
  w->showBackground(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->bgForm() == nullptr; }, 5000));
}

// The minimum size hint must fit within 800×600.
TEST(TillWindow, FitsTheSmallWindowOfTheSettings) {
  TillHarness h;
  auto w = h.make();
  EXPECT_LE(w->minimumSizeHint().width(), 800);
  EXPECT_LE(w->minimumSizeHint().height(), 600);
}

// maxform=1 places the window at the origin with the size of the whole primary screen.
TEST(TillWindow, MaxformCoversTheScreen) {
  TillHarness h;
  h.writeIni("maxform=1\r\n");
  auto w = h.make();
  EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()));
}

// opt3, yinlian and mohu reach the sale settings, color becomes the skin hue, and jifen and dazhe
// name the shortcut keys shown in two tooltips.
TEST(TillWindow, IniOptionsReachTheSaleSettingsAndTheHints) {
  TillHarness h;
  h.writeIni("opt3=1\r\nyinlian=0\r\nmohu=1\r\ncolor=40\r\njifen=F8\r\ndazhe=F6\r\n");
  auto w = h.make();
  EXPECT_TRUE(w->settings().sale.quzheng);
  EXPECT_FALSE(w->settings().sale.bankCardBoxOn);
  EXPECT_TRUE(w->settings().sale.fuzzySearch);
  EXPECT_FALSE(Part<QLineEdit>(*w, "yinlianEdit")->isEnabled());
  EXPECT_EQ(w->skinHue(), 40);
  EXPECT_EQ(Part<QLabel>(*w, "cardLbl")->toolTip(), "快捷方式 F8");
  EXPECT_EQ(Part<QPushButton>(*w, "DiscountBtn")->toolTip(), "快捷方式 F6");
}

// ---- online ----

TEST(TillWindow, OfflineCheckLeavesTheTillOffline) {
  // With a shop id but the harness's default options, the till stays offline, the status button
  // says so, and no push client starts.
  TillHarness h;
  h.conn().exec("UPDATE shop_info SET shopid='S1'");
  auto w = h.make();
  // Lets the event loop run once so that work queued during creation can start before WaitForTasks
  // waits for the pool.
  QTest::qWait(0);
  EXPECT_TRUE(shop::WaitForTasks(5000));
  // Delivers whatever the finished tasks queued back to the window before the state is read.
  QCoreApplication::processEvents();
  EXPECT_FALSE(h.dm->state().IsOnline);
  EXPECT_EQ(Part<QToolButton>(*w, "ifonlinestatus")->toolTip(), "未联网");
  EXPECT_FALSE(w->pushClient().isActive());
}

// Runs the real online check against FakeWebApi. A "1" reply sets the till online, and because the
// shop has an id, the push client connects to FakePush.
TEST(TillWindow, OnlineCheckAgainstTheApiStartsThePushChannelAndGreets) {
  FakeWebApi api;
  api.setReply("/common/shop/check_network", {"1"});
  api.useAsApi();  // SHOP_API_CHECK_BASE points here
  FakePush server;
  server.useAsPushServer();

  TillHarness h;
  h.conn().exec("UPDATE shop_info SET shopid='S1'");
  auto o = h.options();
  o.onlineCheck = nullptr;  // the real check, against the fake API
  // The 10-minute greeting delay shows up as the greeting timer's 600000 ms interval and keeps the
  // greeting from going out before the test triggers it.
  o.greetingDelay = std::chrono::minutes(10);
  auto w = h.make(std::move(o));
  std::vector<std::string> actions;
  w->setPushHandler([&](const PushMessage& m) { actions.push_back(m.action); });

  ASSERT_TRUE(QTest::qWaitFor([&] { return h.dm->state().IsOnline; }, 10000));
  // The check is asked exactly once.
  EXPECT_EQ(api.requestsTo("/common/shop/check_network").size(), 1u);
  EXPECT_EQ(Part<QToolButton>(*w, "ifonlinestatus")->toolTip(), "已联网");
  EXPECT_EQ(Part<QToolButton>(*w, "ifonlinestatus")->text(), "已联网");
  EXPECT_TRUE(w->pushClient().isActive());
  ASSERT_TRUE(server.waitForConnection());
  QTimer* timer6 = w->pushClient().greetingTimer();
  EXPECT_TRUE(timer6->isActive());
  EXPECT_EQ(timer6->interval(), 600000);
  // Nothing reaches the push server before the greeting timer fires.
  EXPECT_TRUE(server.received().isEmpty());

  // Restarting the timer with 0 sends the greeting now: the shop id and fendian "0" as one JSON
  // object.
  timer6->start(0);
  ASSERT_TRUE(server.waitForMessages(1));
  EXPECT_EQ(server.received().front(), R"({"shopid":"S1","fendian":"0"})");

  // The message addressed to S12 is dropped; only the one for S1 reaches the handler.
  server.sendToAll(R"({"shopid":"S12","action":"pc_check_goods","rows":[]})");
  server.sendToAll(R"({"shopid":"S1","action":"pc_check_goods","rows":[]})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.empty(); }, 5000));
  EXPECT_EQ(actions, std::vector<std::string>{"pc_check_goods"});
}

// Being online without a shop id shows the online state but starts no push channel.
TEST(TillWindow, OnlineWithoutShopIdStartsNoPushChannel) {
  TillHarness h;
  auto o = h.options();
  o.onlineCheck = [] { return true; };
  auto w = h.make(std::move(o));
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.dm->state().IsOnline; }, 5000));
  EXPECT_EQ(Part<QToolButton>(*w, "ifonlinestatus")->toolTip(), "已联网");
  EXPECT_FALSE(w->pushClient().isActive());
}

// The check spins until it is released, so it answers only after the window is destroyed; its true
// answer must not set IsOnline.
TEST(TillWindow, CheckAnsweringAfterTheWindowIsGoneIsDropped) {
  TillHarness h;
  std::atomic<bool> release{false};
  auto o = h.options();
  o.onlineCheck = [&release] {
    while (!release) std::this_thread::yield();
    return true;
  };
  { auto w = h.make(std::move(o)); }
  release = true;
  EXPECT_TRUE(shop::WaitForTasks(5000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(h.dm->state().IsOnline);
}

// ---- SMS gateway probe ----

TEST(TillWindow, SmsProbeTable) {
  struct Case {
    const char* name;
    const char* user;
    int newsms;
    int loginResult;
    int credit;
    bool ready, loggedIn, buttonOn;
    const char* newsmsAfter;
  };
  const Case cases[] = {
      {"no account", "", 0, 0, 100, false, false, false, "0"},
      {"login fails", "acct", 0, -1, 100, false, false, false, "0"},
      {"too little credit", "acct", 0, 0, 9, false, true, false, "0"},
      {"credit for one message", "acct", 0, 0, 10, true, true, true, "-1"},
      {"known account, login works", "acct", -1, 0, 0, true, true, true, "-1"},
      {"known account, login fails", "acct", -1, -1, 0, true, false, false, "-1"},
      {"known account, no user", "", -1, 0, 0, true, false, false, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillHarness h;
    h.conn().exec("UPDATE dx SET user=?, pass='pw'", std::string(c.user));
    h.conn().exec("UPDATE setting SET newsms=?", c.newsms);
    auto o = h.options();
    // The harness's fake gateway is set up before make(), since the probe starts during creation.
    h.sms->loginResult = c.loginResult;
    h.sms->creditUnits = c.credit;
    auto w = h.make(std::move(o));
    // The probe runs on the task pool; the window is there before it answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->SmsProbeFinished(); }, 5000));
    EXPECT_EQ(w->SmsGatewayReady(), c.ready);
    EXPECT_EQ(w->SmsGatewayLoggedIn(), c.loggedIn);
    EXPECT_EQ(w->smsButtonOn(), c.buttonOn);
    EXPECT_EQ(Part<QToolButton>(*w, "dxBtn")->toolTip(), c.buttonOn ? "短信服务已启用" : "短信功能未启动");
    EXPECT_EQ(h.conn().scalarText("SELECT newsms FROM setting"), c.newsmsAfter);
    if (*c.user) {
      ASSERT_FALSE(h.sms->calls.isEmpty());
      EXPECT_TRUE(h.sms->calls.front().startsWith("Login(")) << h.sms->calls.front().toStdString();
      // The login call ends with the account and the password as its last two arguments.
      EXPECT_TRUE(h.sms->calls.front().contains(",acct,pw)"));
    } else {
      EXPECT_TRUE(h.sms->calls.isEmpty());
    }
  }
}

// Destroying the window after a successful login logs the gateway out. The fake copies its call
// list out in its destructor, so the test can read it after the gateway is gone.
TEST(TillWindow, LoggedInGatewayIsLoggedOutWhenTheWindowGoes) {
  // A gateway that hands its record out when the window frees it.
  struct KeptGateway : shop::test::FakeSmsGateway {
    QStringList* out = nullptr;
    ~KeptGateway() override { *out = calls; }
  };
  TillHarness h;
  h.conn().exec("UPDATE dx SET user='acct', pass='pw'");
  QStringList calls;
  auto o = h.options();
  auto gateway = std::make_unique<KeptGateway>();
  gateway->creditUnits = 50;
  gateway->out = &calls;
  o.smsGateway = std::move(gateway);
  auto w = h.make(std::move(o));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->SmsProbeFinished(); }, 5000));
  ASSERT_TRUE(w->SmsGatewayLoggedIn());
  // Resetting the pointer destroys the window and, with it, the gateway it owns.
  w.reset();
  ASSERT_EQ(calls.size(), 4);
  // mid(1) skips the first entry, the Login call with its arguments, and compares the rest
  // exactly: the credit query, then two logouts.
  EXPECT_EQ(calls.mid(1), (QStringList{"QueryCredit", "Logout", "Logout"}));
}
