// The settings page's online services: the switches, the bound WeChat
// accounts, the member-card QR code, the cloud password and the stock upload.
#include "common/services/online/online_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <nlohmann/json.hpp>

#include "backoffice/main_window/main_form.h"
#include "backoffice/online/cloud_password.h"
#include "backoffice/online/member_qr_page.h"
#include "backoffice/online/switches_page.h"
#include "backoffice/online/wechat_page.h"
#include "backoffice/shared/uploads.h"
#include "common/core/settings.h"
#include "common/services/members/member_upload.h"
#include "common/services/online/cloud_upload.h"
#include "common/services/online/service_switches.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {
namespace {

namespace online = bo::online;

// Encodes an 8×8 image filled with one colour as JPEG bytes, so each fake head-picture reply has a
// colour that can be traced back to the account it belongs to.
std::string OnlineJpeg(QColor colour) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG");
  return bytes.toStdString();
}

class OnlineTest : public BoTest {
 protected:
  // Opens the data module and sets shop ID S9, which the request bodies below expect, with
  // IsOnline taken from the argument; tests that pass false check the offline paths.
  bo::TDM& online(bool on = true) {
    openDm();
    dm->state().ShopID = "S9";
    dm->state().IsOnline = on;
    return *dm;
  }
  // group_concat joins the isuse of every row with that service name into one string, so "0,0"
  // means two rows both at 0, and an empty result means there is no row.
  std::string isuse(const char* sername) {
    return shop.conn().scalarText("SELECT group_concat(isuse) FROM services WHERE sername = ?", sername);
  }
};

TEST_F(OnlineTest, ASwitchWithoutARowAddsOneThenUpdatesIt) {
  auto& c = shop.conn();
  // With the row gone, the first click has to insert a row rather than update one.
  c.exec("DELETE FROM services WHERE sername = '微信转账'");
  std::unique_ptr<QWidget> page(bo::CreatePaySettingsPage(online(false), nullptr));
  // The switches are read in pageShown, so it runs before the box is looked at.
  static_cast<bo::TserviceSwitches*>(page.get())->pageShown();
  auto* box = page->findChild<QCheckBox*>("wxTransferCbx");
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->isChecked());
  box->click();
  // The first click inserts a row with isuse -1 and the binding page URL.
  EXPECT_EQ(isuse("微信转账"), "-1");
  EXPECT_EQ(c.scalarText("SELECT url FROM services WHERE sername = '微信转账'"),
            bo::BindingPageUrl().toStdString());
  // A single value afterwards shows that the same row was updated and no second row was added.
  box->click();
  EXPECT_EQ(isuse("微信转账"), "0");
}

TEST_F(OnlineTest, EveryRowOfAServiceFollowsAndTheFirstIsRead) {
  auto& c = shop.conn();
  c.exec("DELETE FROM services WHERE sername = '微信订单'");
  // The service has two rows: the box is set from the first row (-1, checked), and a click writes
  // every row, which gives "0,0".
  c.exec("INSERT INTO services (sername, isuse) VALUES ('微信订单', -1), ('微信订单', 0)");
  std::unique_ptr<QWidget> page(bo::CreateNoticeSwitches(online(false), nullptr));
  static_cast<bo::TserviceSwitches*>(page.get())->pageShown();
  auto* box = page->findChild<QCheckBox*>("WxOrderBtn");
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_EQ(isuse("微信订单"), "0,0");
  // ReadServiceSwitch agrees with the box after the click.
  EXPECT_FALSE(bo::ReadServiceSwitch(c, "微信订单"));
}

class WxSettingsTest : public OnlineTest {
 protected:
  // The fake is installed before any page is built, so every request a page starts goes to it.
  void SetUp() override {
    OnlineTest::SetUp();
    useFake(api);
  }
  // The page is destroyed before the base fixture tears down, since it was built on the fixture's
  // data module.
  void TearDown() override {
    page.reset();
    OnlineTest::TearDown();
  }
  bo::TwxSettingsPage& open() {
    page = std::make_unique<bo::TwxSettingsPage>(online(), nullptr);
    return *page;
  }
  QTreeWidget* list() { return page->findChild<QTreeWidget*>("memListView"); }
  QString label(const char* name) { return page->findChild<QLabel*>(name)->text(); }
  // Wraps the given account objects in a reply that has success "true" and a rows array.
  std::string rows(const std::string& inner) { return R"({"success":"true","rows":[)" + inner + "]}"; }
  // Builds one bound account; country, province and city later appear joined with no separator in
  // column 3 of the list.
  std::string account(const char* nick, const char* openid, const std::string& head) {
    return std::string(R"({"nickname":")") + nick +
           R"(","sex":"1","country":"中国","province":"浙江","city":"杭州",)"
           R"("openid":")" +
           openid + R"(","headimgurl":")" + head + "\"}";
  }

  FakeWebApi api;
  std::unique_ptr<bo::TwxSettingsPage> page;
};

TEST_F(WxSettingsTest, ThreeAccountsTheSecondWithoutAPicture) {
  // Only the first and third accounts get picture replies; the second has an empty headimgurl.
  api.setReply("/head/1.jpg", {OnlineJpeg(Qt::red), 200, {}, false, "image/jpeg"});
  api.setReply("/head/3.jpg", {OnlineJpeg(Qt::blue), 200, {}, false, "image/jpeg"});
  api.setReply(online::kBindingsPath,
               {rows(account("甲", "o1", api.url("/head/1.jpg")) + "," + account("乙", "o2", "") + "," +
                     account("丙", "o3", api.url("/head/3.jpg")))});
  api.setReply(online::kNoticeQrPath, {R"({"success":"true","url":"https://qr.example/abc"})"});
  open().pageShown();
  // Label33 shows the loading text at once, before any reply has arrived.
  EXPECT_EQ(label("Label33"), "正在下载绑定微信数据,请稍后......");
  ASSERT_TRUE(WaitFor([&] { return list()->topLevelItemCount() == 3; }));
  EXPECT_EQ(label("Label33"), "已绑定微信列表：");
  EXPECT_EQ(list()->topLevelItem(0)->text(3), "中国浙江杭州");
  EXPECT_FALSE(list()->topLevelItem(0)->icon(0).isNull());
  // An account with no picture URL keeps a null icon.
  EXPECT_TRUE(list()->topLevelItem(1)->icon(0).isNull());
  EXPECT_FALSE(list()->topLevelItem(2)->icon(0).isNull());
  // The first row must show the red picture served for /head/1.jpg and not the third account's
  // blue one, whichever download ends first.
  const QImage first = list()->topLevelItem(0)->icon(0).pixmap(32, 32).toImage();
  EXPECT_GT(qRed(first.pixel(16, 16)), 200);  // each picture beside its own account
  // The notice QR request runs separately from the bindings request; its URL appears once its own
  // reply has been handled.
  ASSERT_TRUE(WaitFor([&] { return page->noticeQrText() == "https://qr.example/abc"; }));
  EXPECT_EQ(label("Label31"), "打开微信“扫一扫”,\n关注后即可接收微信通知");
}

TEST_F(WxSettingsTest, NoBindingAndAReplyOfAnEarlierShowIsDropped) {
  // The slow reply is added first and the fast one second, so the first show's bindings request
  // gets the slow one and the refresh gets the fast one.
  FakeReply slow{rows(account("旧", "o0", ""))};
  slow.delay = std::chrono::milliseconds(1500);
  api.addReply(online::kBindingsPath, slow);
  api.addReply(online::kBindingsPath, {rows(account("新", "o9", ""))});
  open().pageShown();
  ASSERT_TRUE(api.waitForRequests(2, std::chrono::seconds(10)));  // both tasks of the first show
  // The refresh starts while the first show's bindings reply is still delayed.
  page->cxButton17Click();
  ASSERT_TRUE(WaitFor([&] { return list()->topLevelItemCount() == 1; }));
  // Letting every task end and the queued events run gives the slow reply its chance to reach the
  // list; the list must still hold only the refreshed account.
  WaitForTasks(10000);
  QCoreApplication::processEvents();
  ASSERT_EQ(list()->topLevelItemCount(), 1);
  EXPECT_EQ(list()->topLevelItem(0)->text(1), "新");

  // A reply with success "false" is shown as a shop with no bound account.
  api.setReply(online::kBindingsPath, {R"({"success":"false"})"});
  page->cxButton17Click();
  ASSERT_TRUE(WaitFor([&] { return label("Label33") == "该商店还未绑定微信!"; }));
}

TEST_F(WxSettingsTest, UnbindNeedsASelectionAndRemovesTheAccount) {
  api.setReply(online::kBindingsPath, {rows(account("甲", "o1", "") + "," + account("乙", "o2", ""))});
  api.setReply(online::kUnbindPath, {R"({"success":"true"})"});
  open().pageShown();
  ASSERT_TRUE(WaitFor([&] { return list()->topLevelItemCount() == 2; }));
  // With no row selected the button only prompts, and no unbind request is sent, even after the
  // tasks have run.
  page->cxButton13Click();
  EXPECT_EQ(prompter.lastText(), "请先在列表中选择要解除绑定的微信");
  WaitForTasks(5000);
  EXPECT_TRUE(api.requestsTo(online::kUnbindPath).empty());
  // Selecting the second row picks openid o2, which the request body carries together with the
  // shop ID.
  list()->setCurrentItem(list()->topLevelItem(1));
  page->cxButton13Click();
  ASSERT_TRUE(WaitFor([&] { return list()->topLevelItemCount() == 1; }));
  EXPECT_EQ(prompter.lastText(), "解除成功!");
  EXPECT_EQ(api.requestsTo(online::kUnbindPath).at(0).body, R"({"shopid":"S9","openid":"o2"})");
  // After a failed unbind the prompt says so and the list keeps its row.
  api.setReply(online::kUnbindPath, {R"({"success":"false"})"});
  list()->setCurrentItem(list()->topLevelItem(0));
  page->cxButton13Click();
  ASSERT_TRUE(WaitFor([&] { return prompter.lastText() == "解除失败!"; }));
  EXPECT_EQ(list()->topLevelItemCount(), 1);
}

TEST_F(OnlineTest, OfflineEveryOnlineButtonSaysWhyAndSendsNothing) {
  FakeWebApi api;
  useFake(api);
  bo::TDM& d = online(false);
  QObject receiver;
  bo::TwxSettingsPage wx(d, nullptr);
  QImage bitmap;
  bo::TmemberQrPage qr(d, bitmap, nullptr);
  qr.pageShown();
  // Each action must raise exactly one prompt, the no-network text; the check after the loop
  // confirms that none of them sent a request.
  const std::pair<const char*, std::function<void()>> buttons[] = {
      {"刷新", [&] { wx.cxButton17Click(); }},
      {"解除绑定", [&] { wx.cxButton13Click(); }},
      {"生成店铺专属二维码", [&] { qr.findChild<QPushButton*>("bsSkinButton19")->click(); }},
      {"上报库存", [&] { bo::RunStockUpload(d, &receiver); }},
      {"会员同步到云端", [&] { bo::RunMemberUpload(d, &receiver); }},
  };
  for (const auto& [name, press] : buttons) {
    prompter.clear();
    press();
    ASSERT_EQ(prompter.count(), 1) << name;
    EXPECT_EQ(prompter.lastText(), "网络未连接，请联网后再试") << name;
  }
  // The page itself says why it stands empty.
  wx.pageShown();
  EXPECT_EQ(wx.findChild<QLabel*>("Label33")->text(), "网络未连接，请联网后再试");
  // Online but without a shop ID, the stock upload stops with its own message before sending
  // anything.
  d.state().IsOnline = true;
  d.state().ShopID.clear();
  prompter.clear();
  bo::RunStockUpload(d, &receiver);
  EXPECT_EQ(prompter.lastText(), "未能获取店铺ID，请检查网络后重新启动程序");
  WaitForTasks(5000);
  // No request from any of the steps above reached the fake.
  EXPECT_TRUE(api.requests().empty());
}

// The bitmap has one pixel per QR module and no quiet zone, so the finder pattern starts at the
// top-left pixel.
TEST(MemberQr, OnePixelPerModuleWithoutAQuietZone) {
  const QImage code = bo::MemberQrBitmap("https://example.com/m/S9");
  ASSERT_FALSE(code.isNull());
  EXPECT_EQ(code.width(), code.height());
  EXPECT_EQ((code.width() - 17) % 4, 0);  // a QR version's size
  // A finder pattern is 7 modules wide with a dark outer ring, so pixels (0,0) and (6,6) are dark,
  // and (7,7), in the white separator, is light.
  EXPECT_EQ(code.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(code.pixel(6, 6), qRgb(0, 0, 0));
  EXPECT_EQ(code.pixel(7, 7), qRgb(255, 255, 255));
  // An empty text gives a null image.
  EXPECT_TRUE(bo::MemberQrBitmap(QString()).isNull());
}

TEST(MemberQr, PaintBoxScaling) {
  // The drawn square takes the smaller side of the box and sits at its top-left: 200×220 gives
  // 200×200 and 300×150 gives 150×150, even though 29 modules do not divide 200 evenly.
  EXPECT_EQ(bo::MemberQrDrawRect(QSize(200, 220), QSize(29, 29)), QRect(0, 0, 200, 200));
  EXPECT_EQ(bo::MemberQrDrawRect(QSize(300, 150), QSize(25, 25)), QRect(0, 0, 150, 150));
  // A code of zero size gives an empty rectangle.
  EXPECT_TRUE(bo::MemberQrDrawRect(QSize(200, 200), QSize(0, 0)).isEmpty());
}

TEST_F(OnlineTest, MemberQrFetchedSavedAndKeptOnceItExists) {
  FakeWebApi api;
  useFake(api);
  api.setReply(online::kMemberQrPath, {R"({"success":"true","url":"https://example.com/m/S9"})"});
  // The page draws the fetched code into this image, and the test reads it after the fetch.
  QImage bitmap;
  {
    bo::TmemberQrPage page(online(), bitmap, nullptr);
    page.pageShown();
    // Nothing to save yet: it says so and asks for no file name.
    page.bsSkinButton20Click();
    ASSERT_EQ(prompter.count(), 1);
    EXPECT_EQ(prompter.lastText(), "还没有店铺专属二维码，请先点“生成店铺专属二维码”");
    auto* get = page.findChild<QPushButton*>("bsSkinButton19");
    ASSERT_TRUE(get->isEnabled());
    get->click();
    // The button is disabled as soon as the fetch starts.
    EXPECT_FALSE(get->isEnabled());
    // The fetched code is saved as zsqrcode.jpg in the shop folder, so waiting for that file shows
    // the fetch has finished.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(shop.file("zsqrcode.jpg")); }));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(shop.readFile("zsqrcode.jpg").startsWith("BM"));  // BMP data despite the name
  }
  // A second page on the same data module finds the saved file, loads it into the image and keeps
  // the fetch button disabled.
  QImage again;
  bo::TmemberQrPage page(*dm, again, nullptr);
  page.pageShown();
  EXPECT_FALSE(page.findChild<QPushButton*>("bsSkinButton19")->isEnabled());
  EXPECT_FALSE(again.isNull());

  // 二维码另存为 writes the format the name says.
  prompter.answerPath(shop.file("copy.bmp"));
  page.bsSkinButton20Click();
  EXPECT_EQ(prompter.lastText(), "保存成功!\n已导出到 " + QDir::toNativeSeparators(shop.file("copy.bmp")));
  EXPECT_EQ(prompter.last().buttons, QStringList({"打开图片", "打开文件夹", "关闭"}));
  EXPECT_TRUE(shop.readFile("copy.bmp").startsWith("BM"));
  prompter.answerPath(shop.file("copy.jpg"));
  page.bsSkinButton20Click();
  // FF D8 is the start-of-image marker of JPEG data, so the .jpg copy is real JPEG, unlike
  // zsqrcode.jpg.
  EXPECT_TRUE(shop.readFile("copy.jpg").startsWith("\xFF\xD8"));
}

TEST_F(OnlineTest, CloudPasswordChecksThenSendsTheDigest) {
  FakeWebApi api;
  useFake(api);
  bo::TcloudPasswordBox box(online(), nullptr);
  auto* first = box.findChild<QLineEdit*>("yunpswEdit1");
  auto* second = box.findChild<QLineEdit*>("yunpswEdit2");
  // cxButton12 opens the password panel; cxButton16 checks the two boxes before anything is sent.
  box.cxButton12Click();
  EXPECT_TRUE(box.findChild<QWidget*>("setpswPanel")->isVisibleTo(&box));
  first->setText("abc");
  second->setText("abd");
  box.cxButton16Click();
  EXPECT_EQ(prompter.lastText(), "密码不一致，请重新输入");
  first->clear();
  second->clear();
  box.cxButton16Click();
  EXPECT_EQ(prompter.lastText(), "密码不能为空");
  WaitForTasks(5000);
  // Neither refusal sent a request.
  EXPECT_TRUE(api.requests().empty());

  // The request path and the psw value come from build settings, so the test reads them rather
  // than fixing them.
  const std::string path = Setting(BuildSetting::CloudPasswordPath);
  api.setReply(path, {R"({"success":"true"})"});
  first->setText("abc");
  second->setText("abc");
  box.cxButton16Click();
  ASSERT_TRUE(WaitFor([&] { return prompter.lastText() == "密码修改成功！"; }));
  const auto sent = api.requestsTo(path);
  ASSERT_EQ(sent.size(), 1u);
  // The body carries the shop ID, the build's psw value, a fixed uppercase hex digest for the
  // typed "abc", and fendian "0".
  EXPECT_EQ(sent[0].body, R"({"shopid":"S9","psw":")" + Setting(BuildSetting::CloudPasswordValue) +
                              R"(","pass":"900150983CD24FB0D6963F7D28E17F72","fendian":"0"})");
  // The panel closes after a successful change.
  EXPECT_FALSE(box.findChild<QWidget*>("setpswPanel")->isVisibleTo(&box));
}

TEST_F(OnlineTest, StockUploadSendsEveryRowWithTheUploadDay) {
  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};
  auto& c = shop.conn();
  // B1's name holds a double quote and a backslash to test the escaping of the body; B2 has a NULL
  // addup_rate and a NULL in_date.
  c.exec(
      "INSERT INTO goods (barcode, name, price, addup_rate, hide, g_type, in_date) "
      "VALUES ('B1', '12\"寸 \\ 盘', 3.5, 1, 0, 1, '2020-01-01'), ('B2', '服务', 0, NULL, -1, 2, NULL)");
  // The body is built from the day passed in.
  const std::string body = bo::UploadStockBody(c, "S9", QDate(2026, 3, 10));
  const auto j = nlohmann::json::parse(body);  // valid JSON whatever the names hold
  EXPECT_EQ(j["fendian"], "0");
  const auto& rows = j["rows"];
  // Other goods may come first, so the two rows inserted here are read from the end.
  ASSERT_GE(rows.size(), 2u);
  const auto& last = rows[rows.size() - 1];
  const auto& before = rows[rows.size() - 2];
  EXPECT_EQ(before["name"], "12\"寸 \\ 盘");
  // addup_rate 1 is sent as "-1" and NULL as "0"; every value is sent as a string.
  EXPECT_EQ(before["ifaddup"], "-1");
  EXPECT_EQ(last["ifaddup"], "0");
  EXPECT_EQ(last["hide"], "-1");
  // Every row's in_date is the upload day, whatever the goods row holds, NULL included.
  for (const auto& r : rows) EXPECT_EQ(r["in_date"], "2026-03-10");
  EXPECT_EQ(before.size(), 15u);

  FakeWebApi api;
  useFake(api);
  // An empty reply counts as a failed upload.
  api.setReply(bo::kUploadStockPath, {""});
  QObject receiver;
  bo::RunStockUpload(online(), &receiver);
  ASSERT_TRUE(WaitFor([&] { return prompter.count() > 0; }));
  EXPECT_EQ(prompter.lastText(), "上报失败，请检查网络后重试");
  api.setReply(bo::kUploadStockPath, {R"({"success":"true"})"});
  bo::RunStockUpload(*dm, &receiver);
  ASSERT_TRUE(WaitFor([&] { return prompter.lastText() == "商品库存信息已上报到云数据库"; }));
}

TEST_F(OnlineTest, MemberUploadFromTheMembersPageButtonSaysWhenItLanded) {
  shop.conn().exec("INSERT INTO member (card_id, name, mtype) VALUES ('A1', '张三', 1)");
  FakeWebApi api;
  useFake(api);
  api.setReply(bo::kMemberUploadPath, {R"({"success":"true"})"});
  bo::TDM& d = online();
  d.state().IsLoggedIn = true;
  d.state().CurrentUser = "管理员";
  d.state().IsFullAdmin = true;
  bo::MainFormOptions o;
  o.versionText = "3.8";
  bo::TmainForm w(d, o);
  // The member sheet is reached through the main form, with the login state set above; its upload
  // button is found by its text.
  QWidget* page = w.showPage("memberSheet");
  ASSERT_TRUE(page);
  QAbstractButton* upload = nullptr;
  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("会员同步到云端")) upload = b;
  ASSERT_TRUE(upload);
  upload->click();
  ASSERT_TRUE(WaitFor([&] { return prompter.lastText() == "会员信息已上报到云数据库"; }));
  ASSERT_EQ(api.requestsTo(bo::kMemberUploadPath).size(), 1u);
  const auto j = nlohmann::json::parse(api.requestsTo(bo::kMemberUploadPath).front().body);
  EXPECT_EQ(j["shopid"], "S9");
  // The last row of the body is the member inserted here.
  EXPECT_EQ(j["rows"].back()["card_id"], "A1");
}

}  // namespace
}  // namespace shop::test
