// 微信支付管理 and 支付宝支付管理: the paid orders, their exact totals and the
// account text from the payment service.
#include "common/services/online/payment_records.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "backoffice/online/payment_records_dialog.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::PayMode;

class PayRecordsTest : public BoTest {
 protected:
  void SetUp() override {
    // SetUp stores one seller and five orders, and their mix of payments gives each mode a known
    // set of rows.
    BoTest::SetUp();
    auto& c = shop.conn();
    c.exec("INSERT INTO sales (sales_No, sales_name) VALUES ('S7', '小王')");
    auto order = [&](const char* id, const char* date, double total, double cash, double wx, double ali) {
      c.exec(
          "INSERT INTO orderlist (order_id, card_id, total_money, total_cost, cash, weixin, zhifb, seller, "
          "sales_id, order_date) VALUES (?, 'V1', ?, 0, ?, ?, ?, '收银员', 1, ?)",
          id, total, cash, wx, ali, date);
    };
    order("1", "2026-03-01 09:00:00", 100, 50, 50, 0);  // half cash, half WeChat
    order("2", "2026-03-02 09:00:00", 0.1, 0, 0.1, 0);
    order("3", "2026-03-03 09:00:00", 0.2, 0, 0.2, 0);
    order("4", "2026-03-04 09:00:00", -30, 0, -30, 0);  // a return is never listed
    order("5", "2026-03-05 09:00:00", 40, 0, 0, 40);
  }
  void TearDown() override {
    form.reset();
    BoTest::TearDown();
  }
  // The form is built after the data module is opened and the shop ID and name are set; its
  // callback records in `opened` every URL the form asks to open.
  bo::TFrmPayRecords& open(PayMode mode) {
    openDm();
    dm->state().ShopID = "S9";
    dm->state().ShopName = "小店";
    form = std::make_unique<bo::TFrmPayRecords>(*dm, mode, [this](const QString& u) { opened << u; });
    return *form;
  }
  ui::DataGrid* grid(const char* name) { return form->findChild<ui::DataGrid*>(name); }
  QString account() { return form->findChild<QLabel*>("accountLbl")->text(); }

  std::unique_ptr<bo::TFrmPayRecords> form;
  QStringList opened;
};

// One case per payment mode: the grid's name, its expected row count, the footers of columns 3 and
// 4, and the heading of column 4.
struct ModeCase {
  const char* name;
  PayMode mode;
  const char* grid;
  int rows;
  const char* totalFooter;
  const char* paidFooter;
  const char* heading;
};

class PayRecordsModeTest : public PayRecordsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PayRecordsModeTest, ListsThePaidOrdersNewestFirstWithExactTotals) {
  const ModeCase& c = GetParam();
  open(c.mode);
  ui::DataGrid* g = grid(c.grid);
  ASSERT_TRUE(g);
  // WeChat lists orders 1 to 3, whose weixin is above zero; order 4 is a return and order 5 was
  // paid only by Alipay.
  ASSERT_EQ(g->model()->rowCount(), c.rows);
  EXPECT_EQ(g->model()->headerData(4, Qt::Horizontal).toString(), QString::fromUtf8(c.heading));
  EXPECT_EQ(g->footerText(0), "合计:");
  // For WeChat the total is 100 + 0.1 + 0.2 = 100.30 and the WeChat part is 50 + 0.1 + 0.2 =
  // 50.30; Alipay has order 5 alone, 40.00 in both.
  EXPECT_EQ(g->footerText(3), QString::fromUtf8(c.totalFooter));
  EXPECT_EQ(g->footerText(4), QString::fromUtf8(c.paidFooter));
  // With the newest first, the last row is the oldest order, and column 6 shows S7, the sales_No
  // of the seller inserted in SetUp.
  EXPECT_EQ(g->model()->index(c.rows - 1, 6).data().toString(), "S7");
  EXPECT_TRUE(g->isColumnSortable(0));
  EXPECT_FALSE(g->isColumnSortable(3));
}

INSTANTIATE_TEST_SUITE_P(Modes, PayRecordsModeTest,
                         ::testing::Values(ModeCase{"WeChat", PayMode::WeChat, "wxPayGrid", 3, "￥100.30",
                                                    "￥50.30", "微信支付"},
                                           ModeCase{"Alipay", PayMode::Alipay, "AliPayGrid", 1, "￥40.00",
                                                    "￥40.00", "支付宝支付"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PayRecordsTest, TenthsAddUpExactly) {
  // What remains is 0.1 and 0.2 plus the return, which is not counted; the sum must be exactly
  // 0.3, which adding the two as doubles does not give.
  shop.conn().exec("DELETE FROM orderlist WHERE order_id IN ('1', '5')");
  EXPECT_EQ(bo::PayRecordTotals(shop.conn(), PayMode::WeChat).paid, Money::FromDouble(0.3));
  EXPECT_EQ(bo::PayRecordTotals(shop.conn(), PayMode::WeChat).totalMoney.text2(), "0.30");
}

TEST_F(PayRecordsTest, TheListReadsThePartialIndexOfItsPayment) {
  for (PayMode mode : {PayMode::WeChat, PayMode::Alipay}) {
    const std::string select = bo::PayRecordsQuery(mode).select.toStdString();
    auto st = shop.conn().prepare("EXPLAIN QUERY PLAN " + select);
    std::string plan;
    while (st.step()) plan += st.text(3) + "\n";
    const std::string index =
        mode == PayMode::WeChat ? "orderlist_date_weixin_ix" : "orderlist_date_zhifb_ix";
    EXPECT_NE(plan.find(index), std::string::npos) << plan;
  }
}

TEST_F(PayRecordsTest, AccountTextFromTheServiceAndOfflineThePlaceholder) {
  open(PayMode::WeChat);
  // Offline, no query is sent and each amount shows xxx.
  EXPECT_EQ(
      account(),
      "店铺ID:S9\n店铺名称:小店\n微信支付总金额:￥xxx\n微信支付宝已提现总金额:￥xxx\n微信支付宝总余额:￥xxx");
  form.reset();

  FakeWebApi api;
  useFake(api);
  api.setReply(bo::kBalanceQueryPath,
               {R"({"success":"true","wx":"88.5","ali":"1","receive":"<b>10</b>","balance":"78.5"})"});
  dm->state().IsOnline = true;
  open(PayMode::WeChat);
  ASSERT_TRUE(WaitFor([&] { return account().contains("88.5"); }));
  // The receive value is shown as sent, tags included, and the PlainText format keeps the label
  // from reading it as markup.
  EXPECT_EQ(account(),
            "店铺ID:S9\n店铺名称:小店\n微信支付总金额:￥88.5\n微信支付宝已提现总金额:￥<b>10</b>\n"
            "微信支付宝总余额:￥78.5");
  EXPECT_EQ(form->findChild<QLabel*>("accountLbl")->textFormat(), Qt::PlainText);
  EXPECT_EQ(api.requestsTo(bo::kBalanceQueryPath).at(0).body, R"({"shopid":"S9"})");
  form->findChild<QPushButton*>("withdrawBtn")->click();
  // The withdraw button asks to open a page ending in /admin/, which the callback passed in open
  // records.
  EXPECT_TRUE(opened.value(0).endsWith("/admin/"));
}

TEST_F(PayRecordsTest, AFailedQueryKeepsThePlaceholder) {
  FakeWebApi api;
  useFake(api);
  api.setReply(bo::kBalanceQueryPath, {R"({"success":"false"})"});
  openDm();
  dm->state().IsOnline = true;
  open(PayMode::Alipay);
  // Once the request has arrived, the tasks are allowed to end and the queued events to run, so
  // any handling of the failed reply is done before the label is read.
  ASSERT_TRUE(api.waitForRequests(1, std::chrono::seconds(10)));
  WaitForTasks(10000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(account().contains("支付宝支付总金额:￥xxx"));
}

}  // namespace
}  // namespace shop::test
