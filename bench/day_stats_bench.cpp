// The till's day figures over an installed dat.db holding 1,000,000 orders
// of 2.5 lines on average, 1,000 a day (size: --orders=N): the four day
// queries for all cashiers and for one, the cash box's income row, each
// beside the floor `SELECT count(*), total(total_money) FROM orderlist WHERE
// order_date >= ? AND order_date < ?` of the same day in the same run.
#include <benchmark/benchmark.h>

#include <QDate>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cashier/cashbox/cash_box.h"
#include "cashier/stats/day_stats.h"
#include "common/db/connection.h"
#include "common/db/period.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

int g_orders = 1000000;
constexpr int kPerDay = 1000;
const QDate kFirst(2023, 1, 1);

struct Shop {
  shop::test::TempShop temp;
  db::Connection& conn;
  QDate day;

  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    // Orders numbered 1..N, kPerDay a day from kFirst; two or three lines each.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian, "
        "cash, weixin, zhifb, wxtransfer, alitransfer, send) "
        "SELECT printf('%011d', i), '', 1, 12.5, CASE i % 3 WHEN 0 THEN '甲' ELSE '乙' END, -1, "
        "strftime('%Y-%m-%d %H:%M:%S', julianday(?2) + (i - 1) / ?3 + ((i - 1) % ?3) * 80.0 / 86400), "
        "0, 12.5, 0, 0, 0, 0, 1 FROM n",
        g_orders, kFirst.toString("yyyy-MM-dd").toStdString(), kPerDay);
    conn.exec(
        "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) "
        "SELECT o.order_id, 'g' || k.k, 1, 5, k.k, 0 FROM orderlist o, (SELECT 1 AS k UNION ALL SELECT 2) k");
    conn.exec(
        "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) "
        "SELECT order_id, 'g3', 1, 2.5, 3, 0 FROM orderlist WHERE CAST(order_id AS INTEGER) % 2 = 0");
    t.commit();
    day = kFirst.addDays(g_orders / kPerDay / 2);
  }
};

Shop& TheShop() {
  static std::unique_ptr<Shop> s(new Shop);
  return *s;
}

void BM_DayQueriesAllCashiers(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(QueryDayStats(s.conn, {s.day, {}}));
}
BENCHMARK(BM_DayQueriesAllCashiers)->Unit(benchmark::kMillisecond);

void BM_DayQueriesOneCashier(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(QueryDayStats(s.conn, {s.day, QStringLiteral("甲")}));
}
BENCHMARK(BM_DayQueriesOneCashier)->Unit(benchmark::kMillisecond);

void BM_CashBoxRows(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(RefreshCashBox(s.conn, s.day));
}
BENCHMARK(BM_CashBoxRows)->Unit(benchmark::kMillisecond);

void BM_DayFloor(benchmark::State& state) {
  Shop& s = TheShop();
  auto st = s.conn.prepare("SELECT count(*), total(total_money) FROM orderlist WHERE order_date >= ? AND order_date < ?");
  for (auto _ : state) {
    db::BindPeriod(st, 1, db::DayPeriod(s.day));
    st.step();
    benchmark::DoNotOptimize(st.getDouble(1));
    st.reset();
  }
}
BENCHMARK(BM_DayFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--orders=", 9) == 0) {
      g_orders = std::max(kPerDay, std::atoi(argv[i] + 9));
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
