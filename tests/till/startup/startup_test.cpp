/*
 * Tests the till's start and its login. Each start test gives StartTill a program folder, a folder
 * for the single-instance lock and a login callback, then checks the returned StartupResult kind,
 * the last message the ScriptedPrompter recorded, and what is left in the folder. The login tests
 * fill the seller table through AddUsers, open a TDM over a TempShop, and drive either LoginLogic
 * directly or a TloginForm found by its widget names. Every test makes its own TempShop and
 * temporary folders, so no state carries from one test to the next.
 */
#include "cashier/startup/startup.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include "cashier/shared/tdm.h"
#include "cashier/till/login_dialog.h"
#include "common/core/settings.h"
#include "common/core/text/password.h"
#include "common/core/text/scrambler.h"
#include "platform/single_instance.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

using namespace shop;
using namespace shop::till;
using shop::test::ScriptedPrompter;
using shop::test::TempShop;

namespace {

// Opens the till's data module over the shop folder. A failed Create is recorded as a test
// failure, and the empty pointer is still returned.
std::unique_ptr<TDM> OpenTill(const TempShop& shop) {
  TDM::OpenError err;
  auto dm = TDM::Create(shop.dir(), &err);
  EXPECT_TRUE(dm);
  return dm;
}

// Three users: level 0, level 2 and level 1, in that table order.
void AddUsers(TempShop& shop) {
  // Clears seller so these four rows are the only users. 小李 and 老板 store hashes, 店长 stores a
  // ShowStr-scrambled legacy password, and 空 stores an empty one.
  auto& c = shop.conn();
  c.exec("DELETE FROM seller");
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('小李', ?, 0)", HashPassword("111"));
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('老板', ?, 2)", HashPassword("222"));
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('店长', ?, 1)", ShowStr("333"));
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('空', '', 0)");
}

}  // namespace

TEST(TillStartup, MissingDatabaseIsReportedAndNotCreated) {
  TempShop shop({.noDatabase = true});
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  // The lock folder is a fresh temporary folder, so this start takes the single-instance lock
  // unopposed and reaches the database check.
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM&) { return true; }});
  EXPECT_EQ(r.kind, StartupResult::NoDatabase);
  EXPECT_EQ(p.lastText(), "数据库文件不存在");
  EXPECT_FALSE(QFile::exists(shop.file("dat.db")));
}

TEST(TillStartup, SecondTillIsRefused) {
  TempShop shop;
  QTemporaryDir lockDir;
  // Takes the single-instance lock in the same folder the start is given, so StartTill finds it
  // already held.
  SingleInstanceLock first(lockDir.path().toStdString());
  ASSERT_TRUE(first.acquired());
  ScriptedPrompter p;
  bool loginShown = false;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM&) { return loginShown = true; }});
  EXPECT_EQ(r.kind, StartupResult::AlreadyRunning);
  EXPECT_EQ(p.last().caption, "提示");
  EXPECT_EQ(p.lastText(), "已有前台在运行!");
  EXPECT_FALSE(loginShown);
}

// One till per program folder, however it was started: one without
// XDG_RUNTIME_DIR beside one with it is refused; a till of another folder starts.
TEST(TillStartup, ASecondTillOfTheFolderIsRefusedWhateverItsRuntimeFolder) {
  TempShop shop, otherShop;
  QTemporaryDir runtime;
  shop::test::EnvGuard env;
  env.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
  ScriptedPrompter p;
  const auto login = [](TDM& dm) { return dm.state().IsLoggedIn = true; };
  // With no lock folder given, the start chooses its own. The second start is refused after
  // XDG_RUNTIME_DIR is unset, which shows the lock follows the program folder and not the runtime
  // folder.
  auto first = StartTill({shop.dir(), {}, login});
  ASSERT_EQ(first.kind, StartupResult::LoggedIn);
  env.unset("XDG_RUNTIME_DIR");
  auto second = StartTill({shop.dir(), {}, login});
  EXPECT_EQ(second.kind, StartupResult::AlreadyRunning);
  EXPECT_EQ(p.lastText(), "已有前台在运行!");
  auto elsewhere = StartTill({otherShop.dir(), {}, login});
  EXPECT_EQ(elsewhere.kind, StartupResult::LoggedIn);
}

TEST(TillStartup, PassedLoginUpgradesAnOldFile) {
  TempShop shop({.oldLayout = true});
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  // The callback makes a real attempt with the build's initial password. The old layout's upgrade
  // shows only after that login passes, as the checkdate value checked below.
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM& dm) {
                        return LoginLogic(dm)
                                   .attempt("收银员",
                                            QString::fromStdString(Setting(BuildSetting::InitialPassword)))
                                   .kind == LoginOutcome::Passed;
                      }});
  ASSERT_EQ(r.kind, StartupResult::LoggedIn);
  EXPECT_EQ(r.dm->state().CurrentUser, "收银员");
  EXPECT_EQ(r.dm->conn().scalarText("SELECT checkdate FROM shop_info"), "20160525");
  EXPECT_EQ(p.count(), 0);
}

// 老板, at level 2, is left out, and the rest keep insertion order: 小李, 店长, 空, with the first one
// selected.
TEST(TillLogin, UserListShowsLevelsZeroAndOneInTableOrder) {
  TempShop shop;
  AddUsers(shop);
  auto dm = OpenTill(shop);
  TloginForm form(*dm, TloginForm::Mode::Startup);
  auto* cbx = form.findChild<QComboBox*>("UserCbx");
  ASSERT_TRUE(cbx);
  QStringList items;
  for (int i = 0; i < cbx->count(); ++i) items << cbx->itemText(i);
  EXPECT_EQ(items, (QStringList{"小李", "店长", "空"}));
  EXPECT_EQ(cbx->currentIndex(), 0);
}

TEST(TillLogin, InitialPasswordHintUntilFourOrders) {
  TempShop shop;
  auto dm = OpenTill(shop);
  LoginLogic logic(*dm);
  // An order is inserted at the end of each round, so round k sees k orders. The hint appears for
  // 0 to 3 orders and is empty at 4.
  for (int orders = 0; orders < 5; ++orders) {
    SCOPED_TRACE(orders);
    const QString hint = logic.initialPasswordHint();
    if (orders < 4) {
      EXPECT_EQ(hint, "系统初始密码:" + QString::fromStdString(Setting(BuildSetting::InitialPassword)));
    } else {
      EXPECT_EQ(hint, "");
    }
    dm->conn().exec("INSERT INTO orderlist (order_id) VALUES (?)", std::to_string(orders));
  }
}

TEST(TillLogin, TheDemoShopShowsTheInitialPassword) {
  // The sample shop the demo starts with, as newshop writes it.
  QTemporaryDir dir;
  const char* env = std::getenv("SHOP_BINARY_DIR");
  // A non-empty SHOP_BINARY_DIR in the environment overrides the compiled-in path; an empty one
  // counts as unset.
  const QString newshop = QString::fromUtf8(env && *env ? env : SHOP_BINARY_DIR) + "/tools/newshop";
  QProcess p;
  p.start(newshop, {"--sample", dir.path()});
  // Waits up to 60 seconds for newshop to write the sample shop; a non-zero exit shows its stderr.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  TDM::OpenError err;
  auto dm = TDM::Create(dir.path() + "/", &err);
  ASSERT_TRUE(dm);
  // Sales to look at, and still the hint both login windows show.
  EXPECT_GT(std::stoi(dm->conn().scalarText("SELECT count(*) FROM orderlist WHERE order_id IN "
                                            "(SELECT order_id FROM order_detail WHERE goods_id > 0)")),
            0);
  EXPECT_EQ(LoginLogic(*dm).initialPasswordHint(),
            "系统初始密码:" + QString::fromStdString(Setting(BuildSetting::InitialPassword)));
}

TEST(TillLogin, Attempts) {
  TempShop shop;
  AddUsers(shop);
  auto dm = OpenTill(shop);
  struct Case {
    const char* name;
    QString user, typed;
    LoginOutcome::Kind want;
  } cases[] = {
      {"hash right", "小李", "111", LoginOutcome::Passed},
      {"hash wrong", "小李", "112", LoginOutcome::Wrong},
      {"legacy right", "店长", "333", LoginOutcome::Passed},
      {"empty stored, empty typed", "空", "", LoginOutcome::Passed},
      {"no such user", "谁", "", LoginOutcome::Wrong},
      {"no user chosen", "", "1", LoginOutcome::NoUsers},
  };
  // Each case gets its own LoginLogic, so no state from an earlier attempt carries into it.
  for (const auto& c : cases) {
    LoginLogic logic(*dm);
    EXPECT_EQ(logic.attempt(c.user, c.typed).kind, c.want) << c.name;
  }
  // The old scrambled password became a hash and still logs in.
  const std::string stored = dm->conn().scalarText("SELECT pass FROM seller WHERE seller='店长'");
  // The "legacy right" case rewrote 店长's scrambled password as a hash, and the next line shows
  // that hash still accepts "333".
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(LoginLogic(*dm).attempt("店长", "333").kind, LoginOutcome::Passed);
}

TEST(TillLogin, ThirdWrongPasswordClosesTheDialog) {
  TempShop shop;
  AddUsers(shop);
  auto dm = OpenTill(shop);
  TloginForm form(*dm, TloginForm::Mode::Startup);
  form.show();
  auto* edit = form.findChild<QLineEdit*>("Edit1");
  auto* label = form.findChild<QLabel*>("Label3");
  // After each wrong password the label shows the attempt's count. The form stays open and clears
  // the field after attempts 1 and 2, and closes on attempt 3.
  for (int i = 1; i <= 3; ++i) {
    edit->setText("bad");
    form.LoginBtnClick();
    EXPECT_EQ(label->text(), QString("密码错误第%1次，请重新输入").arg(i));
    EXPECT_EQ(form.isVisible(), i < 3);
    if (i < 3) {
      EXPECT_EQ(edit->text(), "");
    }
  }
  // The closed dialog counts as rejected, and nobody is logged in.
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(dm->state().IsLoggedIn);
}
