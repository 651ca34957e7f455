// 短信业务: templates and their placeholders, and the sends one number at a
// time on the task pool, with refusals, lost replies and a cancel.
#include "common/services/messaging/sms_bulk.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <stdexcept>

#include "backoffice/messaging/sms_bulk_dialog.h"
#include "backoffice/messaging/sms_member_list.h"
#include "common/core/db/connection.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

namespace bulk = bo::bulk;

// Any other exception, or none at all, maps to the generic text, so raw library text such as
// curl's never reaches the user; a database "locked" error with code 5 gets the busy text.
TEST(BulkRules, AnInterruptedSendSaysWhyInOurWords) {
  const std::runtime_error raw("curl: (7) Failed to connect to 127.0.0.1 port 1");
  EXPECT_EQ(bo::SendInterruptedText(&raw), "短信发送中断：操作失败，发生内部错误");
  const db::DbError busy(5, "database is locked");
  EXPECT_EQ(bo::SendInterruptedText(&busy), "短信发送中断：数据库正忙，请稍后再试");
  EXPECT_EQ(bo::SendInterruptedText(nullptr), "短信发送中断：操作失败，发生内部错误");
}

// VarParamOf joins the bracketed names in the order they appear, and returns empty when there are
// none.
TEST(BulkRules, PlaceholdersPreviewAndParm) {
  const QString content = QStringLiteral("尊敬的[姓名]，您的余额为[余额]元");
  EXPECT_EQ(bulk::VarParamOf(content), "姓名,余额");
  EXPECT_EQ(bulk::VarParamOf("无占位"), "");
  // A cleared value leaves its placeholder visible.
  EXPECT_EQ(bulk::PreviewText(content, {"姓名", "余额"}, {"张三", "", "", "", ""}),
            "尊敬的张三，您的余额为[余额]元");
  // ParmOf always pads to five slots joined by "|&|", so two values leave three empty slots. A
  // value that itself contains the separator gives nullopt, because it would split into the wrong
  // slots.
  EXPECT_EQ(bulk::ParmOf({"张三", "12"}), std::optional<std::string>("张三|&|12|&||&||&|"));
  EXPECT_EQ(bulk::ParmOf({"a|&|b"}), std::nullopt);
}

// Each line is trimmed, blank and whitespace-only lines are dropped, and a repeated number is kept
// once at its first position.
TEST(BulkRules, NumbersTrimmedOnceEachWithoutBlankLines) {
  EXPECT_EQ(bulk::SendNumbers(" 13812345678 \n\n13912345678\r\n13812345678\n  \n"),
            QStringList({"13812345678", "13912345678"}));
}

// name becomes the suffix of each generated test name.
struct ReplyCase {
  const char* name;
  const char* reply;
  bulk::SendOutcome outcome;
};

class SendReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(SendReplyTest, Outcome) { EXPECT_EQ(bulk::ClassifySendReply(GetParam().reply), GetParam().outcome); }

// An empty reply is NoAnswer, kept apart from Refused, while a reply that is not JSON counts as a
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Replies, SendReplyTest,
    ::testing::Values(ReplyCase{"Success", R"({"success":"true"})", bulk::SendOutcome::Sent},
                      ReplyCase{"False", R"({"success":"false"})", bulk::SendOutcome::Refused},
                      ReplyCase{"NotJson", "<html>", bulk::SendOutcome::Refused},
                      ReplyCase{"Empty", "", bulk::SendOutcome::NoAnswer}),
    [](const auto& info) { return std::string(info.param.name); });

// Every form opens against a fake that lists two templates: id 7 with two placeholders and id 8
// with none.
class SmsFormTest : public BoTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    useFake(api);
    api.setReply(bulk::kListsPath,
                 {R"({"success":"true","rows":[{"template_id":"7","content":"[姓名]您好，[活动]开始了"},)"
                  R"({"template_id":"8","content":"欢迎光临"}]})"});
  }
  // The form is built on *dm, so it is destroyed before the base fixture tears down.
  void TearDown() override {
    form.reset();
    BoTest::TearDown();
  }
  // The remain reply and the shop state are set before the form is constructed, since the account
  // text reads them. With waitOnOpen false the form returns before its reads finish, so a test can
  // see the waiting state.
  bo::TFrmSms& open(int remain) {
    api.setReply(bulk::kRemainPath, {R"({"success":"true","total_price":"100","remain_number":")" +
                                     std::to_string(remain) + R"(","send_number":"3"})"});
    openDm();
    dm->state().ShopID = "S9";
    dm->state().ShopName = "小店";
    dm->state().IsOnline = true;
    form = std::make_unique<bo::TFrmSms>(*dm);
    if (!waitOnOpen) return *form;
    EXPECT_TRUE(WaitFor([&] { return form->smsRemain() == remain && !form->membersReading(); }));
    return *form;
  }
  template <typename T>
  T* find(const char* name) {
    T* t = form->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  // Switches to the template tab, waits until both templates are listed, selects one, then calls
  // templateChosen directly.
  void chooseTemplate(int row) {
    find<QTabWidget>("PageControl1")->setCurrentIndex(1);
    auto* list = find<QListWidget>("templateList");
    ASSERT_TRUE(WaitFor([&] { return list->count() == 2; }));
    list->setCurrentRow(row);
    form->templateChosen();
  }

  FakeWebApi api;
  std::unique_ptr<bo::TFrmSms> form;
  bool waitOnOpen = true;
};

// The one stored member, with status -1, still appears as a row, while the count label reads 共:0.
TEST_F(SmsFormTest, TheMemberListIsReadOffTheWindowsThreadBehindAWait) {
  shop.conn().exec(
      "INSERT INTO member (card_id, name, tel, status) VALUES ('C1', '会员', '13812345600', -1)");
  waitOnOpen = false;
  open(20);
  // The read's answer comes through the event loop: until then the tab waits.
  EXPECT_TRUE(form->membersReading());
  EXPECT_EQ(find<QLabel>("countLbl")->text(), "正在读取会员，请稍候……");
  EXPECT_FALSE(find<QPushButton>("memSendBtn")->isEnabled());
  ASSERT_TRUE(WaitFor([this] { return !form->membersReading(); }));
  EXPECT_EQ(form->findChild<bo::MemberPickPanel*>()->list().rowCount(), 1);
  EXPECT_EQ(find<QLabel>("countLbl")->text(), "共:0");
  EXPECT_TRUE(find<QPushButton>("memSendBtn")->isEnabled());
}

TEST_F(SmsFormTest, AccountTextAndTwoPlaceholdersGiveTwoRowsAndFiveValues) {
  open(20);
  EXPECT_EQ(find<QLabel>("accountLbl")->text(),
            "店铺ID:S9\n店铺名称:小店\n短信充值总金额:￥100\n短信剩余条数:20条\n短信已发送条数:3条");
  chooseTemplate(0);
  EXPECT_EQ(find<QLabel>("valueLbl1")->text(), "姓名：");
  EXPECT_EQ(find<QLabel>("valueLbl2")->text(), "活动：");
  EXPECT_TRUE(find<QLabel>("valueLbl2")->isVisibleTo(form.get()));
  EXPECT_FALSE(find<QLabel>("valueLbl3")->isVisibleTo(form.get()));
  find<QLineEdit>("valueEdt1")->setText("张三");
  EXPECT_EQ(find<QPlainTextEdit>("previewMemo")->toPlainText(), "张三您好，[活动]开始了");
  api.setReply(bulk::kSendPath, {R"({"success":"true"})"});
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678");
  form->sendBtnClick();
  ASSERT_TRUE(WaitFor([&] { return prompter.lastText() == "全部发送成功!"; }));
  EXPECT_EQ(api.requestsTo(bulk::kSendPath).at(0).body,
            R"({"shopid":"S9","tel":"13812345678","template_id":"7","parm":"\u5f20\u4e09|&||&||&||&|"})");
}

// The checks run in order: template chosen, then remaining count (three numbers against 2 left),
// then the separator. The duplicated number below counts once, so it fits within the 2 left.
TEST_F(SmsFormTest, TooFewMessagesLeftOrNoTemplateSendNothing) {
  open(2);
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678\n13912345678\n13712345678");
  find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  form->sendBtnClick();
  EXPECT_EQ(prompter.lastText(), "请先选择短信模板");
  chooseTemplate(1);
  form->sendBtnClick();
  EXPECT_EQ(prompter.lastText(), "短信剩余条数不够!请检查!");
  find<QPlainTextEdit>("numbersMemo")->setPlainText("13812345678\n13812345678\n\n");  // one number, once
  chooseTemplate(0);
  find<QLineEdit>("valueEdt1")->setText("a|&|b");
  form->sendBtnClick();
  EXPECT_EQ(prompter.lastText(), "替换的值中不能含有“|&|”");
  // Pending pool tasks are drained first, so any stray send would already be recorded before the
  // check.
  WaitForTasks(5000);
  EXPECT_TRUE(api.requestsTo(bulk::kSendPath).empty());
}

// Trace: replies 0 and 2 succeed, 1 and 4 are refused, 3 is empty and so unanswered, 5 and 6
// succeed, and 7 is delayed 1.5 s and still in flight at cancel. Numbers 8 and 9 are never sent,
// so the last queued reply goes unused.
TEST_F(SmsFormTest, TenNumbersTwoRefusedOneUnansweredCancelledAfterTheSeventh) {
  open(50);
  chooseTemplate(1);
  const char* replies[] = {R"({"success":"true"})",  R"({"success":"false"})", R"({"success":"true"})", "",
                           R"({"success":"false"})", R"({"success":"true"})",  R"({"success":"true"})"};
  for (const char* r : replies) api.addReply(bulk::kSendPath, {r});
  FakeReply inFlight{R"({"success":"true"})"};
  inFlight.delay = std::chrono::milliseconds(1500);
  api.addReply(bulk::kSendPath, inFlight);
  api.addReply(bulk::kSendPath, {R"({"success":"true"})"});
  QStringList numbers;
  for (int i = 0; i < 10; ++i) numbers << QStringLiteral("1381234560%1").arg(i);
  find<QPlainTextEdit>("numbersMemo")->setPlainText(numbers.join('\n'));
  const size_t remainQueries = api.requestsTo(bulk::kRemainPath).size();
  form->sendBtnClick();
  ASSERT_TRUE(form->sending());
  QProgressDialog* progress = form->progressDialog();
  ASSERT_TRUE(progress);
  // A value of 7 means seven replies are in; cancelling then catches the eighth send mid-flight.
  ASSERT_TRUE(WaitFor([&] { return progress->value() >= 7; }));
  for (QPushButton* b : progress->findChildren<QPushButton*>())
    if (b->text() == "取消") b->click();
  // The longer wait covers the delayed eighth reply, which must still finish before sending ends.
  ASSERT_TRUE(WaitFor([&] { return !form->sending(); }, 20000));
  EXPECT_EQ(api.requestsTo(bulk::kSendPath).size(), 8u);  // one per attempted number
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(),
            "下面这些手机号码发送失败:\n13812345601\n13812345604\n\n"
            "下面这些手机号码未收到服务器回复，可能已发出，请勿重复发送:\n13812345603\n\n"
            "已取消，下面这些手机号码未发送:\n13812345608\n13812345609");
  // Once the run ends, the remaining count is queried again.
  ASSERT_TRUE(WaitFor([&] { return api.requestsTo(bulk::kRemainPath).size() > remainQueries; }));
}

}  // namespace
}  // namespace shop::test
