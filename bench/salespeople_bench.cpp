// The salespeople page over an installed dat.db (SQLCipher) of 1,000,000
// orders, 3,000,000 lines and 50 salespeople (sizes: --orders=N --sales=N):
// one salesperson's sales record for one month, and the back-fill of the
// cumulative sales. Each stands beside its floor in the same run: the raw
// prepared statements that read the same rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backoffice/statistics/sales_record.h"
#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/report/report_document.h"
#include "common/services/statistics/salespeople.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

// Defaults for the data size. main may replace them before any benchmark runs, and Shop reads them
// only when it is first built.
int g_orders = 1000000;
int g_sales = 50;

// The test shop with its connection. temp must stay declared before conn, because conn is bound to
// temp's connection in the constructor.
struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;

  // All rows go in under one transaction, and ANALYZE runs after the commit so the query planner
  // sees the filled tables. With --sales below 7, no order gets sales_id 7, so the record and its
  // floor read nothing.
  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
        "INSERT INTO sales (sales_No, sales_name, amount) SELECT printf('%02d', i), '销售' || i, 0 FROM n",
        g_sales);
    // An order a minute from 2025-01-01, spread over the salespeople; three lines each.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
        "INSERT INTO orderlist (order_id, total_money, total_cost, seller, sales_id, order_date, cash) "
        "SELECT printf('%011d', i), 30, 20, '收银员', 1 + i % ?, "
        "datetime('2025-01-01', '+' || i || ' minutes'), 30 FROM n",
        g_orders, g_sales);
    // Each order gets three lines: (i + 2) / 3 maps i = 1, 2, 3 to order 1 and i = 4, 5, 6 to
    // order 2.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
        "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
        "SELECT printf('%011d', (i + 2) / 3), '690001', 1, 10, -3 FROM n",
        g_orders * 3);
    t.commit();
    conn.execScript("ANALYZE");
  }
};

// The shop is built on first use and shared by all four benchmarks, so its fill time stays out of
// every timing.
Shop& TheShop() {
  static Shop s;
  return s;
}

// A month in the middle of the orders.
const QDate kFrom(2025, 6, 1);
const QDate kTo(2025, 6, 30);
constexpr int64_t kSalesId = 7;

void BM_SalesRecord(benchmark::State& state) {
  Shop& s = TheShop();
  size_t lines = 0;
  for (auto _ : state) {
    // The counter keeps only the last pass's count of order_detail rows, to set beside the floor's
    // row count.
    const report::ReportData d = bo::SalesRecordData(s.conn, kSalesId, kFrom, kTo);
    lines = d.find("order_detail")->rows.size();
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_SalesRecordFloor(benchmark::State& state) {
  Shop& s = TheShop();
  const db::Period p = db::DaysPeriod(kFrom, kTo);
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    // Both statements are prepared inside the timed loop, so the floor pays for preparation on
    // every pass.
    auto o = s.conn.prepare(
        "SELECT o.order_id, o.card_id, o.total_money, o.order_date, o.seller, o.sales_id, "
        "s.sales_No, s.sales_name FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
        "WHERE o.sales_id = ? AND o.order_date >= ? AND o.order_date < ?");
    o.bindAll(kSalesId, p.from, p.to);
    while (o.step()) benchmark::DoNotOptimize(o.getDouble(2));
    // The line query joins back through orderlist so it applies the same salesperson and date
    // filter as the order query.
    auto d = s.conn.prepare(
        "SELECT d.detail_id, d.order_id, d.barcode, d.amount, d.subtotal, d.goods_id, g.name "
        "FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
        "LEFT JOIN goods g ON g.goods_id = d.goods_id "
        "WHERE o.sales_id = ? AND o.order_date >= ? AND o.order_date < ?");
    d.bindAll(kSalesId, p.from, p.to);
    while (d.step()) ++n;
  }
  // n is reset at the start of each pass, so this is one pass's line count, not a running total.
  state.counters["lines"] = static_cast<double>(n);
}

void BM_Backfill(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) {
    // Clearing the amounts is left out of the timing, and every pass starts the back-fill from the
    // same cleared state.
    state.PauseTiming();
    s.conn.execScript("UPDATE sales SET amount = NULL");
    state.ResumeTiming();
    if (!bo::BackfillSalesAmounts(s.conn)) state.SkipWithError("back-fill failed");
  }
}

void BM_BackfillFloor(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) {
    // The floor is one grouped sum over all orders, with no write of the results.
    auto st = s.conn.prepare("SELECT sales_id, " + db::ExactSum("total_money") +
                             " FROM orderlist GROUP BY sales_id");
    while (st.step()) benchmark::DoNotOptimize(st.getInt(1));
  }
}

}  // namespace

BENCHMARK(BM_SalesRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRecordFloor)->Unit(benchmark::kMillisecond);
// Fixed at five iterations, since each one clears and rewrites every salesperson's amount.
BENCHMARK(BM_Backfill)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackfillFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  // Our own size arguments first; the rest are Google Benchmark's.
  int kept = 1;
  // The size flags are removed and argv[0] is kept, so Google Benchmark never sees them. std::max
  // turns 0, negative or non-numeric values (atoi gives 0) into 1.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--orders=", 9) == 0)
      g_orders = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--sales=", 8) == 0)
      g_sales = std::max(1, std::atoi(argv[i] + 8));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
