// 微信群发 against the fake web API: the bound members, the recipients that
// pair up, the title check and the replies.
#include "backoffice/messaging/wechat_message_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "backoffice/messaging/sms_member_list.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

namespace wechat = bo::wechat;

// Forms are destroyed in TearDown before the base fixture's own teardown.
class WeChatFormTest : public BoTest {
 protected:
  void TearDown() override {
    form.reset();
    BoTest::TearDown();
  }
  // W1 and W3 have a WeChat card and an openid, W2 a card but an empty openid, and N1 an openid
  // but no card or nickname. The tests expect only W1 to W3 in the list.
  void addMembers() {
    auto& c = shop.conn();
    c.exec(
        "INSERT INTO member (card_id, name, tel, wxnickname, wxcardid, openid, addup) VALUES "
        "('W1', '甲', '1', '小甲', 'wx1', 'o-1', 12), ('W2', '乙', '2', '小乙', 'wx2', '', 0), "
        "('W3', '丙', '3', '小丙', 'wx3', 'o-3', 0), ('N1', '丁', '4', '', '', 'o-4', 0)");
  }
  // Shop id, name and the online flag are set on the data module before the form is built, so the
  // form sees them from the start. The online tests install a fake web API, and the offline ones
  // do not.
  bo::TFrmWebChat& open(bool online = false) {
    openDm();
    dm->state().ShopID = "S9";
    dm->state().ShopName = "小店";
    dm->state().IsOnline = online;
    form = std::make_unique<bo::TFrmWebChat>(*dm, [this](const QString& u) { opened << u; });
    if (waitOnOpen) {
      EXPECT_TRUE(WaitFor([this] { return !form->membersReading(); }));
    }
    return *form;
  }
  QString countText() { return find<QLabel>("countLbl")->text(); }
  template <typename T>
  T* find(const char* name) {
    T* t = form->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  // Ticks every row through the model, without going through selectAllCbx.
  void tickAll() { form->findChild<bo::MemberPickPanel*>()->list().setAllChecked(true); }

  std::unique_ptr<bo::TFrmWebChat> form;
  QStringList opened;
  bool waitOnOpen = true;
};

// With no bound members, the count label turns red. Offline, the account label shows xxx for both
// counts.
TEST_F(WeChatFormTest, NoBoundMembersShowTheRedNotice) {
  open();
  auto* count = find<QLabel>("countLbl");
  EXPECT_EQ(count->text(), "对不起,未找到有绑定微信的会员!");
  EXPECT_TRUE(count->styleSheet().contains("red"));
  EXPECT_EQ(find<QLabel>("accountLbl")->text(),
            "店铺ID:S9\n店铺名称:小店\n微信已发送条数:xxx条\n微信剩余条数:xxx条");
}

// N1 has no card, so three rows appear. After the table is dropped, a read that fails says so
// instead of the red notice.
TEST_F(WeChatFormTest, TheMemberListIsReadOffTheWindowsThreadBehindAWait) {
  addMembers();
  waitOnOpen = false;
  open();
  // The read's answer comes through the event loop: until then the tab waits.
  EXPECT_TRUE(form->membersReading());
  EXPECT_EQ(countText(), "正在读取会员，请稍候……");
  EXPECT_FALSE(find<QPushButton>("memSendBtn")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("selectAllCbx")->isEnabled());
  ASSERT_TRUE(WaitFor([this] { return !form->membersReading(); }));
  EXPECT_EQ(form->findChild<bo::MemberPickPanel*>()->list().rowCount(), 3);
  EXPECT_EQ(countText(), "共:0");
  EXPECT_TRUE(find<QPushButton>("memSendBtn")->isEnabled());
  // A list that does not read says why, never the red "none bound".
  shop.conn().exec("DROP TABLE member");
  // The old form is destroyed before reopening, and waitOnOpen is still false, so the test waits
  // itself.
  form.reset();
  open();
  ASSERT_TRUE(WaitFor([this] { return !form->membersReading(); }));
  EXPECT_TRUE(countText().startsWith("会员读取失败：")) << countText().toStdString();
}

TEST_F(WeChatFormTest, ListsBoundMembersWithTheirNickname) {
  addMembers();
  open();
  auto& list = form->findChild<bo::MemberPickPanel*>()->list();
  ASSERT_EQ(list.rowCount(), 3);
  // LastColumn holds the nickname under the header 微信昵称, and Points shows W1's addup of 12.
  EXPECT_EQ(list.index(0, bo::MemberPickList::LastColumn).data().toString(), "小甲");
  EXPECT_EQ(list.headerData(bo::MemberPickList::LastColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
            "微信昵称");
  EXPECT_EQ(list.index(0, bo::MemberPickList::Points).data().toString(), "12");
}

TEST_F(WeChatFormTest, ThreeTickedOneWithoutOpenidSendsTwoPairsAndSaysSo) {
  addMembers();
  FakeWebApi api;
  useFake(api);
  // The remain reply fills the account label, and the test waits for its 95 before sending.
  api.setReply(wechat::kRemainPath, {R"({"success":"true","send_number":"5","remain_number":"95"})"});
  api.setReply(wechat::kBatchSendPath, {R"({"success":"true"})"});
  open(true);
  ASSERT_TRUE(WaitFor([&] { return find<QLabel>("accountLbl")->text().contains("95条"); }));
  tickAll();
  find<QPushButton>("memSendBtn")->click();
  // W2 is ticked but has no openid, so only W1 and W3 go to the box and the count is two.
  EXPECT_EQ(find<QPlainTextEdit>("membersMemo")->toPlainText(), "W1\nW3");
  EXPECT_EQ(find<QLabel>("memCountLbl")->text(), "共:2个会员");
  find<QLineEdit>("titleEdt")->setText("  周末活动 ");
  find<QPlainTextEdit>("contentMemo")->setPlainText("全场九折");
  find<QPushButton>("sendBtn")->click();
  ASSERT_TRUE(WaitFor([&] { return !prompter.boxes().empty(); }));
  const auto sent = api.requestsTo(wechat::kBatchSendPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body,
            R"({"shopid":"S9","title":"\u5468\u672b\u6d3b\u52a8","msg":"\u5168\u573a\u4e5d\u6298",)"
            R"("card_id":["W1","W3"],"openid":["o-1","o-3"]})");
  // The success box also reports the one ticked member without an openid.
  EXPECT_EQ(prompter.lastText(), "微信群发成功!\n另有1位会员没有绑定微信，未发送。");
}

// kind and text describe the box expected for the reply; text is checked as a prefix.
struct WeChatReplyCase {
  const char* name;
  const char* reply;
  ui::BoxKind kind;
  const char* text;
};

class WeChatReplyTest : public WeChatFormTest, public ::testing::WithParamInterface<WeChatReplyCase> {};

TEST_P(WeChatReplyTest, Reply) {
  addMembers();
  FakeWebApi api;
  useFake(api);
  api.setReply(wechat::kBatchSendPath, {GetParam().reply});
  open(true);
  tickAll();
  find<QPushButton>("memSendBtn")->click();
  find<QLineEdit>("titleEdt")->setText("通知");
  find<QPushButton>("sendBtn")->click();
  ASSERT_TRUE(WaitFor([&] { return !prompter.boxes().empty(); }));
  EXPECT_EQ(prompter.last().kind, GetParam().kind);
  EXPECT_TRUE(prompter.lastText().startsWith(QString::fromUtf8(GetParam().text)))
      << prompter.lastText().toStdString();
  // Whatever the reply, the batch is posted once.
  EXPECT_EQ(api.requestsTo(wechat::kBatchSendPath).size(), 1u);  // never sent twice
}

// An explicit failure gives an error box; an empty reply gives a warning that the result is
// unknown.
INSTANTIATE_TEST_SUITE_P(Replies, WeChatReplyTest,
                         ::testing::Values(WeChatReplyCase{"Refused", R"({"success":"false"})",
                                                           ui::BoxKind::Error, "微信群发失败!"},
                                           WeChatReplyCase{"NoAnswer", "", ui::BoxKind::Warning,
                                                           "未收到服务器回复，群发结果未知"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The title check runs first and treats whitespace as blank; the member check comes next.
// WaitForTasks lets any stray request arrive before the test asserts there was none.
TEST_F(WeChatFormTest, ABlankTitleOrNobodyTickedSendsNothing) {
  addMembers();
  FakeWebApi api;
  useFake(api);
  open(true);
  find<QLineEdit>("titleEdt")->setText("   ");
  find<QPushButton>("sendBtn")->click();
  EXPECT_EQ(prompter.lastText(), "微信标题不能为空!");
  find<QLineEdit>("titleEdt")->setText("通知");
  find<QPushButton>("sendBtn")->click();
  EXPECT_EQ(prompter.lastText(), "请先选择会员");
  WaitForTasks(10000);
  EXPECT_TRUE(api.requestsTo(wechat::kBatchSendPath).empty());
}

// The recharge URL ends with the shop id.
TEST_F(WeChatFormTest, RechargeOpensTheShopsPage) {
  open();
  find<QPushButton>("payBtn")->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("/id=S9"));
}

}  // namespace
}  // namespace shop::test
