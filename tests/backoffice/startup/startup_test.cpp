// Splash, the start-up order and the first-run wizard.
#include "backoffice/startup/startup.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>

#include "backoffice/startup/splash_form.h"
#include "backoffice/startup/wizard_form.h"
#include "cashier/shared/terminal_settings.h"
#include "common/core/net/request_form.h"
#include "common/core/text/inifile.h"
#include "common/core/text/till_ini.h"
#include "common/services/settings/shop_settings.h"
#include "common/services/shared/shop_id.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::TDM;

class SplashTest : public BoTest {};

// The network check answers "1" and the id is empty, so the splash fetches the id. It stores the
// id in shop_info, the date in setting, and both in state, then hides itself.
TEST_F(SplashTest, OnlineWithoutIdFetchesAndStoresIt) {
  FakeWebApi fake;
  fake.setReply("/common/shop/check_network", {"1"});
  fake.setReply(bo::kShopIdPath, {R"({"success":"true","id":"NEW-1","from":"2026-02-03"})"});
  useFake(fake);
  TDM& d = openDm();
  ASSERT_TRUE(d.state().ShopID.isEmpty());
  bo::TFrmSplash splash(d);
  splash.show();
  // The splash does its work in a task; taskFinished is polled until it is true.
  ASSERT_TRUE(WaitFor([&] { return splash.taskFinished(); }));
  EXPECT_TRUE(d.state().IsSplashDone);
  EXPECT_TRUE(d.state().IsOnline);
  EXPECT_EQ(d.state().ShopID, "NEW-1");
  EXPECT_EQ(shop.conn().scalarText("SELECT shopid FROM shop_info"), "NEW-1");
  EXPECT_EQ(shop.conn().scalarText("SELECT setupdate FROM setting"), "2026-02-03");
  EXPECT_FALSE(splash.isVisible());
}

// An id already in shop_info is loaded into state, and no id request is made.
TEST_F(SplashTest, KnownIdIsNotAskedFor) {
  shop.conn().exec("UPDATE shop_info SET shopid = 'OLD'");
  FakeWebApi fake;
  fake.setReply("/common/shop/check_network", {"1"});
  useFake(fake);
  TDM& d = openDm();
  bo::TFrmSplash splash(d);
  splash.show();
  ASSERT_TRUE(WaitFor([&] { return splash.taskFinished(); }));
  EXPECT_EQ(d.state().ShopID, "OLD");
  EXPECT_TRUE(fake.requestsTo(bo::kShopIdPath).empty());
}

// A check reply of "0" means offline: the splash still finishes but asks for no id.
TEST_F(SplashTest, OfflineClosesAfterTheCheck) {
  FakeWebApi fake;
  fake.setReply("/common/shop/check_network", {"0"});
  useFake(fake);
  TDM& d = openDm();
  bo::TFrmSplash splash(d);
  splash.show();
  ASSERT_TRUE(WaitFor([&] { return splash.taskFinished(); }));
  EXPECT_TRUE(d.state().IsSplashDone);
  EXPECT_FALSE(d.state().IsOnline);
  EXPECT_TRUE(fake.requestsTo(bo::kShopIdPath).empty());
}

TEST_F(SplashTest, ExecReturnsWhenTheCheckFailsAtOnce) {
  // The check goes to a closed port: the task may be done before a dialog
  // loop runs, and the splash must still end.
  TDM& d = openDm();
  bo::TFrmSplash splash(d);
  QTimer::singleShot(15000, &splash, [&] { splash.done(-1); });  // a hang fails instead of blocking
  // Accepted shows that exec ended on its own, even though the task may have finished before the
  // dialog loop started.
  EXPECT_EQ(splash.exec(), QDialog::Accepted);
  EXPECT_TRUE(d.state().IsSplashDone);
  EXPECT_FALSE(d.state().IsOnline);
}

// The stalled check keeps the task running. Escape and close are ignored meanwhile, so the splash
// stays visible and not done. Stopping the fake makes the check fail, and the splash then closes
// as offline.
TEST_F(SplashTest, EscAndCloseWaitForTheTask) {
  FakeWebApi fake;
  fake.setReply("/common/shop/check_network", FakeReply::Stall());
  useFake(fake);
  TDM& d = openDm();
  bo::TFrmSplash splash(d);
  splash.show();
  ASSERT_TRUE(fake.waitForRequests(1, std::chrono::seconds(10)));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&splash, &esc);
  splash.close();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_TRUE(splash.taskRunning());
  EXPECT_FALSE(d.state().IsSplashDone);
  fake.stop();  // the check fails: offline
  ASSERT_TRUE(WaitFor([&] { return splash.taskFinished(); }));
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(d.state().IsOnline);
}

// The start-up order.

class StartupOrderTest : public BoTest {
 protected:
  // Fake steps log their names and set only the flags the real ones would, so RunStartup's
  // branching can be checked without dialogs.
  bo::StartupSteps steps(bool splashDone, bool loggedIn) {
    bo::StartupSteps s;
    s.splash = [this, splashDone](TDM& d) {
      log << "splash";
      d.state().IsSplashDone = splashDone;
    };
    s.login = [this, loggedIn](TDM& d) {
      log << "login";
      d.state().IsLoggedIn = loggedIn;
    };
    s.wizard = [this](TDM& d) {
      log << "wizard";
      // With wizardName empty the fake wizard writes nothing, which the default-name test uses to
      // keep the shop counting as new.
      if (!wizardName.isEmpty()) bo::SaveShopBasics(d.conn(), wizardName, "");
    };
    return s;
  }
  QStringList log;
  QString wizardName;
};

// The fixture shop has no name, so all three steps run in order, and ShopName reflects what the
// wizard saved.
TEST_F(StartupOrderTest, NewShopGetsTheWizardAndItsName) {
  wizardName = QStringLiteral("新店");
  TDM& d = openDm();
  EXPECT_EQ(bo::RunStartup(d, steps(true, true)), bo::StartupEnd::Ready);
  EXPECT_EQ(log, (QStringList{"splash", "login", "wizard"}));
  EXPECT_EQ(d.state().ShopName, "新店");
}

// A shop name equal to kDefaultShopName counts as no name. Because the fake wizard saves nothing
// here, a second RunStartup on the same state runs the wizard again.
TEST_F(StartupOrderTest, DefaultNameStillCountsAsNew) {
  shop.conn().exec("UPDATE shop_info SET shop_name = ?", bo::kDefaultShopName.toStdString());
  EXPECT_EQ(bo::RunStartup(openDm(), steps(true, true)), bo::StartupEnd::Ready);
  EXPECT_EQ(log.last(), "wizard");
  // Closed early: the next start asks again.
  log.clear();
  EXPECT_EQ(bo::RunStartup(*dm, steps(true, true)), bo::StartupEnd::Ready);
  EXPECT_EQ(log.last(), "wizard");
}

// Any other stored name skips the wizard.
TEST_F(StartupOrderTest, NamedShopSkipsTheWizard) {
  shop.conn().exec("UPDATE shop_info SET shop_name = '老店'");
  EXPECT_EQ(bo::RunStartup(openDm(), steps(true, true)), bo::StartupEnd::Ready);
  EXPECT_EQ(log, (QStringList{"splash", "login"}));
}

TEST_F(StartupOrderTest, TheDemoShopOpensTheMainWindowWithoutTheWizard) {
  // The sample shop the demo starts with, as newshop writes it.
  QTemporaryDir dir;
  // A non-empty SHOP_BINARY_DIR environment variable overrides the compiled-in SHOP_BINARY_DIR for
  // finding the newshop tool.
  const char* env = std::getenv("SHOP_BINARY_DIR");
  const QString newshop = QString::fromUtf8(env && *env ? env : SHOP_BINARY_DIR) + "/tools/newshop";
  QProcess p;
  p.start(newshop, {"--sample", dir.path()});
  // The sample build gets up to 60 seconds; stderr is printed if the tool exits non-zero.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  auto sample = TDM::Create(dir.path() + "/");
  ASSERT_TRUE(sample);
  EXPECT_EQ(bo::RunStartup(*sample, steps(true, true)), bo::StartupEnd::Ready);
  EXPECT_EQ(log, (QStringList{"splash", "login"}));
  // The sample shop's name counts as a real name, so the wizard is skipped.
  EXPECT_EQ(sample->state().ShopName, "示例小店");
}

// A splash that is not done ends the start before login, and a failed login ends it before the
// wizard. Each end has its own StartupEnd value.
TEST_F(StartupOrderTest, FailedSplashOrLoginEnds) {
  EXPECT_EQ(bo::RunStartup(openDm(), steps(false, true)), bo::StartupEnd::SplashNotDone);
  EXPECT_EQ(log, QStringList{"splash"});
  log.clear();
  EXPECT_EQ(bo::RunStartup(*dm, steps(true, false)), bo::StartupEnd::LoginFailed);
  EXPECT_EQ(log, (QStringList{"splash", "login"}));
}

// The wizard.

class WizardTest : public BoTest {
 protected:
  // The till's own settings file: what the wizard writes is what the till reads.
  QString ini() const { return shop.file("Tallowin.ini"); }
};

// The no-printer choice sets dayin to 1 and leaves printer, key and the leading comment alone. The
// raw bytes show the line is written with CRLF.
TEST_F(WizardTest, NoPrinterWritesDayinAndLeavesPrinter) {
  shop.writeFile("Tallowin.ini", "; 收银台设置\r\n[cash]\r\nprinter=POS58\r\nkey=F9\r\n");
  bo::wizard::WritePrinterChoice(ini(), bo::kNoPrinter);
  IniFile f(ini().toStdString());
  EXPECT_TRUE(f.ReadBool("cash", "dayin", false));
  EXPECT_EQ(f.ReadString("cash", "printer"), "POS58");
  EXPECT_EQ(f.ReadString("cash", "key"), "F9");
  EXPECT_TRUE(shop.readFile("Tallowin.ini").contains("dayin=1\r\n"));
}

// The wizard's printer choice lands in the till's settings, read back through
// LoadTerminalSettings, with dayin false. cash.ini stays byte for byte as it was.
TEST_F(WizardTest, ThePrinterChosenIsTheOneTheTillPrintsOn) {
  // An older back office left its choice in cash.ini; the new one is the till's.
  shop.writeFile("cash.ini", "[cash]\r\nprinter=旧打印机\r\ndayin=1\r\n");
  const QByteArray oldCashIni = shop.readFile("cash.ini");
  bo::TwizardForm w(openDm());
  auto* printers = w.findChild<QComboBox*>("printerCbx");
  printers->addItem(QStringLiteral("XP-58 热敏"));
  printers->setCurrentText(QStringLiteral("XP-58 热敏"));
  w.step1BtnClick();
  w.step2BtnClick();
  const till::TerminalSettings till =
      till::LoadTerminalSettings(LoadTillIni(TillIniPath(shop.dir()).toStdString()), QStringLiteral("默认"));
  EXPECT_EQ(till.printer, "XP-58 热敏");
  EXPECT_FALSE(till.dayin);
  EXPECT_EQ(shop.readFile("cash.ini"), oldCashIni);
}

// A named printer writes dayin as "0", the opposite of the no-printer choice, together with the
// printer's name.
TEST_F(WizardTest, PrinterWritesItsNameAndPrinting) {
  bo::wizard::WritePrinterChoice(ini(), QStringLiteral("XP-58 热敏"));
  IniFile f(ini().toStdString());
  EXPECT_EQ(f.ReadString("cash", "dayin"), "0");
  EXPECT_EQ(f.ReadString("cash", "printer"), "XP-58 热敏");
}

// A folder in the file's place makes the write fail with a runtime_error naming the file.
TEST_F(WizardTest, UnwritableIniIsAnError) {
  QDir(shop.dir()).mkdir("Tallowin.ini");  // a folder where the file should go
  try {
    bo::wizard::WritePrinterChoice(ini(), bo::kNoPrinter);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "无法写入打印设置文件 Tallowin.ini");
  }
}

// Offline with an id: the form shows the id, lists kNoPrinter first and starts with no trade
// picked. Step 1 saves name and tel at once; step 2 saves the print title and the no-printer
// choice. Step 3 fetches no code, and no request goes out even after tasks drain.
TEST_F(WizardTest, OfflineStepsWriteLocallyAndAskNothingOnline) {
  FakeWebApi fake;
  useFake(fake);
  TDM& d = openDm();
  d.state().ShopID = "S9";  // a shop id, but no network
  bo::TwizardForm w(d);
  EXPECT_EQ(w.findChild<QLineEdit*>("shopidEdit")->text(), "S9");
  EXPECT_EQ(w.findChild<QComboBox*>("printerCbx")->itemText(0), bo::kNoPrinter);
  EXPECT_EQ(w.findChild<QComboBox*>("shoptypeCBX")->currentIndex(), -1);
  w.findChild<QLineEdit*>("shopnameEdit")->setText("阿芳美甲");
  w.findChild<QLineEdit*>("telEdit")->setText("13900001111");
  w.step1BtnClick();
  EXPECT_EQ(w.currentStep(), 2);
  EXPECT_EQ(shop.conn().scalarText("SELECT shop_name || '/' || tel FROM shop_info"), "阿芳美甲/13900001111");
  w.findChild<QLineEdit*>("printtitleEdit")->setText("阿芳美甲欢迎您");
  w.step2BtnClick();
  EXPECT_EQ(w.currentStep(), 3);
  EXPECT_FALSE(w.qrPending());
  EXPECT_TRUE(w.qrText().isEmpty());
  EXPECT_EQ(shop.conn().scalarText("SELECT print_title FROM shop_info"), "阿芳美甲欢迎您");
  EXPECT_TRUE(IniFile(ini().toStdString()).ReadBool("cash", "dayin", false));
  w.step3BtnClick();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  WaitForTasks(10000);
  EXPECT_EQ(fake.requestCount(), 0u);
}

// Back keeps what was typed on both pages. Pressing step 1 a second time saves the edited name
// without clearing the step-2 title.
TEST_F(WizardTest, BackGoesToTheStepBeforeWithWhatWasTyped) {
  bo::TwizardForm w(openDm());
  auto* name = w.findChild<QLineEdit*>("shopnameEdit");
  name->setText("阿芳美甲");
  w.findChild<QLineEdit*>("telEdit")->setText("13900001111");
  w.step1BtnClick();
  ASSERT_EQ(w.currentStep(), 2);
  w.findChild<QLineEdit*>("printtitleEdit")->setText("欢迎光临");
  w.findChild<QPushButton*>("backBtn2")->click();
  EXPECT_EQ(w.currentStep(), 1);
  EXPECT_EQ(name->text(), "阿芳美甲");
  name->setText("阿芳美甲店");
  w.step1BtnClick();
  EXPECT_EQ(w.findChild<QLineEdit*>("printtitleEdit")->text(), "欢迎光临");
  EXPECT_EQ(shop.conn().scalarText("SELECT shop_name FROM shop_info"), "阿芳美甲店");
  w.step2BtnClick();
  ASSERT_EQ(w.currentStep(), 3);
  w.findChild<QPushButton*>("backBtn3")->click();
  EXPECT_EQ(w.currentStep(), 2);
  EXPECT_EQ(w.findChild<QPushButton*>("backBtn2")->text(), "上一步");
}

// Each bad row keeps the wizard on step 1, shows its message and saves nothing, so the joined
// value stays "/". Spaces around a good name are trimmed before it is saved.
TEST_F(WizardTest, ABlankNameOrLettersInTheMobileKeepThePageAndWriteNothing) {
  shop.conn().exec("UPDATE shop_info SET shop_name = '', tel = ''");
  bo::TwizardForm w(openDm());
  struct Row {
    const char* name;
    const char* shopName;
    const char* tel;
    const char* message;
    const char* focus;
  };
  for (const Row& r :
       {Row{"empty", "", "", "店铺名称没有填写", "shopnameEdit"},
        Row{"blanks", "   ", "13900001111", "店铺名称没有填写", "shopnameEdit"},
        Row{"letters in the mobile", "阿芳美甲", "139abc", "店主手机只能填写数字", "telEdit"}}) {
    w.findChild<QLineEdit*>("shopnameEdit")->setText(QString::fromUtf8(r.shopName));
    w.findChild<QLineEdit*>("telEdit")->setText(QString::fromUtf8(r.tel));
    w.step1BtnClick();
    EXPECT_EQ(w.currentStep(), 1) << r.name;
    EXPECT_EQ(prompter.lastText().toStdString(), r.message) << r.name;
    EXPECT_EQ(shop.conn().scalarText("SELECT shop_name || '/' || tel FROM shop_info"), "/") << r.name;
  }
  w.findChild<QLineEdit*>("shopnameEdit")->setText(" 阿芳美甲 ");
  w.findChild<QLineEdit*>("telEdit")->setText("13900001111");
  w.step1BtnClick();
  EXPECT_EQ(w.currentStep(), 2);
  EXPECT_EQ(shop.conn().scalarText("SELECT shop_name || '/' || tel FROM shop_info"), "阿芳美甲/13900001111");
}

// Online, step 2 asks for the follow code with only the shop id. Step 3 sends the shop info, whose
// exact dump fixes key order and includes an industry filled in from the chosen trade.
TEST_F(WizardTest, OnlineAsksForTheFollowCodeAndSendsTheTrade) {
  FakeWebApi fake;
  fake.setReply(bo::wizard::kQrPath, {R"({"success":"true","url":"https://weixin.example/q/abc"})"});
  fake.setReply(bo::wizard::kShopInfoPath, {R"({"success":"true"})"});
  useFake(fake);
  shop.conn().exec("UPDATE shop_info SET shopid = 'S9'");
  TDM& d = openDm();
  d.state().IsOnline = true;
  bo::TwizardForm w(d);
  w.findChild<QLineEdit*>("shopnameEdit")->setText("阿芳美甲");
  w.findChild<QLineEdit*>("telEdit")->setText("13900001111");
  w.findChild<QComboBox*>("shoptypeCBX")->setCurrentText("美容美发");
  w.step1BtnClick();
  w.step2BtnClick();
  ASSERT_TRUE(WaitFor([&] { return !w.qrPending(); }));
  EXPECT_EQ(w.qrText(), "https://weixin.example/q/abc");
  ASSERT_EQ(fake.requestsTo(bo::wizard::kQrPath).size(), 1u);
  EXPECT_EQ(fake.requestsTo(bo::wizard::kQrPath)[0].body, R"({"shopid":"S9"})");
  w.step3BtnClick();
  ASSERT_TRUE(fake.waitForRequests(2, std::chrono::seconds(10)));
  const auto sent = fake.requestsTo(bo::wizard::kShopInfoPath);
  ASSERT_EQ(sent.size(), 1u);
  const auto body = ParseReply(sent[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ(
      body->dump(),
      R"({"shopid":"S9","shopname":"阿芳美甲","tel":"13900001111","industry":"服务业","industry_type":"美容美发"})");
}

// A "false" reply leaves qrText empty even though a url came back. With no name typed, step 3
// sends no shop info.
TEST_F(WizardTest, FailedFollowCodeLeavesTheCodeEmpty) {
  FakeWebApi fake;
  fake.setReply(bo::wizard::kQrPath, {R"({"success":"false","url":"https://weixin.example/q/abc"})"});
  useFake(fake);
  shop.conn().exec("UPDATE shop_info SET shopid = 'S9'");
  TDM& d = openDm();
  d.state().IsOnline = true;
  bo::TwizardForm w(d);
  w.step1BtnClick();
  w.step2BtnClick();
  ASSERT_TRUE(WaitFor([&] { return !w.qrPending(); }));
  EXPECT_TRUE(w.qrText().isEmpty());
  // No name typed: the trade is not sent.
  w.step3BtnClick();
  WaitForTasks(10000);
  EXPECT_TRUE(fake.requestsTo(bo::wizard::kShopInfoPath).empty());
}

// Return in the name box moves focus on to another widget without leaving step 1.
TEST_F(WizardTest, EnterMovesToTheNextBox) {
  bo::TwizardForm w(openDm());
  w.show();
  auto* name = w.findChild<QLineEdit*>("shopnameEdit");
  name->setFocus();
  // The window is made active so that focusWidget reflects the move.
  QApplication::setActiveWindow(&w);
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(w.currentStep(), 1);
  EXPECT_NE(QApplication::focusWidget(), name);
}

}  // namespace
}  // namespace shop::test
