// The settle's decisions on a fake host, without the till window: the cash
// check, the pay mode, the scan charge paid, failed, in doubt and answered
// late, the save and the card-pay guard, the steps after the save, the busy
// guard and the resend.
#include "cashier/settle/settle_flow.h"

#include <gtest/gtest.h>

#include <QTest>

#include "cashier/settle/order_upload.h"
#include "common/core/db/connection.h"
#include "common/core/net/request_form.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/fake_settle_host.h"
#include "tests/support/till/settle_fixtures.h"

// A namespace of its own: the unity batches put test files together.
namespace shop::till::test::settle_flow {
namespace {

using shop::test::FixedClock;
using shop::test::TempShop;
using Box = SettleHost::Box;
using WaitEnd = FakeSettleHost::WaitEnd;

// An 18-digit string the flow accepts as a payment code; by contrast "12.50", 15 digits, or 17
// digits followed by a letter are all refused without a request.
inline const char kCode[] = "134567890123456789";
// The status a settle leaves once the order is saved and its steps have run; when a step fails,
// the failure note is appended after this text rather than replacing it.
inline const QString kDone = QStringLiteral("处理完毕，等待下一位顾客");

// Records each step the flow runs after a save, in call order, so tests can prove that all six run
// in a fixed order after a save and that none runs after a refusal or a failed save.
class RecordingSteps : public SettleSteps {
 public:
  std::vector<std::string> calls;
  bool throwOnPrint = false;
  void WriteReceipt(const SettleContext&) override { calls.push_back("receipt"); }
  void MakeReceiptPictures(const SettleContext&) override { calls.push_back("pictures"); }
  void PrintReceipt(const SettleContext&) override {
    calls.push_back("print");
    // The call is recorded before the throw, so "print" still shows in calls; the tests expect the
    // steps after it to run anyway.
    if (throwOnPrint) throw std::runtime_error("printer gone");
  }
  void MemberNotice(const SettleContext&) override { calls.push_back("member"); }
  void WeChatOrderNotice(const SettleContext&) override { calls.push_back("wxorder"); }
  void SmsNotices(const SettleContext&) override { calls.push_back("sms"); }
};

// A sample shop, a fake web server and a fake host in place of the till window, with the flow
// under test wired to that host; each test drives the host's boxes and then calls Settle.
struct SettleOnHost : ::testing::Test {
  TempShop shop{TempShop::Options{.sample = true}};
  std::unique_ptr<TDM> dm;
  FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(15, 0))};
  FakeWebApi api;
  ShopSettings settings;
  TerminalSettings terminal;
  Sale sale;
  std::unique_ptr<FakeSettleHost> host;
  std::unique_ptr<SettleFlow> flow;
  std::shared_ptr<RecordingSteps> steps = std::make_shared<RecordingSteps>();
  // What the flow's random source returns: at 0 the settled draw is reported false, at 2 it is
  // reported true.
  int draw = 0;

  SettleOnHost() {
    // Makes this fake the server the settle's requests reach, so requestsTo and requestCount on
    // api see every charge, query and upload.
    api.useAsApi();
    TDM::OpenError err;
    dm = TDM::Create(shop.dir(), &err);
    dm->state().CurrentUser = QStringLiteral("收银员");
    settings = LoadShopSettings(conn());
    host = std::make_unique<FakeSettleHost>(*dm, settings, terminal, sale);
    HttpOptions http;
    // Short timeouts of 500 ms keep the cases with a stalled or closed server quick.
    http.postConnectTimeout = http.postReceiveTimeout = std::chrono::milliseconds(500);
    SettleFlowOptions o;
    o.steps = steps;
    // Passed through to the charge wait; the confirm test reads 20 back from the wait the host was
    // asked to run.
    o.scanPollIntervalMs = 20;
    // The lambda reads draw through this, so a test can change draw after the flow is built and
    // the next settle sees the new value.
    o.random = [this] { return draw; };
    flow = std::make_unique<SettleFlow>(*host, *dm, settings, terminal, sale, http, o);
    // The host and the flow refer to each other, so this back pointer can only be set once both
    // exist.
    host->flow = flow.get();
  }

  db::Connection& conn() { return dm->conn(); }
  // One water (2.00) on the sale, that much due.
  void water() {
    // One default line is the 2.00 water; the amount due sits in the host's boxes and is set here
    // to match that line.
    sale.lines.push_back(Line({}));
    host->boxes.due = Yuan("2.00");
  }
  // An empty mode means none has been chosen, which makes the flow ask for one; cash is the text
  // of the cash box, empty by default.
  void other(const std::string& mode, const char* amount, const char* cash = "") {
    host->boxes.mode = mode;
    host->boxes.other = Yuan(amount);
    host->cash = QString::fromLatin1(cash);
  }
  // Turns the sale into a member sale on sample card 8001, reading that card's rowid and current
  // balance into the sale, and puts the card-pay amount into the box.
  void onCard(const char* stored) {
    sale.ismember = true;
    sale.card_id = "8001";
    sale.memberRowid = std::stoll(conn().scalarText("SELECT rowid FROM member WHERE card_id='8001'"));
    sale.kayuE = Yuan(conn().scalarText("SELECT balance FROM member WHERE card_id='8001'").c_str());
    host->boxes.stored = Yuan(stored);
  }
  // Returns one entry per saved order, separated by spaces, each being total, cash, yinlian,
  // weixin, zhifb, wxtransfer and alitransfer joined by '/'; for example
  // "2.0/2.0/0.0/0.0/0.0/0.0/0.0" is a 2.00 cash sale, and "" means no order exists.
  std::string orders() {
    return conn().scalarText(
        "SELECT group_concat(total_money||'/'||cash||'/'||yinlian||'/'||weixin||'/'||zhifb||'/'||"
        "wxtransfer||'/'||alitransfer, ' ') FROM orderlist");
  }
  // Counts the WeChat charge requests sent, which is how the tests prove that a charge is never
  // sent twice.
  std::size_t scans() { return api.requestsTo("/pay/wx/scan").size(); }
  // The cash advice every failed scan charge leaves on the status line.
  QString fail() const { return QStringLiteral("微信支付失败,请使用现金结账"); }
};

// ---- the cash check ----

TEST_F(SettleOnHost, ASettleThatFindsTooLittleSaysWhyAndSavesNothing) {
  // Each row is one way a settle is refused before anything is saved; the host is reset at the
  // start of each row so no row leaks into the next.
  struct Row {
    const char* name;
    bool goods;
    const char* cash;
    bool storedRefused;
    const char* status;
  } rows[] = {
      {"no goods", false, "", false, "没有商品，无法结算"},
      {"no cash typed", true, "", false, "请输入现金收款金额后再结算"},
      {"too little cash", true, "1", false, "收款金额不够，未结算"},
      // The check has said what the card may not pay; that stays on show.
      {"card part refused", true, "2", true, "卡付不能大于应收金额"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host->ClearSale();
    host->events.clear();
    if (r.goods) water();
    host->cash = QString::fromLatin1(r.cash);
    // Reset each round so that only the card-refused row replaces the pay-box check.
    host->check = nullptr;
    if (r.storedRefused)
      host->check = [this, r] {
        host->status = QString::fromUtf8(r.status);
        return PayBoxCheck{false, true, false};
      };
    // A refused settle must not clear the till, so the clear count is compared with its value
    // before the settle.
    const int clearedBefore = host->cleared;
    flow->Settle(true);
    EXPECT_EQ(host->status, QString::fromUtf8(r.status));
    EXPECT_EQ(host->events, std::vector<SettleEvent>{SettleEvent::Refused});
    EXPECT_EQ(host->cleared, clearedBefore);
    EXPECT_EQ(orders(), "");
    EXPECT_TRUE(steps->calls.empty());
  }
}

TEST_F(SettleOnHost, ACashSaleIsSavedNumberedStepsRunAndTheTillCleared) {
  water();
  // Cash of 5 against 2.00 due: the saved cash column holds 2.0 and not 5, so the change is not
  // recorded as takings.
  host->cash = "5";
  flow->Settle(true);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
  // The single order's number is read back, and both the number shown by the host and the drawer
  // opening must carry that same number.
  const QString no = QString::fromStdString(conn().scalarText("SELECT order_id FROM orderlist"));
  EXPECT_EQ(host->orderNo, no);
  EXPECT_EQ(steps->calls,
            (std::vector<std::string>{"receipt", "pictures", "print", "member", "wxorder", "sms"}));
  EXPECT_EQ(host->drawerOpened, std::vector<QString>{no});
  EXPECT_EQ(host->cleared, 1);
  EXPECT_TRUE(sale.lines.empty());
  EXPECT_EQ(host->status, kDone);
  EXPECT_EQ(host->events, std::vector<SettleEvent>{SettleEvent::Settled});
  // With draw at 0 the settle reports false.
  EXPECT_EQ(host->settledDraws, std::vector<bool>{false});
  // After the save the settle key is enabled again and the busy guard is released.
  EXPECT_TRUE(host->settleEnabled);
  EXPECT_FALSE(host->busy());
}

TEST_F(SettleOnHost, ThePrintAndTheDrawerFollowTheKeyAndTheSetting) {
  // A receipt is printed only when the key asks for printing and dayin is off; the drawer opens
  // only when, in addition, a receipt printer is present. So in "no receipt printer" the print
  // step still runs but the drawer stays shut.
  struct Row {
    const char* name;
    bool printing;  // 结算打印, else 结算不打印
    bool dayin;     // printing off in the terminal's settings
    bool hasPrinter;
    bool printed;
    bool drawer;
  } rows[] = {
      {"settle and print", true, false, true, true, true},
      {"settle without printing", false, false, true, false, false},
      {"printing off", true, true, true, false, false},
      {"no receipt printer", true, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    steps->calls.clear();
    host->drawerOpened.clear();
    terminal.dayin = r.dayin;
    host->hasPrinter = r.hasPrinter;
    // Each round adds one water to an empty sale, because the previous round's settle cleared it.
    water();
    host->cash = "2";
    flow->Settle(r.printing);
    // Exactly one print call, never two, counts as printed.
    const bool printed = std::count(steps->calls.begin(), steps->calls.end(), "print") == 1;
    EXPECT_EQ(printed, r.printed);
    EXPECT_EQ(host->drawerOpened.size(), r.drawer ? 1u : 0u);
    // sms comes last in every row, so the steps after the print step run whether or not printing
    // happened.
    EXPECT_EQ(steps->calls.back(), "sms");
    EXPECT_EQ(host->status, kDone);
    EXPECT_EQ(terminal.dayin, r.dayin);  // the setting is as it was
  }
  // Four rows give four settles and four saved orders.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "4");
}

TEST_F(SettleOnHost, AFailingStepIsToldTheOthersRunAndTheSaleIsSavedOnce) {
  steps->throwOnPrint = true;
  draw = 2;  // one sale in four refreshes the latest backup
  water();
  host->cash = "2";
  flow->Settle(true);
  EXPECT_EQ(steps->calls,
            (std::vector<std::string>{"receipt", "pictures", "print", "member", "wxorder", "sms"}));
  // The status is the done text with the print failure appended after it; the actual status is
  // streamed if the expectation fails.
  EXPECT_TRUE(host->status.startsWith(kDone + QStringLiteral("；打印失败"))) << host->status.toStdString();
  EXPECT_EQ(host->cleared, 1);
  EXPECT_EQ(host->settledDraws, std::vector<bool>{true});
  // The sale was cleared by the first settle, so this one must save no second order.
  flow->Settle(true);  // nothing left to settle
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

// ---- the pay mode ----

TEST_F(SettleOnHost, AnOtherAmountWithoutModeAsksOneAndACancelSettlesNothing) {
  water();
  other("", "2.00");
  // The mode dialog answers bank card, so the 2.00 goes to the yinlian column.
  host->payMode = {true, kModeBankCard};
  flow->Settle(true);
  EXPECT_EQ(host->payModeAsked, 1);
  EXPECT_EQ(orders(), "2.0/0.0/2.0/0.0/0.0/0.0/0.0");

  // The first settle cleared the sale, so the water is added again.
  water();
  other("", "2.00");
  // An empty answer is a cancelled dialog: the other amount and the mode are cleared and no order
  // is added.
  host->payMode = {};
  flow->Settle(true);
  EXPECT_EQ(host->payModeAsked, 2);
  EXPECT_EQ(host->status, QStringLiteral("未选择付款方式，未结算"));
  EXPECT_EQ(host->boxes.other, Money());
  EXPECT_EQ(host->boxes.mode, "");
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(SettleOnHost, ATransferOrAZeroScanAmountChargesNothing) {
  // A transfer mode saves into its own column with no request sent, and a WeChat amount of 0 with
  // 2 in cash is saved as a plain cash sale.
  water();
  other(kModeWeChatTransfer, "2.00");
  flow->Settle(true);
  water();
  other(kModeWeChatPay, "0", "2");
  flow->Settle(true);
  EXPECT_EQ(api.requestCount(), 0u);
  EXPECT_TRUE(host->codePrompts.empty());
  EXPECT_EQ(orders(), "2.0/0.0/0.0/0.0/0.0/2.0/0.0 2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

// ---- the scan charge ----

TEST_F(SettleOnHost, AChargePaidAtOnceIsSavedInItsColumn) {
  // A successful reply with a trade number, so the charge is paid at once.
  api.setReply("/pay/wx/scan", {R"({"success":"true","out_trade_no":"T9"})"});
  // The code is padded with spaces; the request body below carries it without them.
  host->codes.push_back(QString::fromLatin1(" ") + kCode + " ");
  sale.lines.push_back(Line({}));
  // The second line costs 3.50, which with the 2.00 default line makes the 5.50 due.
  sale.lines.push_back(Line({.barcode = "6902345678901", .subtotal = "3.50", .goodsId = "2"}));
  host->boxes.due = Yuan("5.50");
  other(kModeWeChatPay, "5.50");
  flow->Settle(true);
  ASSERT_EQ(scans(), 1u);
  const auto body = ApiJson::parse(api.requestsTo("/pay/wx/scan")[0].body);
  // The WeChat body carries the amount times 100: 5.50 due is sent as 550.
  EXPECT_EQ(body["price"], "550");
  EXPECT_EQ(body["auth_code"], kCode);
  EXPECT_EQ(host->codePrompts, std::vector<QString>{QStringLiteral("微信支付|请扫描顾客微信支付二维码：")});
  EXPECT_EQ(host->waitTexts, std::vector<QString>{QStringLiteral("正在向微信发送收款请求，请稍候")});
  EXPECT_EQ(orders(), "5.5/0.0/0.0/5.5/0.0/0.0/0.0");
  EXPECT_EQ(host->status, kDone);
  // Once the order is saved the charge is reset, so the next sale cannot inherit it.
  EXPECT_EQ(flow->charge().state, ScanCharge::State::None);  // saved: the next sale starts afresh
}

TEST_F(SettleOnHost, AChargeThatFailsAdvisesCashAndSavesNothing) {
  struct Row {
    const char* name;
    // The five rows are: cancelled, blank after trimming, not a payment code (which alone shows an
    // info box), refused by the server after one request, and server stopped so no request ever
    // arrives.
    std::optional<QString> code;  // none: the code box cancelled
    std::optional<FakeReply> reply;
    bool serverGone = false;
    std::size_t requests;
    const char* box;  // the info box shown, or ""
  } rows[] = {
      {"code box cancelled", std::nullopt, std::nullopt, false, 0, ""},
      {"code box empty", QStringLiteral("  "), std::nullopt, false, 0, ""},
      {"no payment code", QStringLiteral("12.50"), std::nullopt, false, 0, "付款码格式不对，未收款"},
      {"refused", QString::fromLatin1(kCode), FakeReply{R"({"success":"false","msg":"余额不足"})"}, false, 1,
       ""},
      {"never sent", QString::fromLatin1(kCode), std::nullopt, true, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row has its own server, so stopping it in "never sent" leaves the other rows untouched;
    // the requests are counted on this server, not on the fixture's.
    FakeWebApi own;
    own.useAsApi();
    if (r.reply) own.setReply("/pay/wx/scan", *r.reply);
    if (r.serverGone) own.stop();
    host->shown.clear();
    host->focus.clear();
    host->codes.clear();
    if (r.code) host->codes.push_back(*r.code);
    host->ClearSale();
    water();
    other(kModeWeChatPay, "2.00");
    flow->Settle(true);
    EXPECT_EQ(host->status, fail());
    // Every failure sends the cashier back to cash: the other amount returns to 0 and focus goes
    // to the cash box.
    EXPECT_EQ(host->boxes.other, Money());  // the other means back to 0
    EXPECT_EQ(host->focus, std::vector<std::string>{"cash"});
    EXPECT_EQ(own.requestsTo("/pay/wx/scan").size(), r.requests);
    if (*r.box) {
      ASSERT_EQ(host->shown.size(), 1u);
      EXPECT_EQ(host->shown[0].kind, Box::Info);
      EXPECT_EQ(host->shown[0].text, QString::fromUtf8(r.box));
    } else {
      EXPECT_TRUE(host->shown.empty());
    }
    // A charge known to have failed leaves no pending charge behind.
    EXPECT_EQ(flow->charge().state, ScanCharge::State::None);
    EXPECT_EQ(orders(), "");
    EXPECT_TRUE(host->settleEnabled);
  }
}

TEST_F(SettleOnHost, AChargeInDoubtIsAskedBeforeAnythingIsChargedAgain) {
  // Status 502 with an empty body means the request went out but no readable answer came back, so
  // whether it was paid is unknown.
  api.setReply("/pay/wx/scan", {"", 502});  // sent, no readable answer
  host->codes.push_back(kCode);
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  ASSERT_EQ(host->shown.size(), 1u);
  EXPECT_EQ(host->shown[0].kind, Box::Error);
  EXPECT_EQ(host->shown[0].text, QString::fromUtf8(kScanUnknown));
  EXPECT_EQ(host->boxes.other, Yuan("2.00"));  // the amount stays
  EXPECT_EQ(flow->charge().state, ScanCharge::State::Pending);
  // The cashier says the customer has not paid: the charge fails, and the
  // cash typed next is no charge.
  flow->Settle(true);
  // No answer was queued in yesNo, so the paid question comes back as a no and the charge fails.
  EXPECT_EQ(host->questions, std::vector<QString>{QString::fromUtf8(kScanAskPaid)});
  EXPECT_EQ(host->status, fail());
  EXPECT_EQ(orders(), "");
  // The next settle takes the cash with no new code prompt and no second charge.
  host->cash = "2";
  flow->Settle(true);
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(host->codePrompts.size(), 1u);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(SettleOnHost, AChargeInDoubtTheCashierCallsPaidIsSavedWithoutANewCharge) {
  api.setReply("/pay/wx/scan", {"", 502});
  host->codes.push_back(kCode);
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  // The cashier answers yes, so the pending charge is saved in the weixin column without being
  // sent again.
  host->yesNo.push_back(true);
  flow->Settle(true);
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(SettleOnHost, ALateReplyThatPaidFixesTheChargeAndTheNextSettleOnlySaves) {
  api.setReply("/pay/wx/scan", {R"({"success":"true","out_trade_no":"T9"})"});
  host->codes.push_back(kCode);
  host->waits.push_back(WaitEnd::GivenUp);  // Escape during the charge
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  EXPECT_EQ(host->shown.back().text, QString::fromUtf8(kScanUnknown));
  EXPECT_EQ(orders(), "");
  // The reply the given-up wait left behind is handed to the flow now.
  ASSERT_TRUE(host->deliverLate());
  EXPECT_EQ(host->status, QStringLiteral("微信支付成功，请再次结算"));
  EXPECT_TRUE(flow->charge().paid());
  EXPECT_EQ(flow->charge().tradeNo, "T9");
  EXPECT_EQ(host->boxes.mode, kModeWeChatPay);
  // The charge is already known to be paid, so this settle asks nothing and sends nothing; it only
  // saves.
  flow->Settle(true);
  EXPECT_EQ(scans(), 1u);
  EXPECT_TRUE(host->questions.empty());
  EXPECT_EQ(orders(), "2.0/0.0/0.0/2.0/0.0/0.0/0.0");
}

TEST_F(SettleOnHost, ALateReplyForASaleThatWentOnIsToldNotCharged) {
  api.setReply("/pay/wx/scan", {R"({"success":"true","out_trade_no":"T9"})"});
  host->codes.push_back(kCode);
  host->waits.push_back(WaitEnd::GivenUp);
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  flow->Settle(true);  // the cashier says not paid: the charge fails
  host->cash = "2";
  flow->Settle(true);  // paid in cash
  ASSERT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
  // The paid reply arrives after the sale was already settled in cash, so the order list stays as
  // it is and the cashier is warned to check for double takings.
  ASSERT_TRUE(host->deliverLate());
  EXPECT_EQ(host->status, QStringLiteral("微信支付结果迟到：顾客已付款，请核对是否重复收款"));
  EXPECT_EQ(flow->charge().state, ScanCharge::State::None);
  EXPECT_EQ(orders(), "2.0/2.0/0.0/0.0/0.0/0.0/0.0");
}

TEST_F(SettleOnHost, ALateReplyWaitsWhileTheTillIsBusy) {
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"卡已冻结"})"});
  host->codes.push_back(kCode);
  host->waits.push_back(WaitEnd::GivenUp);
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  host->status.clear();
  host->busyOutside = true;  // a dialog is up
  ASSERT_TRUE(host->deliverLate());
  // While the till is busy the late reply is held, not applied, and the charge stays pending.
  EXPECT_EQ(host->heldChanges(), 1u);
  EXPECT_EQ(flow->charge().state, ScanCharge::State::Pending);
  host->busyOutside = false;
  host->whileBusy([] {});  // the till idle again: what was held runs
  EXPECT_EQ(host->heldChanges(), 0u);
  EXPECT_EQ(host->status, fail());
  EXPECT_EQ(flow->charge().state, ScanCharge::State::None);
}

TEST_F(SettleOnHost, AChargeTheCustomerConfirmsWaitsForItAndItsTradeIsAskedFirstNextTime) {
  // This reply carries a trade number that the customer must confirm, so the flow opens the charge
  // wait with that mode, trade number and poll interval.
  api.setReply("/pay/wx/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"T1"})"});
  api.setReply("/pay/wx/query_order", {R"({"success":"true"})"});
  host->codes.push_back(kCode);
  host->chargeWaits.push_back(false);  // the wait given up
  water();
  other(kModeWeChatPay, "2.00");
  flow->Settle(true);
  ASSERT_EQ(host->chargeWaitsAsked.size(), 1u);
  EXPECT_EQ(host->chargeWaitsAsked[0].PayMode, kModeWeChatPay);
  EXPECT_EQ(host->chargeWaitsAsked[0].TradeNo, "T1");
  EXPECT_EQ(host->chargeWaitsAsked[0].pollIntervalMs, 20);
  EXPECT_EQ(host->status, fail());
  EXPECT_EQ(orders(), "");
  // The next settle asks the server about T1 first: paid, and saved.
  host->cash = "2";
  other(kModeWeChatPay, "2.00", "2");
  flow->Settle(true);
  EXPECT_EQ(host->waitTexts.back(), QStringLiteral("正在查询微信支付结果"));
  const auto polls = api.requestsTo("/pay/wx/query_order");
  ASSERT_EQ(polls.size(), 1u);
  // The query names the trade number that the first charge's reply gave.
  EXPECT_EQ(ApiJson::parse(polls[0].body)["order_id"], "T1");
  EXPECT_EQ(scans(), 1u);
  EXPECT_EQ(conn().scalarText("SELECT weixin FROM orderlist"), "2");
}

TEST_F(SettleOnHost, AConfirmedChargeIsSaved) {
  // The Alipay path: the customer confirms and the wait ends paid.
  api.setReply("/pay/ali/scan", {R"({"success":"false","msg":"非免密","out_trade_no":"A7"})"});
  host->codes.push_back(kCode);
  host->chargeWaits.push_back(true);
  water();
  other(kModeAlipay, "2.00");
  flow->Settle(true);
  // Unlike the WeChat body's 550 for 5.50, the Alipay body carries 2 for 2.00.
  EXPECT_EQ(ApiJson::parse(api.requestsTo("/pay/ali/scan")[0].body)["price"], "2");
  EXPECT_EQ(orders(), "2.0/0.0/0.0/0.0/2.0/0.0/0.0");
}

// ---- the save ----

TEST_F(SettleOnHost, TheCardPayGuardRefusesTheSaveAndTheSaleStays) {
  // Row one pays 3.00 by card against 2.00 due. In row two, 2.00 is within the due, but the card's
  // balance drops to 1.50 after the sale read it: the guard reads the balance anew, names 1.50,
  // shows it once and writes it into the sale.
  struct Row {
    const char* name;
    const char* stored;
    const char* balanceNow;  // the card's balance changed since it was read; "" kept
    const char* box;
    bool balanceShown;
    const char* balanceAfter;
  } rows[] = {
      {"above the due", "3.00", "", "卡付不能大于应收金额", false, "500"},
      {"above the balance as it is now", "2.00", "1.50", "卡付不能大于卡余额（卡内余额：1.50）", true, "1.5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host->ClearSale();
    host->shown.clear();
    host->cardBalanceShown = 0;
    // Resets the balance to 500 so that each row starts from the same card.
    conn().exec("UPDATE member SET balance=500 WHERE card_id='8001'");
    water();
    onCard(r.stored);
    // The change is made after onCard read the balance, so the sale holds the old figure and only
    // a fresh read can see 1.50.
    if (*r.balanceNow)
      conn().exec(std::string("UPDATE member SET balance=") + r.balanceNow + " WHERE card_id='8001'");
    // The box's own check passed: the save's guard decides.
    host->check = [] { return PayBoxCheck{true, false, false}; };
    // The pay box passes, so any refusal comes from the guard inside the save.
    const int clearedBefore = host->cleared;
    flow->Settle(true);
    ASSERT_EQ(host->shown.size(), 1u);
    EXPECT_EQ(host->shown[0].kind, Box::Error);
    EXPECT_EQ(host->shown[0].text, QString::fromUtf8(r.box));
    EXPECT_EQ(host->cardBalanceShown, r.balanceShown ? 1 : 0);
    if (r.balanceShown) {
      EXPECT_EQ(sale.kayuE, Yuan(r.balanceNow));
    }
    EXPECT_EQ(orders(), "");
    // A refused save leaves the card's balance as it was before the settle.
    EXPECT_EQ(conn().scalarText("SELECT balance FROM member WHERE card_id='8001'"), r.balanceAfter);
    EXPECT_EQ(host->cleared, clearedBefore);
    EXPECT_FALSE(sale.lines.empty());
    EXPECT_TRUE(host->settleEnabled);
    EXPECT_TRUE(steps->calls.empty());
  }
}

TEST_F(SettleOnHost, ASaveErrorKeepsTheSaleAndRunsNoStep) {
  // The trigger aborts every insert into orderlist, so the save of the order fails.
  conn().execScript(
      "CREATE TRIGGER no_orders BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT, 'disk'); END");
  water();
  host->cash = "2";
  flow->Settle(true);
  ASSERT_EQ(host->shown.size(), 1u);
  EXPECT_EQ(host->shown[0].text, QStringLiteral("订单未保存：数据库操作失败，请重试"));
  // With the save failed, the till is not cleared, no step runs and no drawer opens.
  EXPECT_EQ(host->cleared, 0);
  EXPECT_TRUE(host->settleEnabled);
  EXPECT_TRUE(steps->calls.empty());
  EXPECT_TRUE(host->drawerOpened.empty());
}

// ---- one settle at a time ----

TEST_F(SettleOnHost, ASettleWhileTheTillIsBusyDoesNothing) {
  water();
  host->cash = "2";
  // Something else holds the till busy, so the settle turns back at once.
  host->busyOutside = true;
  flow->Settle(true);
  EXPECT_EQ(host->status, QStringLiteral("正在结算，请稍候"));
  // The busy guard comes before the pay-box check, which is never reached.
  EXPECT_EQ(host->checks, 0);
  EXPECT_EQ(orders(), "");
}

// ---- the resend ----

TEST_F(SettleOnHost, UnsentOrdersGoOncePerStartAndOnlyOnline) {
  // Order '1' is unsent at 0; order '2' is already at -1, the value a sent order ends with.
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('1', 1, 1, 0)");
  conn().exec("INSERT INTO orderlist (order_id, total_money, cash, send) VALUES ('2', 2, 2, -1)");
  api.setReply(kOrderAddPath, {R"({"success":"true"})"});
  flow->ResendOrders();  // offline: nothing, and the resend is still due
  EXPECT_FALSE(flow->uploader().resendDone());
  dm->state().IsOnline = true;
  flow->ResendOrders();
  // The upload finishes asynchronously, so the test polls until both rows are at -1.
  QTRY_COMPARE_WITH_TIMEOUT(conn().scalarText("SELECT count(*) FROM orderlist WHERE send=-1"),
                            std::string("2"), 5000);
  // A second resend within the same start sends nothing more: the server still has one request.
  flow->ResendOrders();
  EXPECT_EQ(api.requestsTo(kOrderAddPath).size(), 1u);
}

}  // namespace
}  // namespace shop::till::test::settle_flow
