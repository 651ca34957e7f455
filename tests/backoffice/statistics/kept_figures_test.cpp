// The figures of closed days kept between clicks: once kept they are used
// (not read again), and after any write to an earlier day, to the goods, to
// the member cards, a clean-up or a restore they are exactly those of a
// fresh read of the file.
#include "common/services/statistics/kept_figures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <string>

#include "backoffice/shared/maintenance/database_tools.h"
#include "common/core/db/backup.h"
#include "common/core/db/change_marks.h"
#include "common/core/db/read_transaction.h"
#include "common/services/statistics/day_figures.h"
#include "common/services/statistics/statistics.h"
#include "tests/support/core/golden_orders.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
// Named, not anonymous: in a unity batch beside the golden cases its helpers keep their own names.
namespace kept_figures_test {

using namespace bo::stats;

const QString kAll = QString::fromUtf8(kAllSellers);
const QDate kDec1 = kGoldenMonthFrom, kDec31 = kGoldenMonthTo;
const QDate kClosedAll(2027, 1, 1);

std::string Line(const std::initializer_list<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p + " ";
  return out + "\n";
}
std::string T(Money m) { return m.text2(); }
std::string T(double d) { return QuantityText(d).toStdString(); }
std::string T(int64_t n) { return std::to_string(n); }
std::string T(const QString& s) { return s.toStdString(); }

std::string Text(const MonthPage& p) {
  std::string out;
  for (const MonthDayRow& r : p.days.rows)
    out += Line({T(r.day), T(r.totalMoney), T(r.profit), T(r.ticheng)});
  out += Line({T(p.days.totalMoney), T(p.days.totalProfit), T(p.days.totalTicheng)});
  for (const ClassRow& r : p.classes.rows) out += Line({T(r.className), T(r.amount), T(r.subtotal)});
  return out + Line({T(p.classes.totalAmount), T(p.classes.totalSubtotal)});
}
std::string Text(const TopReport& t) {
  std::string out;
  for (const TopRow& r : t.rows)
    out += Line({T(r.goodsId), T(r.barcode), T(r.name), T(r.goodsNo), T(r.className), T(r.price), T(r.sum3),
                 T(r.sum4)});
  return out + Line({T(t.sum1), T(t.sum2)});
}
std::string Text(const CommissionList& l) {
  std::string out;
  for (const CommissionRow& r : l.rows)
    out += Line({T(r.goodsId), T(r.name), T(r.barcode), T(r.tamount), T(r.salemoney), T(r.tcmoney)});
  return out + Line({T(l.totalAmount), T(l.totalSales), T(l.totalCommission)});
}
std::string Text(const YearSummary& y) {
  return Line({T(y.totalMoney), T(y.profit), T(y.orders), T(y.members), T(y.recharge), T(y.gifts)});
}
std::string Text(const YearReport& y) {
  std::string out;
  for (const YearMonthRow& r : y.months) out += Line({T(r.yue), T(r.sum1), T(r.sum2), T(r.sum3)});
  return out + Line({T(y.totalAmount), T(y.sum1), T(y.sum2), T(y.sum3)});
}

// Every figure that adds up days, over the golden month, its days apart,
// each seller, and the years around it.
std::string AllFigures(DayReader& days) {
  std::string out;
  for (const QString& seller : {kAll, QStringLiteral("收银员"), QStringLiteral("管理员")})
    out += Text(MonthPageFigures(days, kDec1, kDec31, seller));
  for (int d = 15; d <= 20; ++d)
    out += Text(MonthPageFigures(days, QDate(2026, 12, d), QDate(2026, 12, d), kAll));
  out += Text(MonthPageFigures(days, QDate(2026, 11, 1), kDec31, kAll));
  out += Text(TopSellers(days, kDec1, kDec31));
  out += Text(Commissions(days, kDec1, kDec31));
  for (int year : {2025, 2026}) {
    out += Text(YearFigures(days, year));
    out += Text(YearReportData(days, year));
  }
  return out;
}

std::string ReadNow(db::Connection& c) {
  db::ReadTransaction read(c);
  DayReader days(c);
  return AllFigures(days);
}

std::string ReadKept(db::Connection& c, KeptFigures& kept, const QDate& today = kClosedAll) {
  db::ReadTransaction read(c);
  DayReader days(c, &kept, today);
  return AllFigures(days);
}

class KeptFiguresTest : public ::testing::Test {
 protected:
  void SetUp() override { g = AddGoldenOrders(c()); }
  db::Connection& c() { return shop.conn(); }

  // Kept, asked again, then the same as a fresh read.
  void ExpectKeptAsRead(const char* what) {
    const std::string now = ReadNow(c());
    EXPECT_EQ(ReadKept(c(), kept), now) << what;
    EXPECT_EQ(ReadKept(c(), kept), now) << what << ", asked again";
  }

  TempShop shop;
  GoldenShop g;
  KeptFigures kept;
};

TEST_F(KeptFiguresTest, WhatIsKeptIsUsedAndEqualsAFreshRead) {
  const std::string now = ReadNow(c());
  EXPECT_EQ(ReadKept(c(), kept), now);
  EXPECT_GT(kept.totalsDays(), 300u);
  EXPECT_GT(kept.salesDays(), 30u);
  EXPECT_TRUE(kept.keepsGoods());
  EXPECT_TRUE(kept.keepsMembers());
  // A change that leaves no mark (none of the programs' writes does) is not
  // seen: the second click uses what the first kept, not the file.
  db::WithoutChangeMarks(
      c(), [&] { c().exec("UPDATE orderlist SET total_money = 99 WHERE order_id = '61216110000'"); });
  const std::string changed = ReadNow(c());
  ASSERT_NE(changed, now);
  EXPECT_EQ(ReadKept(c(), kept), changed) << "the mark of everything WithoutChangeMarks leaves drops all";
  c().execScript("DROP TRIGGER orderlist_update_mark");
  c().exec("UPDATE orderlist SET total_money = 98 WHERE order_id = '61216110000'");
  EXPECT_EQ(ReadKept(c(), kept), changed) << "kept, not read again";
  EXPECT_NE(ReadNow(c()), changed);
}

// Today's totals read on from the last rowid they saw while the till adds
// sales; whatever changes a row of today in place makes them read whole.
TEST_F(KeptFiguresTest, TodaysTotalsReadOnAndAfterAnyOtherChangeAreThoseOfAFreshRead) {
  const QDate today(2026, 12, 17);
  const auto expectAsRead = [&](const char* what) {
    const std::string now = ReadNow(c());
    EXPECT_EQ(ReadKept(c(), kept, today), now) << what;
    EXPECT_EQ(ReadKept(c(), kept, today), now) << what << ", asked again";
  };
  expectAsRead("before");
  int n = 0;
  const auto sale = [&](const std::string& date) {
    AddOrder(c(), {.orderId = "6121718000" + std::to_string(n++),
                   .date = date,
                   .seller = "收银员",
                   .totalCost = 6,
                   .lines = {{g.tea, "T1", 1, 10}}});
  };
  sale("2026-12-17 18:00:00");
  expectAsRead("a sale of today");
  sale("2026-12-17 18:01:00");
  sale("2026-12-19 18:00:00");  // a day not yet come
  expectAsRead("two more");
  AddRecharge(c(), "61217190000", "2026-12-17 19:00:00", "8001", 30, 3);
  expectAsRead("a recharge of today");
  const struct {
    const char* name;
    const char* sql;
  } inPlace[] = {
      {"an order of today changed", "UPDATE orderlist SET total_money = 11 WHERE order_id = '61217090000'"},
      {"the same again (its mark is the newest)",
       "UPDATE orderlist SET total_cost = 1 WHERE order_id = '61217090000'"},
      {"an order of today deleted", "DELETE FROM orderlist WHERE order_id = '61217100000'"},
      {"an order put below the last rowid",
       "INSERT INTO orderlist (rowid, order_id, order_date, total_money, total_cost, seller) "
       "SELECT min(rowid) - 1000, '61217200000', '2026-12-17 20:00:00', 7, 1, '收银员' FROM orderlist"},
      {"a recharge of today changed",
       "UPDATE recharge_his SET gifts = 9 WHERE recharge_date LIKE '2026-12-17%'"},
      {"an order moved into today",
       "UPDATE orderlist SET order_date = '2026-12-17 08:00:00' WHERE order_id = '61216110000'"},
  };
  for (const auto& w : inPlace) {
    const std::string before = ReadNow(c());
    c().exec(w.sql);
    EXPECT_NE(ReadNow(c()), before) << w.name << " changes a figure";
    expectAsRead(w.name);
    sale("2026-12-17 21:00:00");
    expectAsRead(w.name);
  }
}

// Each write to an earlier day, as the back office, the till (a late sale,
// a return), a clean-up or another program make it.
TEST_F(KeptFiguresTest, AfterEachEditOfAnEarlierDayTheFiguresAreThoseOfAFreshRead) {
  struct Edit {
    const char* name;
    std::function<void()> write;
  };
  const Edit edits[] = {
      {"an order's total",
       [&] {
         c().exec("UPDATE orderlist SET total_money = total_money + 5 WHERE order_id = '61216110000'");
       }},
      {"the same order again (its day is the newest mark)",
       [&] { c().exec("UPDATE orderlist SET total_cost = total_cost + 1 WHERE order_id = '61216110000'"); }},
      {"a line's quantity",
       [&] {
         c().exec("UPDATE order_detail SET amount = 3 WHERE order_id = '61217090000' AND barcode = 'N1'");
       }},
      {"an order's seller",
       [&] {
         c().exec(
             "UPDATE orderlist SET seller = '管理员' WHERE order_id = '61219100000' AND seller = '收银员'");
       }},
      {"an order moved to another day",
       [&] {
         c().exec("UPDATE orderlist SET order_date = '2026-12-18 09:00:00' WHERE order_id = '61217100000'");
       }},
      {"a late sale of an earlier day",
       [&] {
         AddOrder(c(), {.orderId = "61216200000",
                        .date = "2026-12-16 20:00:00",
                        .seller = "收银员",
                        .totalCost = 6,
                        .lines = {{g.tea, "T1", 1, 10}}});
       }},
      {"a return of an earlier day",
       [&] {
         AddOrder(c(), {.orderId = "61219200000",
                        .date = "2026-12-19 20:00:00",
                        .seller = "管理员",
                        .totalCost = -12,
                        .lines = {{g.nuts, "N1", -1, -20}}});
       }},
      {"a line added under an earlier number",
       [&] {
         c().exec(
             "INSERT INTO order_detail (order_id, goods_id, barcode, amount, subtotal, ticheng) VALUES "
             "('61216100000', ?, 'N1', 1, 20, 0)",
             g.nuts);
       }},
      {"an order and its lines deleted",
       [&] {
         db::Transaction t(c());
         c().exec("DELETE FROM order_detail WHERE order_id = '61219100000'");
         c().exec("DELETE FROM orderlist WHERE order_id = '61219100000'");
         t.commit();
       }},
      {"a recharge of an earlier day",
       [&] { AddRecharge(c(), "61218110000", "2026-12-18 11:00:00", "8001", 50, 5); }},
      {"a goods class", [&] { c().exec("UPDATE goods SET class_name = '茶' WHERE goods_id = ?", g.tea); }},
      {"a goods name", [&] { c().exec("UPDATE goods SET name = '绿茶' WHERE goods_id = ?", g.tea); }},
      {"a goods row deleted", [&] { c().exec("DELETE FROM goods WHERE goods_id = ?", g.cut); }},
      {"a member card",
       [&] { c().exec("INSERT INTO member (card_id, name, balance) VALUES ('8003', '王五', 0)"); }},
      {"a year-old order",
       [&] { c().exec("UPDATE orderlist SET total_money = 12 WHERE order_id = '51231100000'"); }},
      {"the orders cleared",
       [&] {
         db::Transaction t(c());
         db::WithoutChangeMarks(c(),
                                [&] { c().execScript("DELETE FROM order_detail; DELETE FROM orderlist;"); });
         t.commit();
       }},
  };
  ExpectKeptAsRead("before any edit");
  for (const Edit& e : edits) {
    const std::string before = ReadNow(c());
    e.write();
    EXPECT_NE(ReadNow(c()), before) << e.name << " changes a figure";
    ExpectKeptAsRead(e.name);
  }
}

// A job whose read began before another's commit, then the later one: each
// sees its own state of the file, and what is kept follows the newer.
TEST_F(KeptFiguresTest, AnOlderReadBesideANewerOne) {
  const std::string before = ReadNow(c());
  ExpectKeptAsRead("warm");
  const auto older = shop.openConnection();
  db::ReadTransaction oldRead(*older);
  DayReader oldDays(*older, &kept, kClosedAll);  // its read of the file begins here
  AddOrder(c(), {.orderId = "61216200000",
                 .date = "2026-12-16 20:00:00",
                 .seller = "收银员",
                 .lines = {{g.tea, "T1", 1, 10}}});
  ExpectKeptAsRead("after the write");
  EXPECT_EQ(AllFigures(oldDays), before);
  ExpectKeptAsRead("after the older read");
}

TEST_F(KeptFiguresTest, AfterARestoreTheFiguresAreThoseOfTheRestoredFile) {
  const std::string golden = ReadNow(c());
  // A backup of the golden shop, then a day of edits, kept while shown.
  const QString backup = shop.file(QStringLiteral("backup.db"));
  ASSERT_EQ(db::CopyDatabase(c(), backup.toStdString()), "");
  for (int i = 0; i < 5; ++i)
    AddOrder(c(), {.orderId = "6121620000" + std::to_string(i),
                   .date = "2026-12-1" + std::to_string(5 + i) + " 20:00:00",
                   .seller = "收银员",
                   .lines = {{g.tea, "T1", 1, 10}}});
  ExpectKeptAsRead("before the restore");
  const bo::ShopFiles f{shop.dir().toStdString(), shop.dbPath(), db::DatabaseKey(), QString()};
  // The back office's connection is closed for the restore; its kept
  // figures would be cleared too, but need not be.
  shop.closeConnection();
  ASSERT_EQ(bo::ReplaceAndUpgrade(f, backup.toStdString()), "");
  EXPECT_EQ(ReadKept(c(), kept), golden);
  ExpectKeptAsRead("after the restore");
}

TEST_F(KeptFiguresTest, ADayWhoseNumbersNameAnotherIsCountedWhole) {
  // An order of the 18th under a number of the 16th (a clock set wrong).
  AddOrder(c(), {.orderId = "61216100000",
                 .date = "2026-12-18 08:00:00",
                 .seller = "管理员",
                 .totalCost = 12,
                 .lines = {{g.nuts, "N1", 1, 20}}});
  ExpectKeptAsRead("a number of another day");
  std::vector<QDate> odd;
  EXPECT_FALSE(ReadDaySales(c(), kDec1, kDec31, &odd).has_value());
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0], QDate(2026, 12, 18));
}

TEST(ExactQuantity, SumsTheSameInAnyOrder) {
  const double parts[] = {0.1, 0.2, 0.3, 1e-3, 2.5, -0.7, 1.0 / 3};
  ExactQuantity forward, backward;
  for (double p : parts) forward += p;
  for (int i = static_cast<int>(std::size(parts)) - 1; i >= 0; --i) backward += parts[i];
  EXPECT_EQ(forward, backward);
}

}  // namespace kept_figures_test
}  // namespace shop::test
