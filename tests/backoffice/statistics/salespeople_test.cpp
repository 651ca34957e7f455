// Salespeople: codes the till can tell apart, the back-fill of the
// cumulative sales, and the sales record of one salesperson and period.
#include "common/services/statistics/salespeople.h"

#include <gtest/gtest.h>

#include "backoffice/statistics/sales_record.h"
#include "common/report/report_document.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

using bo::SalespersonSave;

class SalespeopleTest : public BoTest {};

// The edit fields run id, code, name, remark, and id 0 makes a new salesperson. The code " 01 " is
// stored trimmed, as "01".
TEST_F(SalespeopleTest, CodesAreUniqueAndAnEmptyCodeDoesNothing) {
  const SalespersonSave a = bo::SaveSalesperson(shop.conn(), {0, " 01 ", "小王", "早班"});
  ASSERT_EQ(a.kind, SalespersonSave::Saved);
  EXPECT_EQ(a.message, "修改保存成功。");
  // Concatenating the three fields checks trimming and every field in one scalar.
  EXPECT_EQ(shop.conn().scalarText("SELECT sales_No || '|' || sales_name || '|' || remark FROM sales"),
            "01|小王|早班");
  // Each case carries its name into the failure message. The third case re-saves salesperson a
  // under its own code, which is not a clash.
  struct Row {
    const char* name;
    bo::SalespersonEdit edit;
    SalespersonSave::Kind want;
  } rows[] = {
      {"a new one with a taken code", {0, "01", "小李", ""}, SalespersonSave::CodeTaken},
      {"no code", {0, "  ", "小李", ""}, SalespersonSave::NoCode},
      {"saving the same one again", {a.salesId, "01", "小王", "晚班"}, SalespersonSave::Saved},
  };
  for (const auto& r : rows) EXPECT_EQ(bo::SaveSalesperson(shop.conn(), r.edit).kind, r.want) << r.name;
  EXPECT_EQ(bo::SaveSalesperson(shop.conn(), {0, "01", "小李", ""}).message,
            "销售员代码已存在，请换一个代码");
  const SalespersonSave b = bo::SaveSalesperson(shop.conn(), {0, "02", "小李", ""});
  ASSERT_EQ(b.kind, SalespersonSave::Saved);
  // Renaming the second one to the first's code is refused as well.
  EXPECT_EQ(bo::SaveSalesperson(shop.conn(), {b.salesId, "01", "小李", ""}).kind, SalespersonSave::CodeTaken);
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM sales"), "2");
  // Deleting reports true while the row exists and false once it is gone.
  EXPECT_TRUE(bo::DeleteSalesperson(shop.conn(), b.salesId));
  EXPECT_FALSE(bo::DeleteSalesperson(shop.conn(), b.salesId));
}

TEST_F(SalespeopleTest, ANullAmountInTheFirstRowFillsEveryRowFromTheOrders) {
  db::Connection& c = shop.conn();
  const int64_t wang = AddSalesperson(c, "小王");
  const int64_t li = AddSalesperson(c, "小李");
  // The positional fields are orderId, date, seller, cardId, salesId, totalCost, ticheng, yinlian
  // and lines.
  AddOrder(c, {"1001", "2026-03-01 10:00:00", "收银员", "", wang, 0, 0, 0, {{0, "x", 1, 0.1}}});
  AddOrder(c, {"1002", "2026-03-02 10:00:00", "收银员", "", wang, 0, 0, 0, {{0, "x", 1, 0.2}}});
  c.execScript("UPDATE sales SET amount = NULL");
  // With every amount NULL, each salesperson's amount is filled from their orders. 0.1 + 0.2 must
  // be stored as "0.3", and 小李, with no orders, gets "0".
  ASSERT_TRUE(bo::BackfillSalesAmounts(c));
  EXPECT_EQ(c.scalarText("SELECT amount FROM sales WHERE sales_id = ?", wang), "0.3");
  EXPECT_EQ(c.scalarText("SELECT amount FROM sales WHERE sales_id = ?", li), "0");
}

TEST_F(SalespeopleTest, AFailedBackfillLeavesEveryRowAsItWas) {
  db::Connection& c = shop.conn();
  const int64_t wang = AddSalesperson(c, "小王");
  const int64_t li = AddSalesperson(c, "小李");
  AddOrder(c, {"1001", "2026-03-01 10:00:00", "收银员", "", wang, 0, 0, 0, {{0, "x", 1, 5}}});
  AddOrder(c, {"1002", "2026-03-01 11:00:00", "收银员", "", li, 0, 0, 0, {{0, "x", 1, 7}}});
  c.execScript("UPDATE sales SET amount = NULL");
  // The trigger aborts any update of 小李's row. Both rows still being NULL shows that 小王's update
  // was undone as well.
  c.execScript("CREATE TRIGGER no_second BEFORE UPDATE ON sales WHEN old.sales_id = " + std::to_string(li) +
               " BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(bo::BackfillSalesAmounts(c));
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM sales WHERE amount IS NULL"), "2");
}

TEST_F(SalespeopleTest, TheSalesRecordHoldsThePeriodsOrdersAndTheirLines) {
  db::Connection& c = shop.conn();
  const int64_t wang = AddSalesperson(c, "小王");
  const int64_t li = AddSalesperson(c, "小李");
  const int64_t tea = AddGoods(c, {.barcode = "690001", .name = "绿茶", .price = 3});
  // This order at 00:00:00 on 1 March and 1002 at 23:59:59 on 31 March fall inside the period.
  // 1003 on 1 April and 小李's 1004 do not, leaving two orders and three lines.
  AddOrder(c, {"1001", "2026-03-01 00:00:00", "收银员", "", wang, 0, 0, 0, {{tea, "690001", 2, 6}}});
  AddOrder(c, {"1002",
               "2026-03-31 23:59:59",
               "收银员",
               "",
               wang,
               0,
               0,
               0,
               {{tea, "690001", 1, 3}, {tea, "690001", 4, 12}}});
  AddOrder(c, {"1003", "2026-04-01 00:00:00", "收银员", "", wang, 0, 0, 0, {{tea, "690001", 9, 27}}});
  AddOrder(c, {"1004", "2026-03-15 12:00:00", "收银员", "", li, 0, 0, 0, {{tea, "690001", 5, 15}}});
  const report::ReportData data = bo::SalesRecordData(c, wang, QDate(2026, 3, 1), QDate(2026, 3, 31));
  const report::ReportDataset* orders = data.find("orderlist");
  const report::ReportDataset* lines = data.find("order_detail");
  ASSERT_TRUE(orders && lines);
  EXPECT_EQ(orders->rows.size(), 2u);
  EXPECT_EQ(lines->rows.size(), 3u);
  const report::ReportCursor at(data);
  // The 7 is the quantities 2 + 1 + 4, not the subtotals 6 + 3 + 12 = 21.
  EXPECT_EQ(data.variables("sum_amount", at)->toDouble(), 7.0);
  // yue joins the salesperson's name and the period's year and month.
  EXPECT_EQ(data.variables("yue", at)->toString(), "小王，2026年03月");
  report::ReportCursor onLine(data);
  // A line variable is read from the cursor's current order_detail row, set here to row 0, a 绿茶
  // line.
  onLine.setRow("order_detail", 0);
  EXPECT_EQ(data.variables("goodsName", onLine)->toString(), "绿茶");
}

}  // namespace
}  // namespace shop::test
