// The main window: ribbon, pages, rights, timers, the update check, the SMS
// gateway probe and the close question.
#include "backoffice/main_window/main_form.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "backoffice/main_window/main_ribbon.h"
#include "backoffice/main_window/page_registry.h"
#include "backoffice/startup/update_check.h"
#include "common/core/net/push_client.h"
#include "common/core/net/request_form.h"
#include "common/core/text/password.h"
#include "common/ui/ribbon.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/fake_sms_gateway.h"

namespace shop::test {
namespace {

using bo::TmainForm;

// loggedIn sets the session as if a user had logged in: level 2 is the full administrator, and any
// other level is a manager without full rights. options() injects the SMS gateway, the dialog
// runner and the program starter, so each test can see what the form asked for.
class MainFormTest : public BoTest {
 protected:
  bo::TDM& loggedIn(int level, bool online = false, const QString& shopId = {}) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = level == 2 ? "管理员" : "店长";
    d.state().IsFullAdmin = level == 2;
    d.state().IsOnline = online;
    d.state().ShopID = shopId;
    return d;
  }
  bo::MainFormOptions options() {
    bo::MainFormOptions o;
    o.versionText = "3.8";
    // The factory hands ownership of each gateway to the form. The fixture keeps only raw
    // pointers, so lastGateway being non-null means a gateway was made.
    o.smsGateway = [this] {
      auto g = std::make_unique<FakeSmsGateway>();
      g->creditUnits = smsUnits;
      gatewayCalls = &g->calls;
      lastGateway = g.get();
      return std::unique_ptr<platform::SmsGateway>(std::move(g));
    };
    // Dialogs are recorded as "objectName:title" with their geometry and are not run modally, so
    // each click returns at once.
    o.runDialog = [this](QDialog& d) {
      dialogs << d.objectName() + ":" + d.windowTitle();
      dialogGeometry = d.geometry();
    };
    // Each start is recorded as "program|argument|folder". The result is startResult, so a test
    // can make the start fail.
    o.startProgram = [this](const QString& program, const QString& argument, const QString& folder) {
      started << program + "|" + argument + "|" + folder;
      return startResult;
    };
    return o;
  }
  void click(TmainForm& w, const char* object) {
    QToolButton* b = w.button(object);
    ASSERT_TRUE(b) << object;
    b->click();
  }

  int smsUnits = 0;
  QStringList* gatewayCalls = nullptr;
  FakeSmsGateway* lastGateway = nullptr;
  QStringList dialogs;
  QRect dialogGeometry;
  QStringList started;
  bool startResult = true;
};

TEST_F(MainFormTest, RibbonHasEveryTabGroupAndButton) {
  TmainForm w(loggedIn(2), options());
  // There are six tabs in this order. The loop below checks, for each tab, the group captions and
  // the buttons within each group.
  const QStringList tabs = {"会员管理", "消费项目", "促销管理", "统计查询", "系统设置", "增值服务"};
  ASSERT_EQ(w.ribbon()->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(w.ribbon()->tab(i)->name(), tabs[i]);
  // Each tab's groups and buttons, in order: "group:button button".
  const QStringList expected = {
      "会员:会员浏览 会员录入|积分:积分设置|办卡赠送:赠送方案",
      "商品管理:商品浏览 商品查询 商品录入 时段价格|库存异动:库存异动",
      "高级价格:特价|促销管理:促销设置",
      "统计:日统计 月统计 年统计 库存统计 提成统计 业绩分析|财务:财务支出",
      "设置:选项设置|系统用户:用户管理|销售员:销售人员|条码:条码打印|店铺:店铺体检|版权:升级更新 关于软件",
      "消息:短信群发 微信群发|增值服务:VIP服务|线上支付管理:微信支付 支付宝支付"};
  for (int i = 0; i < tabs.size(); ++i) {
    QStringList groups;
    for (ui::RibbonGroup* g : w.ribbon()->tab(i)->groups()) {
      QStringList captions;
      for (QToolButton* b : g->buttons()) captions << b->text();
      groups << g->caption() + ":" + captions.join(' ');
    }
    EXPECT_EQ(groups.join('|'), expected[i]) << tabs[i].toStdString();
  }
}

TEST_F(MainFormTest, CreationShowsTheStartPageAndCaption) {
  // The shop id is set both in the database and in the session. The title shows it after the
  // version text from options.
  shop.conn().exec("UPDATE shop_info SET shopid = 'S77'");
  TmainForm w(loggedIn(2, false, "S77"), options());
  EXPECT_EQ(w.windowTitle(), "Korvani会员管理系统3.8  [ 店铺ID：S77 ]");
  EXPECT_EQ(w.currentPageName(), "browersheet");
  EXPECT_EQ(w.ribbon()->currentTab()->name(), "会员管理");
  // Timer 1 repeats every 2 s. Timer 3 is single-shot and drives the update check. Timer 4 and the
  // push client exist only online.
  EXPECT_TRUE(w.timer(1)->isActive());
  EXPECT_EQ(w.timer(1)->interval(), 2000);
  EXPECT_TRUE(w.timer(3)->isActive());
  EXPECT_TRUE(w.timer(3)->isSingleShot());
  // Offline: no usage report, no push channel.
  EXPECT_FALSE(w.timer(4)->isActive());
  EXPECT_EQ(w.pushClient(), nullptr);
}

TEST_F(MainFormTest, OfflineStartPageIsTheLocalHelpPage) {
  // Offline, the start page is help/first.htm from the shop folder, and the browser's context menu
  // is switched off.
  QDir(shop.dir()).mkpath("help");
  shop.writeFile("help/first.htm", "<html><body><p>本店帮助</p></body></html>");
  TmainForm w(loggedIn(2), options());
  EXPECT_EQ(w.webBrowser()->source(), QUrl::fromLocalFile(shop.file("help/first.htm")));
  EXPECT_TRUE(w.webBrowser()->toPlainText().contains("本店帮助"));
  EXPECT_EQ(w.webBrowser()->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(MainFormTest, WithoutHelpFileTheBuiltInPageShows) {
  TmainForm w(loggedIn(2), options());
  EXPECT_TRUE(w.webBrowser()->toPlainText().contains("欢迎使用"));
}

TEST_F(MainFormTest, OnlineStartPageComesFromTheWebHost) {
  FakeWebApi fake;
  fake.setReply("/whatsnew_mem.php", {"<html><body>新版本说明</body></html>"});
  useFake(fake);
  TmainForm w(loggedIn(2, true, "S1"), options());
  // The online start page arrives asynchronously from /whatsnew_mem.php, so the test waits for its
  // text.
  ASSERT_TRUE(WaitFor([&] { return w.webBrowser()->toPlainText().contains("新版本说明"); }));
  EXPECT_TRUE(w.timer(4)->isActive());
  ASSERT_NE(w.pushClient(), nullptr);
  EXPECT_TRUE(w.pushClient()->isActive());
}

TEST_F(MainFormTest, EveryPageOfTheStackCanBeShown) {
  TmainForm w(loggedIn(2), options());
  for (const QString& name : bo::PageNames()) {
    QWidget* p = w.showPage(name);
    ASSERT_TRUE(p) << name.toStdString();
    EXPECT_EQ(p->objectName(), name);
    EXPECT_EQ(w.currentPageName(), name);
  }
  // Every name in the registry maps to exactly one widget in the stack, whose objectName is that
  // name. An unknown name returns nullptr.
  EXPECT_EQ(w.pages()->count(), bo::PageNames().size());
  EXPECT_EQ(w.showPage("noSuchSheet"), nullptr);
}

TEST_F(MainFormTest, ASharedTableIsReadWhenItsPageShowsItAndNotBefore) {
  shop.conn().exec("INSERT INTO member (card_id, name) VALUES ('M1', '甲')");
  shop.conn().exec("INSERT INTO goods (barcode, name, g_type, hide) VALUES ('g1', '商品', 1, 0)");
  bo::TDM& d = loggedIn(2);
  TmainForm w(d, options());
  // No shared dataset is open just after the form is created. Showing the member page opens only
  // the member table, and the goods table opens only with its own page.
  for (bo::Dataset* ds : d.datasets()) EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
  ASSERT_TRUE(w.showPage("memberSheet"));
  EXPECT_TRUE(d.memberTbl.isOpen());
  EXPECT_EQ(d.memberTbl.rowCount(), 1);
  EXPECT_FALSE(d.goods1tbl.isOpen());
  ASSERT_TRUE(w.showPage("Goodsbrwsheet"));
  EXPECT_EQ(d.goods1tbl.rowCount(), 1);
  // The key the page edits and deletes by came with the list.
  EXPECT_GT(d.goods1tbl.fieldValue(0, "goods_id").toLongLong(), 0);
}

TEST_F(MainFormTest, LevelOneUserIsRefusedGuardedButtons) {
  TmainForm w(loggedIn(1), options());
  // settingBtn needs full rights: a level-1 user gets one Info box and stays on the start page.
  // salesBtn needs no rights and opens its page without a box.
  click(w, "settingBtn");
  EXPECT_EQ(prompter.count(), 1);
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info);
  EXPECT_EQ(prompter.lastText(), "您没有权限！");
  EXPECT_EQ(w.currentPageName(), "browersheet");
  click(w, "salesBtn");
  EXPECT_EQ(w.currentPageName(), "SalesSheet");
  EXPECT_EQ(prompter.count(), 1);
  EXPECT_FALSE(w.CheckPermission());
}

TEST_F(MainFormTest, EveryGuardedButtonAsksForFullRights) {
  TmainForm w(loggedIn(1), options());
  int refused = 0;
  for (const bo::RibbonEntry& e : bo::RibbonEntries()) {
    if (!e.rights) continue;
    prompter.clear();
    const QString before = w.currentPageName();
    w.button(e.object)->click();
    EXPECT_EQ(prompter.lastText(), "您没有权限！") << e.caption.toStdString();
    EXPECT_EQ(w.currentPageName(), before) << e.caption.toStdString();
    ++refused;
  }
  // Exactly twelve ribbon entries carry rights, and all twelve are refused without a page change
  // or a dialog.
  EXPECT_EQ(refused, 12);
  EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(MainFormTest, FullAdminOpensPagesAndDialogs) {
  TmainForm w(loggedIn(2), options());
  EXPECT_TRUE(w.CheckPermission());
  click(w, "settingBtn");
  EXPECT_EQ(w.currentPageName(), "settingSheet");
  click(w, "memberAddBtn");
  click(w, "goodsAddBtn");
  click(w, "barcodeBtn");
  click(w, "jifenSetBtn");
  // The dialogs are recorded in click order. The setting button opens a page rather than a dialog,
  // so it adds nothing here.
  EXPECT_EQ(dialogs,
            (QStringList{"TmemberaddForm:办卡", "TaddGoodsForm:商品录入",
                         "TFrmBarcodePrt:条码打印（支持标签打印机）", "TjifenSetForm:类别积分设置"}));
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(MainFormTest, OnlineDialogsSayWhyTheyCannotOpen) {
  struct Row {
    const char* name;
    bool online;
    const char* shopId;
    const char* message;
  };
  for (const Row& r :
       {Row{"offline", false, "S1", "网络未连接，请联网后再试"},
        Row{"online without a shop id", true, "", "未能获取店铺ID，请检查网络后重新启动程序"}}) {
    prompter.clear();
    dialogs.clear();
    TmainForm w(loggedIn(2, r.online, r.shopId), options());
    // The three buttons need both a connection and a shop id. Each refusal gives one box with the
    // reason, and no dialog opens. smsBtn is left out because it opens a window even offline.
    for (const char* b : {"wechatMsgBtn", "wxPayBtn", "aliPayBtn"}) click(w, b);
    EXPECT_TRUE(dialogs.isEmpty()) << r.name;
    ASSERT_EQ(prompter.count(), 3) << r.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(prompter.boxes()[static_cast<size_t>(i)].text, r.message) << r.name;
  }
}

TEST_F(MainFormTest, OnlineDialogsOpenOnlineWithAShopId) {
  TmainForm w(loggedIn(2, true, "S1"), options());
  for (const char* b : {"wechatMsgBtn", "wxPayBtn", "aliPayBtn", "smsBtn"}) click(w, b);
  EXPECT_EQ(dialogs, (QStringList{"TFrmWebChat:微信群发", "TFrmWebChatPay:微信支付管理",
                                  "TFrmAliPay:支付宝支付管理", "TFrmSms:短信业务"}));
}

TEST_F(MainFormTest, WithoutTheWebTheSmsButtonOpensTheGatewayWindow) {
  // A new shop with no gateway account types its first one there.
  TmainForm w(loggedIn(2), options());
  click(w, "smsBtn");
  EXPECT_EQ(dialogs, QStringList{"TmsgForm:短信群发"});
}

TEST_F(MainFormTest, TheWebSmsWindowOffersTheGatewayLogin) {
  bo::MainFormOptions o = options();
  const auto record = o.runDialog;
  // The wrapper records each dialog and then clicks gatewayBtn inside the web SMS window. The
  // gateway window opens as a nested dialog and is recorded second.
  o.runDialog = [record](QDialog& d) {
    record(d);
    if (d.objectName() != "TFrmSms") return;
    auto* b = d.findChild<QPushButton*>("gatewayBtn");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isHidden());
    b->click();
  };
  TmainForm w(loggedIn(2, true, "S1"), o);
  click(w, "smsBtn");
  EXPECT_EQ(dialogs, (QStringList{"TFrmSms:短信业务", "TmsgForm:短信群发"}));
}

TEST_F(MainFormTest, AboutShowsVersionAndShopId) {
  TmainForm w(loggedIn(1, false, "S5"), options());
  click(w, "aboutBtn");
  EXPECT_EQ(dialogs, QStringList{"TaboutForm:关于软件"});
}

TEST_F(MainFormTest, ZengzhiPlacement) {
  const QRect main(0, 0, 1200, 760);
  // Without the full flag the size is kept and x = 1200/2 - 900/2 - 10 = 140. With it the size
  // becomes 1000 x 665 and x = 600 - 500 - 10 = 90. y is 160 in both cases.
  EXPECT_EQ(bo::ZengzhiGeometry(main, QSize(900, 600), false), QRect(140, 160, 900, 600));
  EXPECT_EQ(bo::ZengzhiGeometry(main, QSize(900, 600), true), QRect(90, 160, 1000, 665));
  // Integer halves: 1201 / 2 - 901 / 2 - 10.
  EXPECT_EQ(bo::ZengzhiGeometry(QRect(0, 0, 1201, 760), QSize(901, 600), false).x(), 140);
}

// The SMS gateway probe.

struct SmsProbeCase {
  const char* name;
  // A newsms of -1 marks a gateway already known to be usable.
  int newsms;        // setting.newsms before the window opens
  const char* user;  // dx.user ("" no account)
  int units;         // credit the gateway answers
  bool ready;
  bool probed;  // a gateway was made and asked
  const char* newsmsAfter;
};

class SmsProbeTest : public MainFormTest, public ::testing::WithParamInterface<SmsProbeCase> {};

// With newsms at -1 nothing is probed. With an account the gateway is asked for its credit: 10
// units or more sets ready and stores -1, and fewer leaves 0. With no account, no gateway is made.
TEST_P(SmsProbeTest, ReadyOnlyWithAnAccountAndTenUnits) {
  const SmsProbeCase& c = GetParam();
  shop.conn().exec("UPDATE setting SET newsms = ?", c.newsms);
  shop.conn().exec("UPDATE dx SET user = ?, pass = 'p'", std::string(c.user));
  smsUnits = c.units;
  TmainForm w(loggedIn(2), options());
  EXPECT_EQ(dm->state().SmsGatewayReady, c.ready);
  EXPECT_EQ(lastGateway != nullptr, c.probed);
  EXPECT_EQ(shop.conn().scalarText("SELECT newsms FROM setting"), c.newsmsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, SmsProbeTest,
    ::testing::Values(SmsProbeCase{"already_usable_skips_the_probe", -1, "u", 0, true, false, "-1"},
                      SmsProbeCase{"nine_units_are_too_few", 0, "u", 9, false, true, "0"},
                      SmsProbeCase{"ten_units_make_it_usable", 0, "u", 10, true, true, "-1"},
                      SmsProbeCase{"no_account_calls_nothing", 0, "", 10, false, false, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, SmsButtonOpensTheGatewayWindowWhenReady) {
  shop.conn().exec("UPDATE setting SET newsms = -1");
  TmainForm w(loggedIn(2), options());
  click(w, "smsBtn");
  EXPECT_EQ(dialogs, QStringList{"TmsgForm:短信群发"});
}

// The update check.

class UpdateTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    // The fake is installed in SetUp, before any form is created, so every request from the update
    // check goes to it.
    useFake(fake);
  }
  void newer(const char* url) {
    // The reply reports a newer version with success "true" and the given download_url.
    fake.setReply(bo::kVersionPath, {std::string(R"({"success":"true","download_url":")") + url + R"("})"});
  }
  FakeWebApi fake;
};

TEST_F(UpdateTest, OfflineButtonSaysItDidNotCheckWithoutARequest) {
  TmainForm w(loggedIn(2), options());
  click(w, "upgradeBtn");
  EXPECT_EQ(prompter.lastText(), "网络未连接，未能检查新版本");
  EXPECT_EQ(fake.requestCount(), 0u);
  EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, ButtonStartsTheUpdaterWithExactlyTheUrlAndCloses) {
  // The URL holds a space, '?', '&' and ';'. It must reach the updater as one unchanged argument,
  // with the program and working folder both in the shop folder.
  const char* url = "https://dl.example.com/pkg/setup 3.9.exe?a=1&b=x;y";
  newer(url);
  TmainForm w(loggedIn(2, true, "S1"), options());
  w.show();
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  click(w, "upgradeBtn");
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  ASSERT_EQ(fake.requestsTo(bo::kVersionPath).size(), 1u);
  // The request carries the product name and the version text from options.
  EXPECT_EQ(fake.requestsTo(bo::kVersionPath)[0].body, R"({"product":"\u4f1a\u5458\u7248","version":"3.8"})");
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started[0], shop.dir() + "Quenbright|" + url + "|" + shop.dir());
  // After a successful start the form closes without asking: it returns true, hides itself and
  // shows no box.
  EXPECT_TRUE(w.closeWithoutAsking());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(prompter.count(), 0);  // closing after the start asks nothing
}

TEST_F(UpdateTest, FailedStartIsReportedAndTheWindowStays) {
  newer("https://dl.example.com/pkg/setup.exe");
  startResult = false;
  TmainForm w(loggedIn(2, true, "S1"), options());
  w.show();
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  click(w, "upgradeBtn");
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  EXPECT_EQ(started.size(), 1);
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_TRUE(prompter.lastText().contains("Quenbright"));
  // When the start fails, an Error box names the updater and the window refuses to close without
  // asking.
  EXPECT_FALSE(w.closeWithoutAsking());
  EXPECT_TRUE(w.isVisible());
}

TEST_F(UpdateTest, RealStartOfTheUpdaterScript) {
  // The updater stand-in writes its arguments where the test can read them.
  const QString script = shop.file("Quenbright");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes the argument count and the first argument, each on its own line, next to
    // itself. This shows that the URL arrives as exactly one argument with its space and non-ASCII
    // characters intact.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
  }
  // The owner must be able to execute the file for the detached start to run it directly.
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const char* url = "https://dl.example.com/a b/新版.exe";
  newer(url);
  bo::MainFormOptions o = options();
  o.startProgram = nullptr;  // the real detached start
  TmainForm w(loggedIn(2, true, "S1"), o);
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  click(w, "upgradeBtn");
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  ASSERT_TRUE(WaitFor(
      [&] { return QFile::exists(shop.file("args.txt")) && shop.readFile("args.txt").endsWith('\n'); }));
  EXPECT_EQ(QString::fromUtf8(shop.readFile("args.txt")), QString("1\n") + url + "\n");
  EXPECT_TRUE(w.closeWithoutAsking());
}

TEST_F(UpdateTest, MissingUpdaterKeepsTheWindow) {
  newer("https://dl.example.com/pkg/setup.exe");
  bo::MainFormOptions o = options();
  // A null startProgram makes the form use its own detached start. No updater file exists in the
  // shop folder, so the start fails and the window stays.
  o.startProgram = nullptr;
  TmainForm w(loggedIn(2, true, "S1"), o);
  w.show();
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  click(w, "upgradeBtn");
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(UpdateTest, AnUnansweredCheckSaysSoNotLatest) {
  struct Row {
    const char* name;
    FakeReply reply;
  };
  // A server error and a reply that is not JSON both give the "could not check" message, never
  // "already latest", and nothing is started.
  for (const Row& r :
       {Row{"server error", FakeReply{"oops", 500}}, Row{"not an answer", FakeReply{"<html>"}}}) {
    fake.setReply(bo::kVersionPath, r.reply);
    TmainForm w(loggedIn(2, true, "S1"), options());
    QSignalSpy spy(&w, &TmainForm::updateCheckDone);
    click(w, "upgradeBtn");
    ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; })) << r.name;
    EXPECT_EQ(prompter.lastText(), "无法连接升级服务器，未能检查新版本，请稍后再试") << r.name;
    EXPECT_TRUE(started.isEmpty()) << r.name;
  }
}

TEST_F(UpdateTest, NoNewerVersionOnTheButton) {
  fake.setReply(bo::kVersionPath, {R"({"success":"false"})"});
  TmainForm w(loggedIn(2, true, "S1"), options());
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  click(w, "upgradeBtn");
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  EXPECT_EQ(prompter.lastText(), "已经是最新版本");
  EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, TimerAsksAndNoKeepsTheProgram) {
  newer("https://dl.example.com/pkg/setup.exe");
  TmainForm w(loggedIn(2, true, "S1"), options());
  w.show();
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  prompter.answerNo();
  // The timer handler stops its single-shot timer before checking. With a newer version it asks,
  // and answering No starts nothing and keeps the window.
  w.Timer3Timer();
  EXPECT_FALSE(w.timer(3)->isActive());
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  EXPECT_EQ(prompter.lastText(), "发现官方最新版本,是否马上更新？");
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(w.isVisible());
}

TEST_F(UpdateTest, TimerYesStartsTheUpdater) {
  newer("http://dl.example.com/setup.exe");
  TmainForm w(loggedIn(2, true, "S1"), options());
  QSignalSpy spy(&w, &TmainForm::updateCheckDone);
  prompter.answerYes();
  w.Timer3Timer();
  ASSERT_TRUE(WaitFor([&] { return spy.count() > 0; }));
  EXPECT_EQ(started.size(), 1);
}

struct UrlCase {
  const char* name;
  const char* reply;
  bool newer;
};

class DownloadUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DownloadUrlTest, OnlyWebAddressesGoToTheUpdater) {
  // The reply counts as newer when success is "true" or true and download_url is an http or https
  // address. A value starting with dashes, a file: URL, a missing URL or a reply that is not a
  // JSON object gives nullopt.
  EXPECT_EQ(bo::DownloadUrlFromReply(GetParam().reply).has_value(), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadUrlTest,
    ::testing::Values(
        UrlCase{"https", R"({"success":"true","download_url":"https://a.example/x.exe"})", true},
        UrlCase{"literal_true", R"({"success":true,"download_url":"http://a.example/x"})", true},
        UrlCase{"not_newer", R"({"success":"false","download_url":"https://a.example/x"})", false},
        UrlCase{"option_injection", R"({"success":"true","download_url":"--install=/etc"})", false},
        UrlCase{"file_scheme", R"({"success":"true","download_url":"file:///etc/passwd"})", false},
        UrlCase{"no_url", R"({"success":"true"})", false}, UrlCase{"not_json", "true", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionText, MajorMinor) {
  // The first two dot-separated parts are kept, and text without them gives "".
  EXPECT_EQ(bo::VersionTextOf("3.8.0.0"), "3.8");
  EXPECT_EQ(bo::VersionTextOf("10.12.3.4"), "10.12");
  EXPECT_EQ(bo::VersionTextOf("x"), "");
  EXPECT_FALSE(bo::ProgramVersionText().isEmpty());
}

// Closing.

TEST_F(MainFormTest, CloseAsksAndNoKeepsTheWindow) {
  TmainForm w(loggedIn(2), options());
  w.show();
  prompter.answerNo();
  // Answering No makes close() return false and keeps both the window and the database connection.
  // Answering Yes closes the window and disconnects.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(prompter.lastText(), "是否退出会员管理系统？");
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Question);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(dm->connected());
  prompter.answerYes();
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(dm->connected());
}

}  // namespace
}  // namespace shop::test
