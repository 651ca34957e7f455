// A till killed while it saves, and a second program writing beside it: the
// file stays sound and every order is there whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <random>

#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"
#include "tests/till/settle/settle_child.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

// Statements of one child order: BEGIN, the number, the header, the lines,
// the gift rows, the member and salesperson updates, COMMIT.
constexpr int kGifts = (kChildLines + kChildGiftEvery - 1) / kChildGiftEvery;
// The statement count is counted as in the comment above, with kGifts being kChildLines divided by
// kChildGiftEvery, rounded up. For example, 10 lines with a gift every 3 give 4 gift rows, and
// 1+1+1+10+4+2+1 = 20 statements per order.
constexpr int kPerOrder = 1 + 1 + 1 + kChildLines + kGifts + 2 + 1;

// Every order is whole, and the running totals count exactly the orders there.
void ExpectWholeOrders(const std::string& dbPath, int64_t* ordersOut = nullptr) {
  // The file is opened on a fresh connection after the child has died, so only what reached the
  // file is seen.
  db::Connection c(dbPath, db::DatabaseKey());
  EXPECT_EQ(c.scalarText("PRAGMA integrity_check"), "ok");
  const int64_t orders = std::get<int64_t>(*c.scalar("SELECT count(*) FROM orderlist"));
  // Any order whose line count differs from kChildLines is a partial order, so the count of such
  // orders must be "0".
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist o WHERE (SELECT count(*) FROM order_detail d "
                         "WHERE d.order_id = o.order_id) <> ?",
                         kChildLines),
            "0");
  EXPECT_EQ(std::get<int64_t>(*c.scalar("SELECT count(*) FROM order_detail")), orders * kChildLines);
  EXPECT_EQ(std::get<int64_t>(*c.scalar("SELECT count(*) FROM member_detail")), orders * kGifts);
  EXPECT_EQ(std::get<int64_t>(*c.scalar("SELECT buy_times FROM member WHERE card_id='8001'")), orders);
  const Money balance =
      Money::FromDouble(std::get<double>(*c.scalar("SELECT balance FROM member WHERE card_id='8001'")));
  // Each order draws kChildStored from the card, so n orders leave 500 - n × kChildStored on it.
  EXPECT_EQ(balance, Yuan("500") - Money::FromUnits(Yuan(kChildStored).units() * orders));
  const Money sales =
      Money::FromDouble(std::get<double>(*c.scalar("SELECT amount FROM sales WHERE sales_id=1")));
  EXPECT_EQ(sales, Money::FromUnits(Yuan(kChildDue).units() * orders));
  // SQLite gives a true comparison as 1, so "1" means that no order number appears twice.
  EXPECT_EQ(c.scalarText("SELECT count(DISTINCT order_id) = count(*) FROM orderlist"), "1");
  if (ordersOut) *ordersOut = orders;
}

// When randomDelayMs is -1 the test never kills the child, which must then end by crashing itself
// at run's statement. CrashExit is expected either way. The return value is the number of lines
// the child wrote, taken as the orders it reported.
int64_t KilledRun(const ChildRun& run, int randomDelayMs = -1) {
  QProcess child;
  StartChild(child, run);
  EXPECT_TRUE(child.waitForStarted(5000));
  if (randomDelayMs >= 0) {
    // Wait for the first order, then let it run on for a random while.
    child.waitForReadyRead(10000);
    QThread::msleep(static_cast<unsigned long>(randomDelayMs));
    // SIGKILL cannot be caught, so the child gets no chance to finish or roll back anything.
    kill(static_cast<pid_t>(child.processId()), SIGKILL);
  }
  EXPECT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
  return child.readAllStandardOutput().count('\n');
}

// Statements are numbered from 1 across the child's orders. Dying at an order's COMMIT (kPerOrder,
// or 3 × kPerOrder for the third order) leaves that order out, so ordersLeft counts only the
// orders before it.
TEST(KilledWhileSaving, AtChosenStatements) {
  struct Row {
    const char* name;
    int statement;
    int64_t ordersLeft;
  } rows[] = {
      {"at_begin", 1, 0},
      {"at_the_number", 2, 0},
      {"at_the_header", 3, 0},
      {"mid_lines", 3 + kChildLines / 2, 0},
      {"at_the_member_update", kPerOrder - 2, 0},
      {"at_commit", kPerOrder, 0},
      {"second_order_begin", kPerOrder + 1, 1},
      {"second_order_lines", kPerOrder + 100, 1},
      {"third_order_updates", 3 * kPerOrder, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TempShop shop({.sample = true});
    KilledRun({"save", QString::fromStdString(shop.dbPath()), 5, r.statement});
    // Starting at -1 makes it visible if ExpectWholeOrders never sets the count.
    int64_t orders = -1;
    ExpectWholeOrders(shop.dbPath(), &orders);
    EXPECT_EQ(orders, r.ordersLeft);
  }
}

TEST(KilledWhileSaving, AtRandomMoments) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, 400);
  for (int round = 0; round < 4; ++round) {
    const int ms = delay(rng);
    SCOPED_TRACE("killed " + std::to_string(ms) + " ms after the first order");
    TempShop shop({.sample = true});
    // 100000 orders with statement 0 choose no statement to die at, so only the test's kill ends
    // the child.
    const int64_t reported = KilledRun({"save", QString::fromStdString(shop.dbPath()), 100000, 0}, ms);
    int64_t orders = -1;
    ExpectWholeOrders(shop.dbPath(), &orders);
    // Every order the child saw committed is there; at most the one in its commit more.
    EXPECT_GE(orders, reported);
    EXPECT_LE(orders, reported + 1);
  }
}

TEST(TwoPrograms, RechargesAndOrdersBesideTheTillComeOutExact) {
  TempShop shop({.sample = true});
  constexpr int kEach = 40;
  QProcess other;
  // The recharge child writes into the same file while this process saves; the 80 rows checked
  // below come from kEach writes by each program.
  StartChild(other, {"recharge", QString::fromStdString(shop.dbPath()), kEach, 0});
  ASSERT_TRUE(other.waitForStarted(5000));

  auto& c = shop.conn();
  const int64_t rowid = std::get<int64_t>(*c.scalar("SELECT rowid FROM member WHERE card_id='8001'"));
  OrderInput in = ChildOrder(rowid);
  // Only five lines are kept, which is why ExpectWholeOrders, expecting kChildLines per order, is
  // not used here.
  in.lines.resize(5);
  const BuiltOrder order = BuildOrder(in);
  // One BuiltOrder is saved kEach times at one time, yet the distinct count shows that each save
  // gets its own order number.
  for (int i = 0; i < kEach; ++i) (void)SaveOrder(c, order, ChildBaseTime());
  ASSERT_TRUE(other.waitForFinished(60000));
  ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();

  EXPECT_EQ(c.scalarText("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(c.scalarText("SELECT count(*) || '|' || count(DISTINCT order_id) FROM orderlist"), "80|80");
  const Money balance =
      Money::FromDouble(std::get<double>(*c.scalar("SELECT balance FROM member WHERE card_id='8001'")));
  // Each recharge adds kChildRecharge to the card and each till order takes kChildStored from it.
  EXPECT_EQ(balance,
            Yuan("500") + Money::FromUnits((Yuan(kChildRecharge) - Yuan(kChildStored)).units() * kEach));
  const Money sales =
      Money::FromDouble(std::get<double>(*c.scalar("SELECT amount FROM sales WHERE sales_id=1")));
  EXPECT_EQ(sales, Money::FromUnits(Yuan(kChildDue).units() * kEach));
  EXPECT_EQ(c.scalarText("SELECT buy_times FROM member WHERE card_id='8001'"), std::to_string(kEach));
}

}  // namespace
}  // namespace shop::till::test
