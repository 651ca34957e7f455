// The cloud upload's copy step (the stepped consistent copy with its
// quick_check, then the reads of goods and orderlist) on a shop file of
// orders and lines, beside a plain file copy of the same file as the floor,
// while another connection commits a small sale every 20 ms: how long those
// commits waited during the copy. The file size comes from
// SHOP_CLOUD_BENCH_MB (default 100).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/net/cloud_copy.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Shop {
  QTemporaryDir dir;
  std::string dbPath;
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::pair<SteadyClock::time_point, double>> commits;  // start, wait in ms
  std::thread writer;

  Shop() {
    int64_t mb = 100;
    if (const char* v = std::getenv("SHOP_CLOUD_BENCH_MB")) mb = std::max<int64_t>(1, std::atoll(v));
    dbPath = (dir.path() + "/dat.db").toStdString();
    db::CreateInstalledDatabase(dbPath);
    Fill(mb);
    writer = std::thread([this] { Write(); });
  }
  ~Shop() {
    stop = true;
    writer.join();
  }

  void Fill(int64_t mb) {
    db::Connection c(dbPath, db::DatabaseKey());
    for (int64_t next = 0;; next += 20000) {
      const int64_t pages = std::get<int64_t>(*c.scalar("PRAGMA page_count"));
      const int64_t size = std::get<int64_t>(*c.scalar("PRAGMA page_size"));
      if (pages * size >= mb * 1024 * 1024) break;
      db::Transaction t(c);
      c.exec("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
             "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, cash) "
             "SELECT printf('%011d', i), printf('8%05d', i % 5000), 10, 12.5, '收银员', 1, "
             "datetime('2025-01-01', '+' || (i / 100) || ' minutes'), 12.5 FROM n",
             next, next + 19999);
      c.exec("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
             "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
             "SELECT printf('%011d', i / 3), printf('69%011d', i % 100000), 1, 4.5, i % 100000 FROM n",
             next * 3, next * 3 + 59999);
      t.commit();
    }
  }

  // The till's own commits go on meanwhile: a sale every 20 ms.
  void Write() {
    db::Connection w(dbPath, db::DatabaseKey());
    for (int i = 0; !stop; ++i) {
      const auto t0 = SteadyClock::now();
      try {
        db::Transaction t(w);
        w.exec("INSERT INTO orderlist (order_id, total_money, cash, order_date) VALUES (?, 1, 1, ?)",
               "W" + std::to_string(i), "2026-01-01 10:00:00");
        t.commit();
      } catch (const db::DbError&) {
      }
      const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
      {
        std::lock_guard lock(mu);
        commits.emplace_back(t0, ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  double WorstWaitBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    std::lock_guard lock(mu);
    double worst = 0;
    for (const auto& [start, ms] : commits)
      if (start >= from && start <= to) worst = std::max(worst, ms);
    return worst;
  }
};

Shop& TheShop() {
  static Shop s;
  return s;
}

void BM_PlainFileCopy(benchmark::State& state) {
  Shop& s = TheShop();
  const std::string target = s.dbPath + ".plain";
  for (auto _ : state) fs::copy_file(s.dbPath, target, fs::copy_options::overwrite_existing);
  fs::remove(target);
  state.counters["MB"] = static_cast<double>(fs::file_size(s.dbPath)) / (1024 * 1024);
}

void BM_CloudUploadCopyStep(benchmark::State& state) {
  Shop& s = TheShop();
  db::Connection conn(s.dbPath, db::DatabaseKey(), {.sharedLock = true});
  const std::string target = s.dir.path().toStdString() + "/" + kCloudUploadTempName;
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = SteadyClock::now();
    if (!GetDatBakFile(conn, target, db::DatabaseKey())) state.SkipWithError("the copy failed its check");
    worst = std::max(worst, s.WorstWaitBetween(t0, SteadyClock::now()));
    fs::remove(target);
  }
  state.counters["writer_worst_ms"] = worst;
}

}  // namespace

BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloudUploadCopyStep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
