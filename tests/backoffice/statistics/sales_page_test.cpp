// The salespeople page's 本月销售: read once for the period when the page
// refreshes, never a statement for each row the grid paints.
#include <gtest/gtest.h>

#include <QDateEdit>

#include "backoffice/main_window/main_form.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

class SalesPageTest : public BoTest {
 protected:
  void TearDown() override {
    w.reset();
    BoTest::TearDown();
  }
  FixedClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0))};
  std::unique_ptr<bo::TmainForm> w;
};

TEST_F(SalesPageTest, ThePeriodsSalesAreReadOncePerRefresh) {
  auto& c = shop.conn();
  const int64_t wang = AddSalesperson(c, "小王");
  const int64_t li = AddSalesperson(c, "小李");
  AddOrder(c, {.orderId = "61203100000",
               .date = "2026-12-03 10:00:00",
               .seller = "收银员",
               .salesId = wang,
               .lines = {{0, "x", 1, 12.5}}});
  AddOrder(c, {.orderId = "61205100000",
               .date = "2026-12-05 10:00:00",
               .seller = "收银员",
               .salesId = li,
               .lines = {{0, "x", 1, 7}}});
  AddOrder(c, {.orderId = "61103100000",
               .date = "2026-11-03 10:00:00",
               .seller = "收银员",
               .salesId = wang,
               .lines = {{0, "x", 1, 99}}});
  bo::TDM& d = openDm();
  bo::MainFormOptions o;
  o.runDialog = [](QDialog&) {};
  w = std::make_unique<bo::TmainForm>(d, o);
  QWidget* page = w->showPage("SalesSheet");
  ASSERT_TRUE(page);
  auto* grid = page->findChild<ui::DataGrid*>("DBGridEh6");
  ASSERT_TRUE(grid);
  const auto benyue = [&](int row) { return grid->model()->index(row, 3).data().toString(); };
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(benyue(0), "￥12.50");
  EXPECT_EQ(benyue(1), "￥7.00");
  // With the orders out of reach, painting still shows the figures read at
  // the refresh: no row asks the file again.
  c.execScript("ALTER TABLE orderlist RENAME TO orderlist_away");
  EXPECT_EQ(benyue(0), "￥12.50");
  EXPECT_EQ(benyue(1), "￥7.00");
  c.execScript("ALTER TABLE orderlist_away RENAME TO orderlist");
  // A new period is read once more.
  page->findChild<QDateEdit*>("salesMonth_from")->setDate(QDate(2026, 11, 1));
  EXPECT_EQ(benyue(0), "￥111.50");
  EXPECT_EQ(benyue(1), "￥7.00");
}

}  // namespace
}  // namespace shop::test
