// The settings, users and salespeople pages driven through their widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "backoffice/main_window/main_form.h"
#include "backoffice/settings/settings_page.h"
#include "backoffice/shared/maintenance/maintenance_job.h"
#include "common/core/db/backup.h"
#include "common/ui/datagrid.h"
#include "platform/autostart.h"
#include "platform/print_form.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

// Drives the back office's main window through its widgets, which are found by object name, on the
// settings, users and salespeople pages. Every test builds a TmainForm over a data module marked
// as a logged-in full administrator, with dialogs only recorded and a fixed clock. Message boxes
// go through the fixture's prompter, whose queued answers steer each question and whose recorded
// boxes are checked afterwards. Backup, restore and initialisation run as a MaintenanceJob in the
// background, so those tests wait for the job to stop before they read its results.
class SettingPagesTest : public BoTest {
 protected:
  // Sets the login and admin flags on the fixture's data module before the window is built over
  // it, so pages that check rights open fully.
  bo::TDM& admin() {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().IsFullAdmin = true;
    d.state().CurrentUser = "管理员";
    return d;
  }
  bo::MainFormOptions options() {
    bo::MainFormOptions o;
    o.versionText = "3.8";
    // Dialogs the window would run are only recorded by object name, so no test blocks in a modal
    // loop.
    o.runDialog = [this](QDialog& d) { dialogs << d.objectName(); };
    return o;
  }
  template <typename T>
  T* find(QWidget* in, const char* name) {
    // A missing widget fails the test through EXPECT_TRUE but still returns null, which is why
    // click and type skip a null result.
    T* w = in->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  void click(QWidget* in, const char* name) {
    if (auto* b = find<QAbstractButton>(in, name)) b->click();
  }
  void type(QWidget* in, const char* name, const QString& text) {
    if (auto* e = find<QLineEdit>(in, name)) e->setText(text);
  }

  // 16 December 2026 is the day the pages see; the salespeople test relies on it for its December
  // period.
  FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5))};
  QStringList dialogs;
};

TEST_F(SettingPagesTest, TheSettingsPageHasItsSixSubPagesInOrder) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  ASSERT_TRUE(page);
  auto* tabs = find<QTabWidget>(page, "settingPageControl");
  ASSERT_TRUE(tabs);
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_EQ(captions, (QStringList{"基本设置", "高级设置", "微信设置", "支付设置", "专属会员", "功能选项"}));
  // The online services' sub-pages and boxes sit in their places.
  const std::pair<const char*, const char*> placed[] = {
      {"weixinSheet", "memListView"},  {"paySheet", "wxPayCbx"},           {"paySheet", "aliTransferCbx"},
      {"vipMemberSheet", "PaintBox2"}, {"advancedSheet", "WxServicesBtn"}, {"advancedSheet", "setpswPanel"}};
  // Each named sub-page must be a real page, not one flagged with the placeholder property, and
  // must hold the named box.
  for (const auto& [sub, box] : placed) {
    QWidget* w = find<QWidget>(page, sub);
    ASSERT_TRUE(w) << sub;
    EXPECT_FALSE(w->property("placeholder").toBool()) << sub;
    EXPECT_TRUE(w->findChild<QWidget*>(box)) << sub << " " << box;
  }
}

TEST_F(SettingPagesTest, ShowingThePageReadsTheServiceSwitches) {
  // -1 is the stored value for a switched-on service; services given no row read as unticked.
  shop.conn().exec("INSERT INTO services (sername, isuse) VALUES ('微信支付', -1), ('微信会员', -1)");
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  ASSERT_TRUE(page);
  EXPECT_TRUE(find<QAbstractButton>(page, "wxPayCbx")->isChecked());
  EXPECT_FALSE(find<QAbstractButton>(page, "aliPayCbx")->isChecked());
  EXPECT_TRUE(find<QAbstractButton>(page, "WxMemberBtn")->isChecked());
  EXPECT_FALSE(find<QAbstractButton>(page, "WxOrderBtn")->isChecked());
}

TEST_F(SettingPagesTest, BasicSaveUpdatesTheMainWindowsText) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  type(page, "shopNameEdit", "小店");
  find<QPlainTextEdit>(page, "usertxt")->setPlainText("多谢光临");
  click(page, "shopsaveBtn");
  EXPECT_EQ(prompter.lastText(), "保存成功，收银台需要下一次启动才能应用本次改动。");
  // After a good save the window's receipt text and the module's shop name show the new values
  // without reopening the page.
  EXPECT_EQ(w.receiptExtraText(), "多谢光临");
  EXPECT_EQ(dm->state().ShopName, "小店");
  // An empty name is refused with its own message.
  type(page, "shopNameEdit", "");
  click(page, "shopsaveBtn");
  EXPECT_EQ(prompter.lastText(), "店铺名称没有填写");
}

TEST_F(SettingPagesTest, ThePasswordBoxShowsWithItsBoxAndStartsEmpty) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  auto* view = find<QLineEdit>(page, "ViewpswEdit");
  auto* chk = find<QCheckBox>(page, "viewneedpswChk");
  // The view-password box stays hidden until its checkbox is ticked.
  EXPECT_TRUE(view->isHidden());
  chk->click();
  EXPECT_FALSE(view->isHidden());
  view->setText("1234");
  // Showing the page again reloads it, which clears whatever was typed into the password box.
  w.showPage("settingSheet");
  EXPECT_EQ(view->text(), "");
}

TEST_F(SettingPagesTest, TheAutostartBoxWritesAndRemovesTheEntryAtOnce) {
  // Pointing XDG_CONFIG_HOME into the temporary shop keeps the autostart entry out of the user's
  // real config folder.
  env.set("XDG_CONFIG_HOME", shop.file("config").toStdString());
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  auto* run = find<QCheckBox>(page, "runchk");
  run->click();
  ASSERT_TRUE(QFile::exists(platform::AutostartFilePath()));
  EXPECT_TRUE(QString::fromUtf8([] {
                QFile f(platform::AutostartFilePath());
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
              }())
                  .contains("Tallowin"));
  run->click();
  EXPECT_FALSE(QFile::exists(platform::AutostartFilePath()));
  // Unticking with no entry changes nothing and says nothing.
  run->click();
  run->click();
  // The prompter counted no box at any point, so writing and removing the entry report nothing.
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(SettingPagesTest, TheTestReceiptIsTheGoldenFileAndGoesToThePreview) {
  QStringList previewed;
  platform::SetTextPreview([&](const QString& f) { previewed << f; });
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  click(page, "bsSkinSpeedButton8");
  platform::SetTextPreview({});
  // The written receipt is compared byte for byte with a golden file from the source tree, which
  // pins its encoding and spacing.
  QFile golden(QStringLiteral(SHOP_SOURCE_DIR "/tests/backoffice/settings/test_receipt.golden"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  const QByteArray written = shop.readFile("output.txt");
  EXPECT_EQ(written, golden.readAll());
  // 14 blanks before the title.
  EXPECT_TRUE(written.startsWith(QByteArray(14, ' ') + QByteArray::fromStdString("\xb9\xba\xce\xef")));
  EXPECT_EQ(previewed, QStringList{shop.file("output.txt")});
}

TEST_F(SettingPagesTest, RestoreThroughTheButtonsAsksFirst) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  const QString chosen = shop.file("chosen.sBAK");
  // An empty string from CopyDatabaseFile means success; the copy then gets a different shop name
  // so a restore of it is visible.
  ASSERT_EQ(db::CopyDatabaseFile(shop.dbPath(), chosen.toStdString(), db::DatabaseKey()), "");
  {
    db::Connection c(chosen.toStdString(), db::DatabaseKey());
    c.exec("UPDATE shop_info SET shop_name = ?", "备份里的店");
  }
  // On the first click, answering No to the warning must stop before any file is chosen.
  prompter.answerNo();
  click(page, "bsSkinSpeedButton6");
  EXPECT_EQ(prompter.lastText(), "进行数据恢复之前，请先确定收银台已关闭！");
  // The second click gets Yes and then the file path, in the order the warning and the open-file
  // box ask for them.
  prompter.answerYes().answerPath(chosen);
  click(page, "bsSkinSpeedButton6");
  // A second click while it runs asks nothing and starts nothing.
  click(page, "bsSkinSpeedButton6");
  // Waits up to 60 seconds for the background job; the restore's results exist only once it has
  // stopped.
  ASSERT_TRUE(WaitFor([] { return !bo::MaintenanceJob::Running(); }, 60000));
  EXPECT_EQ(prompter.lastText(), "数据库恢复成功！");
  // Two questions in all: one from each of the first two clicks and none from the third.
  EXPECT_EQ(prompter.count(ui::BoxKind::Question), 2);
  EXPECT_EQ(dm->state().ShopName, "备份里的店");
  // The open-file box comes just before the success message, so it is second from the end of the
  // record.
  const RecordedBox dialog = prompter.boxes()[prompter.count() - 2];
  EXPECT_EQ(dialog.kind, ui::BoxKind::OpenFile);
  // The filter reads as the names the programs write.
  EXPECT_EQ(dialog.detail, "备份文件 (*.nBAK *.sBAK *.sBak);;数据库文件 (dat.db);;所有文件 (*)");
}

TEST_F(SettingPagesTest, ABackupKeepsTheWindowLiveAndAClosedWindowGetsNoAnswer) {
  auto w = std::make_unique<bo::TmainForm>(admin(), options());
  QWidget* page = w->showPage("settingSheet");
  // Another program's write keeps the copy waiting (within the busy time-out).
  auto writer = shop.openConnection();
  // The exclusive transaction holds the database, so the backup copy cannot finish until COMMIT.
  writer->execScript("BEGIN EXCLUSIVE");
  const QString target = shop.file("手工.sBAK");
  prompter.answerPath(target);
  click(page, "bsSkinSpeedButton5");
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::SaveFile);
  ASSERT_TRUE(bo::MaintenanceJob::Running());
  auto* progress = bo::MaintenanceJob::CurrentWindow();
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(progress->cancellable());
  // A timer that keeps firing shows the event loop still runs while the backup waits, so the
  // window stays live.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  // A second click asks nothing and starts nothing.
  click(page, "bsSkinSpeedButton5");
  EXPECT_EQ(prompter.count(ui::BoxKind::SaveFile), 1);
  const int shown = prompter.count();
  // The window is destroyed while the job still runs; after COMMIT the job ends without showing
  // any new box, which the unchanged count checks.
  w.reset();
  writer->execScript("COMMIT");
  ASSERT_TRUE(WaitFor([] { return !bo::MaintenanceJob::Running(); }, 60000));
  EXPECT_EQ(prompter.count(), shown);
  // An empty verify result means the backup finished after the window closed is a readable
  // database.
  EXPECT_EQ(db::VerifyDatabaseFile(target.toStdString(), db::DatabaseKey()), "");
}

TEST_F(SettingPagesTest, InitialisationAsksOnceNamingTheTickedBoxes) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("settingSheet");
  click(page, "bsSkinSpeedButton4");
  click(page, "CheckBox4");
  click(page, "CheckBox7");
  prompter.answerNo();
  // Answering No to the single question stops initialisation; that question lists both ticked
  // choices.
  click(page, "bsSkinSpeedButton7");
  ASSERT_EQ(prompter.count(), 1);
  EXPECT_TRUE(prompter.lastText().contains("清空会员数据、清空库存异动"))
      << prompter.lastText().toStdString();
  // Clearing the record lets texts.mid(1) skip just the confirming question and read the job's
  // reports in order.
  prompter.clear();
  prompter.answerYes();
  click(page, "bsSkinSpeedButton7");
  ASSERT_TRUE(WaitFor([] { return !bo::MaintenanceJob::Running(); }, 60000));
  EXPECT_FALSE(find<QWidget>(page, "delallbox")->isVisible());
  QStringList texts;
  for (const RecordedBox& b : prompter.boxes()) texts << b.text;
  EXPECT_EQ(texts.mid(1),
            (QStringList{"所有会员数据已清空", "库存异动信息已清空", "已按照要求完成数据初始化"}));
}

TEST_F(SettingPagesTest, UsersPageAddsAUserAndAsksBeforeDeletingTheRowShown) {
  bo::TmainForm w(admin(), options());
  QWidget* page = w.showPage("sellerSheet");
  ASSERT_TRUE(page);
  click(page, "addsellerBtn");
  EXPECT_EQ(find<QLabel>(page, "sellerinputLbl")->text(), "请输入用户名：");
  EXPECT_TRUE(find<QLineEdit>(page, "sellerEdit")->isEnabled());
  type(page, "sellerEdit", "小张");
  // Index 1 of the admin box is stored as admin = 1 and shown in the grid as partial back-office
  // rights.
  find<QComboBox>(page, "adminCbx")->setCurrentIndex(1);
  click(page, "cxButton4");
  EXPECT_EQ(prompter.lastText(), "修改保存成功。");
  EXPECT_EQ(shop.conn().scalarText("SELECT admin FROM seller WHERE seller = '小张'"), "1");
  auto* grid = find<ui::DataGrid>(page, "DBGridEh3");
  // The new user is the third row, at index 2.
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->index(2, 1).data().toString(), "部分后台权限");
  // The row shown is the one named, though the name box was typed over.
  type(page, "sellerEdit", "别的");
  prompter.answerNo();
  click(page, "cxButton5");
  EXPECT_EQ(prompter.lastText(), "是否确认删除收银员：小张");
}

TEST_F(SettingPagesTest, SalespeoplePageAddsOneAndShowsThePeriodsSales) {
  db::Connection& c = admin().conn();
  const int64_t wang = AddSalesperson(c, "小王");
  // Both orders belong to the same salesperson, but only the December one, 12.50, falls in the
  // period the page opens on, so the month column shows ￥12.50 and not 99.
  AddOrder(c, {"1001", "2026-12-03 10:00:00", "收银员", "", wang, 0, 0, 0, {{0, "x", 1, 12.5}}});
  AddOrder(c, {"1002", "2026-11-03 10:00:00", "收银员", "", wang, 0, 0, 0, {{0, "x", 1, 99}}});
  bo::TmainForm w(*dm, options());
  QWidget* page = w.showPage("SalesSheet");
  ASSERT_TRUE(page);
  // The period defaults to the whole month of the fixed clock's day.
  EXPECT_EQ(find<QDateEdit>(page, "salesMonth_from")->date(), QDate(2026, 12, 1));
  EXPECT_EQ(find<QDateEdit>(page, "salesMonth_to")->date(), QDate(2026, 12, 31));
  auto* grid = find<ui::DataGrid>(page, "DBGridEh6");
  ASSERT_EQ(grid->model()->columnCount(), 6);
  EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "本月销售");
  EXPECT_EQ(grid->model()->index(0, 3).data().toString(), "￥12.50");
  click(page, "cxButton6");
  EXPECT_EQ(find<QLabel>(page, "salesLbl")->text(), "请输入代码：");
  type(page, "salesNoEdit", "07");
  type(page, "salesNameEdit", "小李");
  click(page, "saveSaleBtn");
  EXPECT_EQ(prompter.lastText(), "修改保存成功。");
  // Two rows: the salesperson added before the window opened and the one just saved.
  EXPECT_EQ(grid->model()->rowCount(), 2);
  // After a save the code box is locked.
  EXPECT_FALSE(find<QLineEdit>(page, "salesNoEdit")->isEnabled());
}

}  // namespace
}  // namespace shop::test
