// 店铺体检 as the page runs it (a connection of its own, then
// ReadHealthFigures part by part) on a five-year shop of 1,000,000 orders
// (about 2.5 lines each), 100,000 members and 100,000 goods (--orders=N for
// another size). Two figures: the first step's part read ("first_ms", the
// median from the start, the connection's open included; target 200 ms) and the whole
// ("ms"), beside the sum of the raw reads of what the steps need
// ("floor_ms": the order dates, goods' type and sales, members' card and
// join date, orders' card and sums; target 1.5x). The grouped statements
// the check ran before are measured beside it for reference. The file is
// made once and kept in the build folder. The page's pauses between steps
// (1.65 s in all) run while the parts are read and are not in these figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDate>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/schema.h"
#include "common/services/shop_analysis/health_check.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;
namespace an = shop::bo::analysis;
using SteadyClock = std::chrono::steady_clock;

int g_orders = 1000000;
constexpr int kGoods = 100000;
constexpr int kMembers = 100000;
const QDate kToday(2026, 1, 15);

double MsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return fs::path(exe).parent_path().string();
}

// Orders spread over five years, a third of them on a member card; lines 2
// or 3 per order; goods one in twenty a service.
void Fill(db::Connection& c) {
  db::Transaction t(c);
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
      "INSERT INTO goods (goods_id, barcode, name, price, costprice, amount, g_type, sold) "
      "SELECT i, printf('69%08d', i), '商品' || i, 1 + i % 200, 0.6 * (1 + i % 200), i % 50, "
      "CASE WHEN i % 20 = 0 THEN 2 ELSE 1 END, i % 150 FROM n",
      int64_t{kGoods});
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
      "INSERT INTO member (card_id, name, balance, addup, fromdate) "
      "SELECT printf('VIP%07d', i), '会员' || i, 0, 0, date('2021-01-01', '+' || (i % 1840) || ' days') FROM "
      "n",
      int64_t{kMembers});
  const int64_t span = 5LL * 365 * 24 * 3600;
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < ? - 1) "
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "cash) "
      "SELECT printf('%011d', i), CASE WHEN i % 3 = 0 THEN printf('VIP%07d', 1 + (i * 7) % ?) END, "
      "6 + i % 10, 10 + i % 37 + 0.5, '收银员', i % 11, "
      "datetime('2021-01-01', '+' || (i * ? / ?) || ' seconds'), 10 + i % 37 + 0.5 FROM n",
      int64_t{g_orders}, int64_t{kMembers}, span, int64_t{g_orders});
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < ? * 5 / 2 - 1) "
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
      "SELECT printf('%011d', i * 2 / 5), printf('69%08d', 1 + i % ?), 1, 4.5, 1 + i % ? FROM n",
      int64_t{g_orders}, int64_t{kGoods}, int64_t{kGoods});
  t.commit();
}

std::string ShopFolder() {
  const std::string folder = ExeFolder() + "/health-bench-" + std::to_string(g_orders);
  const std::string path = folder + "/dat.db";
  if (fs::exists(path + ".done")) return folder;
  fs::create_directories(folder);
  std::fprintf(stderr, "making %s (once) ...\n", path.c_str());
  db::InstallOptions opts;
  opts.overwrite = true;
  db::CreateInstalledDatabase(path, opts);
  {
    db::Connection conn(path, db::DatabaseKey());
    Fill(conn);
    conn.exec("ANALYZE");
  }
  std::FILE* done = std::fopen((path + ".done").c_str(), "w");
  if (done) std::fclose(done);
  return folder;
}

std::string DbPath() { return ShopFolder() + "/dat.db"; }

// Reads every row of the statement, each column as its kind: 't' text, 'n' a
// number, 'i' a whole number (the statements before: every column as text).
double ReadAll(db::Connection& c, const char* sql, const char* kinds = nullptr) {
  db::Statement st = c.prepare(sql);
  double sink = 0;
  while (st.step()) {
    for (int i = 0; i < st.columnCount(); ++i) {
      const char kind = kinds ? kinds[i] : 't';
      if (kind == 'n')
        sink += st.getDouble(i);
      else if (kind == 'i')
        sink += static_cast<double>(st.getInt(i));
      else
        sink += st.isNull(i) ? 0 : static_cast<double>(st.getString(i).size());
    }
  }
  return sink;
}

// The raw reads of what the steps need, each once.
double FloorMs() {
  static double floor = [] {
    const auto conn = db::OpenShopDatabase(DbPath());
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
      const auto t0 = SteadyClock::now();
      double sink = ReadAll(*conn, "SELECT order_date FROM orderlist", "t");
      sink += ReadAll(*conn, "SELECT g_type, sold FROM goods", "in");
      sink += ReadAll(*conn, "SELECT card_id, fromdate FROM member", "tt");
      sink += ReadAll(*conn, "SELECT card_id, total_money, total_cost FROM orderlist", "tnn");
      benchmark::DoNotOptimize(sink);
      runs.push_back(MsSince(t0));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
  }();
  return floor;
}

void BM_HealthCheck(benchmark::State& state) {
  const std::string path = DbPath();
  const QString appPath = QString::fromStdString(ShopFolder() + "/");
  std::vector<double> firsts, opens;
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto t0 = SteadyClock::now();
    double firstMs = 0;
    an::HealthRun run;
    run.partDone = [&](an::HealthPart part, const an::HealthFigures&) {
      if (part == an::HealthPart::Days) firstMs = MsSince(t0);
    };
    const auto conn = db::OpenShopDatabase(path);
    opens.push_back(MsSince(t0));
    an::HealthFigures h;
    if (!an::ReadHealthFigures(*conn, appPath, kToday, h, run)) state.SkipWithError("stopped");
    benchmark::DoNotOptimize(h.members);
    total += MsSince(t0);
    firsts.push_back(firstMs);
    ++n;
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  const double mean = n ? total / static_cast<double>(n) : 0;
  const double floor = FloorMs();
  // Medians: the first run also pays for pages the system had dropped.
  state.counters["open_ms"] = median(opens);
  state.counters["first_ms"] = median(firsts);
  state.counters["first_worst_ms"] = *std::max_element(firsts.begin(), firsts.end());
  state.counters["ms"] = mean;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = floor > 0 ? mean / floor : 0;
}
BENCHMARK(BM_HealthCheck)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The first part alone on a connection already open and warm.
void BM_DaysPartWarm(benchmark::State& state) {
  const auto conn = db::OpenShopDatabase(DbPath());
  const QString appPath = QString::fromStdString(ShopFolder() + "/");
  for (auto _ : state) {
    bool days = false;
    an::HealthRun run;
    run.cancelled = [&] { return days; };
    run.partDone = [&](an::HealthPart, const an::HealthFigures&) { days = true; };
    an::HealthFigures h;
    benchmark::DoNotOptimize(an::ReadHealthFigures(*conn, appPath, kToday, h, run));
  }
}
BENCHMARK(BM_DaysPartWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The grouped statements the check ran before, for reference.
void BM_GroupedStatementsBefore(benchmark::State& state) {
  const auto conn = db::OpenShopDatabase(DbPath());
  const char* spending =
      "SELECT m.card_id, m.name, ifnull(sp.money, 0) AS money FROM member m LEFT JOIN "
      "(SELECT card_id, total(total_money) AS money FROM orderlist WHERE ifnull(card_id, '') <> '' GROUP BY "
      "card_id) "
      "sp ON sp.card_id = m.card_id WHERE ifnull(m.card_id, '') <> ''";
  const std::string statements[] = {
      "SELECT count(*), min(d) FROM (SELECT date(order_date) AS d FROM orderlist WHERE order_date IS NOT "
      "NULL "
      "GROUP BY d)",
      "SELECT count(*), total(ifnull(sold, 0) < 10), total(ifnull(sold, 0) < 100) FROM goods WHERE g_type = "
      "1",
      "SELECT count(*), total(ifnull(sold, 0) < 10), total(ifnull(sold, 0) < 100) FROM goods WHERE g_type = "
      "2",
      "SELECT count(*) FROM member",
      std::string("SELECT total(money < 100), total(money < 1000) FROM (") + spending + ")",
      "SELECT count(*), " + db::ExactSum("sp.money") +
          " FROM member m LEFT JOIN (SELECT card_id, total(total_money) AS money FROM orderlist "
          "WHERE ifnull(card_id, '') <> '' GROUP BY card_id) sp ON sp.card_id = m.card_id "
          "WHERE date(m.fromdate) >= '2026-01-01'",
      "SELECT " + db::ExactSum("total_money") + ", " + db::ExactSum("total_cost") +
          ", min(order_date) FROM orderlist",
  };
  double total = 0, first = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto t0 = SteadyClock::now();
    for (size_t i = 0; i < std::size(statements); ++i) {
      benchmark::DoNotOptimize(ReadAll(*conn, statements[i].c_str()));
      if (i == 0) first = std::max(first, MsSince(t0));
    }
    total += MsSince(t0);
    ++n;
  }
  const double mean = n ? total / static_cast<double>(n) : 0;
  state.counters["first_ms"] = first;
  state.counters["ms"] = mean;
  state.counters["floor_ms"] = FloorMs();
  state.counters["ratio"] = FloorMs() > 0 ? mean / FloorMs() : 0;
}
BENCHMARK(BM_GroupedStatementsBefore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--orders=", 9) == 0) g_orders = std::max(1, std::atoi(argv[i] + 9));
  benchmark::Initialize(&argc, argv);
  ShopFolder();  // made outside the timings
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
