/*
 * Tests the notices sent after a sale: the JSON bodies of the member order notice and the order
 * push, the SMS list PlanSaleSms draws up from a SaleNoticeInput, the figures ReadNoticeFigures
 * loads from the shop database, and StartSaleNotices, which sends the notices in the background
 * and reports each failure text through a callback. Every case starts from the fully filled member
 * sale MemberSale returns and changes only what it tests. The runner tests pump the Qt event loop
 * until the expected failure lines arrive, then wait for background tasks, because the results
 * come back asynchronously.
 */
#include "cashier/notices/sale_notices.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "cashier/notices/notice_runner.h"
#include "common/core/background.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_sms_gateway.h"

namespace shop::till::test {
namespace {

using shop::test::FakeSmsGateway;
using shop::test::TempShop;

// Baseline member sale: online with a shop id, a stored-value part of 100, a balance of 80, three
// orders today, a fixed sale time, and a shop mobile for the order SMS. Money::FromUnits counts
// 10000 units to one yuan, as 400000 giving 40.00 shows.
SaleNoticeInput MemberSale() {
  SaleNoticeInput in;
  in.online = true;
  in.shopId = "s1";
  in.shopName = "好运来";
  in.user = "小王";
  in.orderNo = "24050110203";
  in.dueText = "120.50";
  in.goodsCount = 3.5;
  in.salePoints = 120.5;
  in.stored = Money::FromYuan(100);
  in.costTotal = Money::FromUnits(400000);  // 40.00
  in.salesName = "阿丽";
  in.member = true;
  in.cardId = "8001";
  in.memTel = "13800000001";
  in.addupText = "320.5";
  in.balanceText = "80";
  in.balance = Money::FromYuan(80);
  in.todayOrders = 3;
  in.todaySales = Money::FromUnits(2005000);  // 200.50
  in.now = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
  in.mobile = "13900000009";
  return in;
}

TEST(SaleNoticeBodies, MemberOrderNotice) {
  EXPECT_EQ(
      RequestBody(MemberOrderNoticeBody(MemberSale())),
      R"({"shopid":"s1","shopname":"\u597d\u8fd0\u6765","order_id":"24050110203","card_id":"8001",)"
      R"("total_money":"120.50","goods_num":"3.5","this_addup":"120.5","addup":"320.5","balance":"80"})");
}

// profit is the due minus the cost: 120.50 - 40.00 = 80.5, printed without a trailing zero.
TEST(SaleNoticeBodies, WxOrder) {
  EXPECT_EQ(RequestBody(WxOrderToPush(MemberSale())),
            R"({"shopid":"s1","seller":"\u5c0f\u738b","sales_name":"\u963f\u4e3d","order_id":"24050110203",)"
            R"("fendian":"0","card_id":"8001","sale":"120.50","profit":"80.5"})");
  SaleNoticeInput in = MemberSale();
  in.dueText = "abc";  // unreadable: counts 0
  // So profit is 0 - 40, printed as -40.
  EXPECT_EQ(WxOrderToPush(in)["profit"], "-40");
}

// One planning case: a label, a change applied to the baseline sale, and the SMS list expected in
// order.
struct SmsCase {
  const char* name;
  std::function<void(SaleNoticeInput&)> setup;
  std::vector<SaleSms> expected;
};

TEST(PlanSaleSms, Table) {
  // The order SMS holds the serial number, the due text, the cashier, today's order count and
  // today's sales with two decimals. The stored-value SMS holds the sale time to the minute, the
  // stored amount and the balance with a currency sign and two decimals, and the shop name in
  // brackets.
  const QString orderText = "订单通知:流水号24050110203金额:120.50,收银员:小王,今天累计销售3笔,销售额200.50";
  const QString storedText =
      "会员消费提醒:您于2024-05-01,10:20用卡预充值消费了￥100.00,流水号为24050110203卡余额为:￥80.00,("
      "好运来)";
  // Gateway messages carry the full text. Template messages carry an id and parameters joined by
  // "|&|" instead, and each kind keeps the same failure text on both routes.
  const SaleSms order{SaleSms::Path::Gateway, "13900000009", orderText, {}, {}, kOrderSmsFailed};
  const SaleSms stored{SaleSms::Path::Gateway, "13800000001", storedText, {}, {}, kStoredSmsFailed};
  const SaleSms order8383{
      SaleSms::Path::Template, "13900000009", {}, "8383", "24050110203|&|120.50|&|小王|&|3|&|200.50",
      kOrderSmsFailed};
  const SaleSms stored8384{SaleSms::Path::Template,
                           "13800000001",
                           {},
                           "8384",
                           "2024-05-01,10:20|&|￥100.00|&|24050110203|&|￥80.00|&|(好运来)",
                           kStoredSmsFailed};
  // The gateway route needs the gateway both ready and logged in. dx turns on the order SMS to the
  // shop mobile, and payRemind turns on the stored-value SMS to the member.
  const auto gateway = [](SaleNoticeInput& in) {
    in.smsReady = in.smsLoggedIn = true;
    in.dx = in.payRemind = true;
  };
  const std::vector<SmsCase> cases = {
      {"gateway: both", gateway, {order, stored}},
      {"gateway marked usable but not logged in",
       [&](SaleNoticeInput& in) {
         gateway(in);
         // Ready but not logged in plans nothing, even though online and a shop id would allow the
         // template route.
         in.smsLoggedIn = false;
       },
       {}},
      {"due exactly morethan sends no order SMS",
       [&](SaleNoticeInput& in) {
         gateway(in);
         // A due equal to morethan is not above it, so only the stored-value SMS remains; the next
         // case shows that 120.01 crosses it.
         in.morethan = 120;
         in.dueText = "120.00";
       },
       {SaleSms{stored}}},
      {"one cent more sends it",
       [&](SaleNoticeInput& in) {
         gateway(in);
         in.payRemind = false;
         in.morethan = 120;
         in.dueText = "120.01";
       },
       {SaleSms{SaleSms::Path::Gateway,
                "13900000009",
                "订单通知:流水号24050110203金额:120.01,收银员:小王,今天累计销售3笔,销售额200.50",
                {},
                {},
                kOrderSmsFailed}}},
      {"member phone of 10 characters",
       [&](SaleNoticeInput& in) {
         gateway(in);
         in.dx = false;
         // The member number must have exactly 11 characters: 10 and 12 both drop the stored-value
         // SMS, and with dx off nothing is left.
         in.memTel = "1380000000";
       },
       {}},
      {"member phone of 12 characters",
       [&](SaleNoticeInput& in) {
         gateway(in);
         in.dx = false;
         in.memTel = "138000000012";
       },
       {}},
      {"no stored-value part",
       [&](SaleNoticeInput& in) {
         gateway(in);
         in.dx = false;
         // An empty stored amount means no stored-value reminder, even with a valid member phone.
         in.stored = Money();
       },
       {}},
      {"anonymous sale: only the order notice",
       [&](SaleNoticeInput& in) {
         gateway(in);
         // Without a member, only the order SMS to the shop mobile is planned.
         in.member = false;
       },
       {order}},
      {"template path when the gateway is not set up",
       [](SaleNoticeInput& in) { in.dx = in.payRemind = true; },
       {order8383, stored8384}},
      {"template path needs the network",
       [](SaleNoticeInput& in) {
         // With the gateway not ready, the plan falls back to templates 8383 and 8384. These need
         // online and a shop id, and clearing either leaves nothing.
         in.dx = in.payRemind = true;
         in.online = false;
       },
       {}},
      {"template path needs the shop id",
       [](SaleNoticeInput& in) {
         in.dx = in.payRemind = true;
         in.shopId.clear();
       },
       {}},
      {"switched off", [](SaleNoticeInput&) {}, {}},
  };
  for (const SmsCase& c : cases) {
    SaleNoticeInput in = MemberSale();
    c.setup(in);
    const std::vector<SaleSms> got = PlanSaleSms(in);
    EXPECT_EQ(got.size(), c.expected.size()) << c.name;
    // Only the common prefix is compared, so a size mismatch is reported once and never indexes
    // past the end. The fields are turned into std::string so that failures print readable text.
    for (size_t i = 0; i < std::min(got.size(), c.expected.size()); ++i) {
      EXPECT_EQ(got[i].path, c.expected[i].path) << c.name;
      EXPECT_EQ(got[i].number.toStdString(), c.expected[i].number.toStdString()) << c.name;
      EXPECT_EQ(got[i].text.toStdString(), c.expected[i].text.toStdString()) << c.name;
      EXPECT_EQ(got[i].templateId.toStdString(), c.expected[i].templateId.toStdString()) << c.name;
      EXPECT_EQ(got[i].params.toStdString(), c.expected[i].params.toStdString()) << c.name;
      EXPECT_EQ(got[i].failureText.toStdString(), c.expected[i].failureText.toStdString()) << c.name;
    }
  }
}

TEST(ReadNoticeFigures, MemberAndTodaysOrders) {
  TempShop shop;
  auto& c = shop.conn();
  // A balance of 79.995 keeps three decimals in balanceText and becomes 799950 units.
  c.exec("INSERT INTO member (card_id, addup, balance) VALUES ('8001', 320.5, 79.995)");
  // Orders a and b fall on the day, the latter at its last second; c lies one second before and d
  // at the first second after. So today has 2 orders, 0.1 + 0.2 = 0.3, which is 3000 units.
  c.exec(
      "INSERT INTO orderlist (order_id, total_money, order_date) VALUES ('a', 0.1, '2024-05-01 08:00:00')");
  c.exec(
      "INSERT INTO orderlist (order_id, total_money, order_date) VALUES ('b', 0.2, '2024-05-01 23:59:59')");
  c.exec("INSERT INTO orderlist (order_id, total_money, order_date) VALUES ('c', 9, '2024-04-30 23:59:59')");
  c.exec("INSERT INTO orderlist (order_id, total_money, order_date) VALUES ('d', 9, '2024-05-02 00:00:00')");
  SaleNoticeInput in;
  in.member = true;
  in.cardId = "8001";
  ReadNoticeFigures(c, QDate(2024, 5, 1), &in);
  EXPECT_EQ(in.addupText, "320.5");
  EXPECT_EQ(in.balanceText, "79.995");
  EXPECT_EQ(in.balance, Money::FromUnits(799950));
  EXPECT_EQ(in.todayOrders, 2);
  EXPECT_EQ(in.todaySales, Money::FromUnits(3000));
}

class NoticeRunner : public ::testing::Test {
 protected:
  void SetUp() override { api.useAsApi(); }
  void TearDown() override {
    api.stop();
    WaitForTasks(10000);
  }
  // Runs the event loop until n status lines came or the time is up.
  void waitFor(qsizetype n, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    // processEvents with a 20 ms cap keeps the loop turning so queued results reach the callback,
    // and the elapsed check bounds the whole wait.
    while (failures.size() < n && t.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  TempShop shop;
  FakeWebApi api;
  // owner is the QObject handed to StartSaleNotices, and failures collects each failure text the
  // callback passes back.
  QObject owner;
  QStringList failures;
};

TEST_F(NoticeRunner, SendsEachOnceAndReportsFailures) {
  // The member notice succeeds, the order push gets a 500, and the SMS route answers false. Only
  // the stored-value template SMS is sent.
  api.setReply("/wx/member/order", {R"({"success":"true"})"});
  api.setReply("/wx/msg/order", {"", 500});
  api.setReply("/sms/shop/send", {R"({"success":"false"})"});
  SaleNoticeInput in = MemberSale();
  in.wxMemberOn = in.wxOrderOn = in.payRemind = true;
  StartSaleNotices(&owner, in, {nullptr, shop.file("dxinfo.txt")},
                   [this](const QString& f) { failures << f; });
  // Results may arrive in any order, so both lists are sorted before comparing; the successful
  // member notice adds no line.
  waitFor(2);
  ASSERT_TRUE(WaitForTasks(10000));
  QCoreApplication::processEvents();
  failures.sort();
  QStringList expected{kWxOrderNoticeFailed, kStoredSmsFailed};
  expected.sort();
  EXPECT_EQ(failures, expected);
  EXPECT_EQ(api.requestsTo("/wx/member/order").size(), 1u);
  EXPECT_EQ(api.requestsTo("/wx/msg/order").size(), 1u);
  ASSERT_EQ(api.requestsTo("/sms/shop/send").size(), 1u);
  EXPECT_EQ(api.requestsTo("/sms/shop/send")[0].body,
            RequestBody(ApiJson{{"shopid", "s1"},
                                {"tel", "13800000001"},
                                {"template_id", "8384"},
                                {"parm", "2024-05-01,10:20|&|￥100.00|&|24050110203|&|￥80.00|&|(好运来)"}}));
}

TEST_F(NoticeRunner, OfflineSendsNothing) {
  SaleNoticeInput in = MemberSale();
  in.online = false;
  in.wxMemberOn = in.wxOrderOn = in.dx = in.payRemind = true;
  // Every switch is on, yet offline no request is made and no failure is reported.
  StartSaleNotices(&owner, in, {nullptr, shop.file("dxinfo.txt")},
                   [this](const QString& f) { failures << f; });
  ASSERT_TRUE(WaitForTasks(5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(api.requestCount(), 0u);
  EXPECT_TRUE(failures.isEmpty());
}

// Offline still sends through the gateway line, because that route does not use the web API. Both
// sends return 7061, so both failure texts arrive in plan order.
TEST_F(NoticeRunner, GatewaySmsGoThroughTheLineAndTheLog) {
  FakeSmsGateway gateway;
  gateway.sendResult = 7061;
  auto line = std::make_shared<SmsGatewayLine>();
  line->gateway = &gateway;
  SaleNoticeInput in = MemberSale();
  in.online = false;
  in.smsReady = in.smsLoggedIn = in.dx = in.payRemind = true;
  StartSaleNotices(&owner, in, {line, shop.file("dxinfo.txt")}, [this](const QString& f) { failures << f; });
  waitFor(2);
  EXPECT_EQ(failures, QStringList({kOrderSmsFailed, kStoredSmsFailed}));
  ASSERT_EQ(gateway.calls.size(), 2);
  // Each gateway call packs the number, the text and a trailing 100, separated by '|'.
  EXPECT_TRUE(gateway.calls[0].startsWith("MultiSend(13900000009|订单通知:流水号24050110203"))
      << gateway.calls[0].toStdString();
  EXPECT_TRUE(gateway.calls[0].endsWith("|100)"));
  std::string log;
  ASSERT_TRUE(ReadTextFile(shop.file("dxinfo.txt").toStdString(), &log));
  // Newest first: the stored-value notice went second.
  EXPECT_EQ(log.find("发送时间：2024-05-01,10:20:30\r\n发送内容：会员消费提醒"), 0u) << log;
  // The log status line spells out code 7061 together with its meaning text.
  EXPECT_NE(log.find("发送状态：发送返回状态码：7061,部分号码或全部号码群发被拒绝"), std::string::npos);
}

}  // namespace
}  // namespace shop::till::test
