// The cloud upload's copy step as the till runs it (GetDatBakFile: the
// consistent copy with its check, then the reads of goods and orderlist) on a
// shop file of 300 MB (SHOP_CLOUD_BENCH_MB for another size), with no other
// connection at work and beside one that commits a small sale every 20 ms.
// Each figure is printed beside its floor, a durable plain copy of the same
// file in the same run (copy, sync the file, sync the folder: "floor_ms",
// "ratio"; target within 5x); beside the writer, which commits through a
// program's connection, also how long its commits waited during the copy
// (target under 500 ms). The file is made once and kept in the build folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/net/cloud_copy.h"
#include "durable_copy.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return fs::path(exe).parent_path().string();
}

double MsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

struct Shop {
  std::string folder;
  std::string dbPath;
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::pair<SteadyClock::time_point, double>> commits;  // start, wait in ms
  std::thread writer;

  Shop() {
    int64_t mb = 300;
    if (const char* v = std::getenv("SHOP_CLOUD_BENCH_MB")) mb = std::max<int64_t>(1, std::atoll(v));
    folder = ExeFolder() + "/cloud-copy-bench-" + std::to_string(mb) + "MB";
    dbPath = folder + "/dat.db";
    if (!fs::exists(dbPath + ".done")) {
      std::fprintf(stderr, "making %s (once) ...\n", dbPath.c_str());
      fs::create_directories(folder);
      db::InstallOptions opts;
      opts.overwrite = true;
      db::CreateInstalledDatabase(dbPath, opts);
      Fill(mb);
      std::FILE* done = std::fopen((dbPath + ".done").c_str(), "w");
      if (done) std::fclose(done);
    }
  }
  ~Shop() { stopWriter(); }

  void Fill(int64_t mb) {
    db::Connection c(dbPath, db::DatabaseKey());
    for (int64_t next = 0;; next += 20000) {
      const int64_t pages = std::get<int64_t>(*c.scalar("PRAGMA page_count"));
      const int64_t size = std::get<int64_t>(*c.scalar("PRAGMA page_size"));
      if (pages * size >= mb * 1024 * 1024) break;
      db::Transaction t(c);
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
          "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
          "cash) "
          "SELECT printf('%011d', i), printf('8%05d', i % 5000), 10, 12.5, '收银员', 1, "
          "datetime('2025-01-01', '+' || (i / 100) || ' minutes'), 12.5 FROM n",
          next, next + 19999);
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
          "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
          "SELECT printf('%011d', i / 3), printf('69%011d', i % 100000), 1, 4.5, i % 100000 FROM n",
          next * 3, next * 3 + 59999);
      t.commit();
    }
  }

  // The till's own commits go on meanwhile: a sale every 20 ms.
  void startWriter() {
    if (writer.joinable()) return;
    stop = false;
    writer = std::thread([this] { Write(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a few commits before the first copy
  }
  void stopWriter() {
    stop = true;
    if (writer.joinable()) writer.join();
  }
  void Write() {
    const auto conn = db::OpenShopDatabase(dbPath);
    db::Connection& w = *conn;
    for (int i = 0; !stop; ++i) {
      const auto t0 = SteadyClock::now();
      try {
        db::Transaction t(w);
        w.exec("INSERT INTO orderlist (order_id, total_money, cash, order_date) VALUES (?, 1, 1, ?)",
               "W" + std::to_string(i), "2026-01-01 10:00:00");
        t.commit();
      } catch (const db::DbError&) {
      }
      const double ms = MsSince(t0);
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

// The floor: a durable plain copy of the same file, median of three.
double FloorMs(Shop& s) {
  const std::string target = s.dbPath + ".plain";
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = SteadyClock::now();
    bench::DurablePlainCopy(s.dbPath, target);
    runs.push_back(MsSince(t0));
  }
  fs::remove(target);
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

void BM_PlainFileCopy(benchmark::State& state) {
  Shop& s = TheShop();
  const std::string target = s.dbPath + ".plain";
  for (auto _ : state) bench::DurablePlainCopy(s.dbPath, target);
  fs::remove(target);
  state.counters["MB"] = static_cast<double>(fs::file_size(s.dbPath)) / (1024 * 1024);
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void UploadCopyStep(benchmark::State& state, bool writer) {
  Shop& s = TheShop();
  if (writer) s.startWriter();
  const std::string target = s.folder + "/" + kCloudUploadTempName;
  double worst = 0, total = 0;
  int64_t n = 0;
  {
    db::Connection conn(s.dbPath, db::DatabaseKey(), {.sharedLock = true});
    for (auto _ : state) {
      const auto t0 = SteadyClock::now();
      if (!GetDatBakFile(s.dbPath, target, db::DatabaseKey()))
        state.SkipWithError("the copy failed its check");
      total += MsSince(t0);
      ++n;
      if (writer) worst = std::max(worst, s.WorstWaitBetween(t0, SteadyClock::now()));
      fs::remove(target);
    }
  }
  s.stopWriter();
  const double mean = n ? total / static_cast<double>(n) : 0;
  const double floor = FloorMs(s);
  const double ratio = floor > 0 ? mean / floor : 0;
  state.counters["ms"] = mean;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = ratio;
  if (writer) state.counters["writer_worst_ms"] = worst;
  std::printf("cloud upload's copy step%s: %.1f ms, durable plain copy %.1f ms, %.2fx (target 5x: %s)",
              writer ? " beside the writer" : "", mean, floor, ratio, ratio <= 5 ? "met" : "MISSED");
  if (writer)
    std::printf("; the writer's worst wait %.1f ms (target under 500 ms: %s)", worst,
                worst < 500 ? "met" : "MISSED");
  std::printf("\n");
  std::fflush(stdout);
}
void BM_CloudUploadCopyStep(benchmark::State& state) { UploadCopyStep(state, false); }
void BM_CloudUploadCopyStepBesideWriter(benchmark::State& state) { UploadCopyStep(state, true); }

}  // namespace

BENCHMARK(BM_CloudUploadCopyStep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CloudUploadCopyStepBesideWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
