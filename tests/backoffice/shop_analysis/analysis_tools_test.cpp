// The shop analysis window's services page and its clean-up hook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "backoffice/main_window/main_form.h"
#include "backoffice/main_window/page_registry.h"
#include "backoffice/shared/maintenance/database_tools.h"
#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shop_analysis/health_check_page.h"
#include "backoffice/shop_analysis/vip_services_window.h"
#include "common/services/online/service_switches.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {
namespace {

// Opens the Tzengzhifrm dialog through the dialog registry, with a main form over the same data
// module as its host.
class ZengzhiToolsTest : public BoTest {
 protected:
  std::unique_ptr<QDialog> window(bo::TmainForm& main) {
    bo::PageContext ctx{*dm, main};
    return std::unique_ptr<QDialog>(bo::FindDialogFactory("Tzengzhifrm")(ctx, nullptr));
  }
  // Joins each 云备份 row as "isuse url" with '|'; a row without a url ends in a space.
  std::string rows() {
    return shop.conn().scalarText(
        "SELECT group_concat(isuse || ' ' || ifnull(url, ''), '|') FROM services WHERE sername = '云备份'");
  }
  // The clock day gives the name of the backup made by the optimisation test, 2026-12-16.nBAK.
  FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30))};
};

TEST_F(ZengzhiToolsTest, TheCloudSwitchWritesAtEachClick) {
  // The bind URL is built from this base plus /info/wx_bind.html.
  env.set("SHOP_WEB_BASE", "https://shop.example");
  // With no 云备份 row the switch starts unchecked.
  shop.conn().execScript("DELETE FROM services WHERE sername = '云备份'");
  bo::TmainForm main(openDm());
  auto w = window(main);
  w->setProperty("startPage", 1);
  w->show();
  auto* chk = w->findChild<QCheckBox*>("cloudBackupChk");
  ASSERT_TRUE(chk);
  EXPECT_FALSE(chk->isChecked());
  auto* restore = w->findChild<QPushButton*>("cloudRestoreBtn");
  ASSERT_TRUE(restore);
  EXPECT_TRUE(restore->isEnabled());
  chk->click();
  // The first click writes a row switched on (-1) with the bind URL.
  EXPECT_EQ(rows(), "-1 https://shop.example/info/wx_bind.html");
  // Every row of the service follows the switch.
  shop.conn().exec("INSERT INTO services (sername, isuse) VALUES ('云备份', -1)");
  chk->click();
  // Switching off sets isuse 0 on both rows, and ReadServiceSwitch then reads the service as off.
  EXPECT_EQ(rows(), "0 https://shop.example/info/wx_bind.html|0 ");
  EXPECT_FALSE(bo::ReadServiceSwitch(shop.conn(), "云备份"));
}

TEST_F(ZengzhiToolsTest, TheCloudRestoreSaysWhyOfflineAndTouchesNothing) {
  shop.conn().exec("UPDATE shop_info SET shopid = 'S9'");
  bo::TmainForm main(openDm());
  dm->state().ShopID = "S9";
  dm->state().IsOnline = false;
  auto w = window(main);
  w->setProperty("startPage", 1);
  w->show();
  w->findChild<QPushButton*>("cloudRestoreBtn")->click();
  // Only one message box appears: the offline check comes before any confirmation question.
  ASSERT_EQ(prompter.count(), 1);  // no question: nothing to fetch
  EXPECT_EQ(prompter.lastText(), "网络未连接，请联网后再试");
  EXPECT_TRUE(dm->connected());
  // The connection stays up and no dat.dbbak copy is made.
  EXPECT_FALSE(QFile::exists(shop.file("dat.dbbak")));
}

TEST_F(ZengzhiToolsTest, OneClickOptimisingRunsTheCleanUp) {
  bo::TmainForm main(openDm());
  QDir().mkpath(shop.file(bo::kBackupFolder));
  // An older backup already in the backup folder.
  shop.writeFile(QStringLiteral("数据库备份/2026-12-01.nBAK"), "old");
  auto w = window(main);
  auto* health = w->findChild<bo::TzengzhiHealthPage*>("tijianSheet");
  ASSERT_TRUE(health);
  prompter.answerYes();
  // The question names one backup file and is answered yes.
  health->optimizeBtnClick();
  EXPECT_EQ(prompter.boxes().front().text, bo::OptimiseQuestion(1));
  // The clean-up runs as a background job; the test waits up to 60 s for it to stop.
  ASSERT_TRUE(WaitFor([] { return !bo::MaintenanceJob::Running(); }, 60000));
  EXPECT_EQ(prompter.lastText(), "优化完成!");
  // Afterwards the folder lists a backup for the clock's day and 最新备份, and the older 2026-12-01
  // file is no longer there.
  EXPECT_EQ(QDir(shop.file(bo::kBackupFolder)).entryList(QDir::Files, QDir::Name),
            (QStringList{"2026-12-16.nBAK", "最新备份.nBAK"}));
}

}  // namespace
}  // namespace shop::test
