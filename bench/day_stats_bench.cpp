// The till's day figures over an installed dat.db holding 1,000,000 orders
// of 2.5 lines on average, 1,000 a day (size: --orders=N): the day figures
// for all cashiers and for one, the cash box's income row, each beside its
// floor in the same run, both the median of 3. The day figures' floor is the
// raw read of the day's lines with the columns the figures show (orders
// joined to their lines and to the goods rows); the cash box's the raw
// aggregate `SELECT count(*), total(total_money) FROM orderlist WHERE
// order_date >= ? AND order_date < ?`.
#include <benchmark/benchmark.h>

#include <QDate>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashier/cash_box/cash_box.h"
#include "cashier/day_figures/day_figures.h"
#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

int g_orders = 1000000;
constexpr int kPerDay = 1000;
const QDate kFirst(2023, 1, 1);

struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;
  QDate day;

  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    // The three goods the lines sell.
    conn.execScript(
        "INSERT INTO goods (goods_id, barcode, name, class_name, price, costprice, amount, g_type, hide) "
        "VALUES "
        "(1, 'g1', '货1', '类1', 5, 3, 100, 1, 0), (2, 'g2', '货2', '类1', 5, 3, 100, 1, 0), "
        "(3, 'g3', '货3', NULL, 2.5, 1, 100, 1, 0)");
    // Orders numbered 1..N, kPerDay a day from kFirst; two or three lines each.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
        "yinlian, "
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The thread's CPU time: what the work itself costs, whatever else the
// machine runs meanwhile.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(const std::function<void()>& f, int times) {
  std::vector<double> runs;
  for (int i = 0; i < times; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

double ReadAll(db::Connection& conn, const std::string& sql, const db::Period& p) {
  auto st = conn.prepare(sql);
  db::BindPeriod(st, 1, p);
  double sink = 0;
  const int n = st.columnCount();
  while (st.step())
    for (int c = 0; c < n; ++c) sink += static_cast<double>(st.value(c).index());
  return sink;
}

const char* const kLinesFloor =
    "SELECT o.order_id, o.total_money, o.cash, o.yinlian, o.weixin, o.zhifb, o.wxtransfer, o.alitransfer, "
    "o.card_id, o.seller, o.sales_id, d.amount, d.subtotal, g.barcode, g.name, g.class_name "
    "FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id LEFT JOIN goods g ON g.goods_id = "
    "d.goods_id "
    "WHERE o.order_date >= ?1 AND o.order_date < ?2";
const char* const kAggregateFloor =
    "SELECT count(*), total(total_money) FROM orderlist WHERE order_date >= ?1 AND order_date < ?2";

// The figure and its floor side by side, each the median of 3 after a warm-up.
void Measure(benchmark::State& state, const char* name, const char* floorSql, double target,
             const std::function<void()>& figure) {
  Shop& s = TheShop();
  const db::Period day = db::DayPeriod(s.day);
  double ms = 0, floorMs = 0, cpuMs = 0, cpuFloorMs = 0;
  for (auto _ : state) {
    figure();
    benchmark::DoNotOptimize(ReadAll(s.conn, floorSql, day));
    // Interleaved, so a change of the machine's load falls on both alike.
    std::vector<double> a, b, ca, cb;
    for (int i = 0; i < 3; ++i) {
      double c = CpuSeconds();
      a.push_back(Seconds(figure, 1));
      ca.push_back(CpuSeconds() - c);
      c = CpuSeconds();
      b.push_back(Seconds([&] { benchmark::DoNotOptimize(ReadAll(s.conn, floorSql, day)); }, 1));
      cb.push_back(CpuSeconds() - c);
    }
    ms = Median(a) * 1000;
    floorMs = Median(b) * 1000;
    cpuMs = Median(ca) * 1000;
    cpuFloorMs = Median(cb) * 1000;
    state.SetIterationTime(ms / 1000);
  }
  const double ratio = floorMs > 0 ? ms / floorMs : 0;
  state.counters["ms"] = ms;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = ratio;
  state.counters["target"] = target;
  state.counters["cpu_ratio"] = cpuFloorMs > 0 ? cpuMs / cpuFloorMs : 0;
  std::printf("%-22s %8.2f ms  floor %8.2f ms  ratio %5.2f  (cpu %6.2f / %6.2f ms, %5.2f)  target %s  %s\n",
              name, ms, floorMs, ratio, cpuMs, cpuFloorMs, cpuFloorMs > 0 ? cpuMs / cpuFloorMs : 0,
              target > 0 ? std::to_string(target).substr(0, 3).c_str() : "-",
              target <= 0       ? ""
              : ratio <= target ? "met"
                                : "MISSED");
}

void BM_DayQueriesAllCashiers(benchmark::State& state) {
  Shop& s = TheShop();
  Measure(state, "DayQueriesAllCashiers", kLinesFloor, 3, [&] {
    benchmark::DoNotOptimize(QueryDayStats(s.conn, {s.day, {}}));
  });
}
BENCHMARK(BM_DayQueriesAllCashiers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DayQueriesOneCashier(benchmark::State& state) {
  Shop& s = TheShop();
  Measure(state, "DayQueriesOneCashier", kLinesFloor, 3, [&] {
    benchmark::DoNotOptimize(QueryDayStats(s.conn, {s.day, QStringLiteral("甲")}));
  });
}
BENCHMARK(BM_DayQueriesOneCashier)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CashBoxRows(benchmark::State& state) {
  Shop& s = TheShop();
  Measure(state, "CashBoxRows", kAggregateFloor, 0,
          [&] { benchmark::DoNotOptimize(RefreshCashBox(s.conn, s.day)); });
}
BENCHMARK(BM_CashBoxRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
