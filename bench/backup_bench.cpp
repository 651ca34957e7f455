// Copying dat.db while another program commits a small transaction every
// 20 ms: the copy's time beside a plain file copy of the same file, and how
// long the writer's commits waited while the copy ran (worst and 99th
// percentile). The file size comes from SHOP_BACKUP_BENCH_MB (default 32; the
// figure that matters is with 300).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/db/backup.h"
#include "common/db/connection.h"
#include "common/db/schema.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// The writer process's commits, in memory both processes see.
struct Commit {
  int64_t startNs;
  int64_t waitNs;
  int ok;
};
constexpr int kMaxCommits = 400000;
struct WriterLog {
  std::atomic<int> stop;
  std::atomic<int> count;
  Commit commits[kMaxCommits];
};

void RunWriter(const std::string& path, WriterLog* log) {
  db::Connection w(path, db::DatabaseKey());
  for (int i = 0; !log->stop.load(); ++i) {
    const int64_t t0 = MonotonicNs();
    int ok = 1;
    try {
      db::Transaction t(w);
      w.exec("INSERT INTO goodschange (barcode, amount, reason, change_date) VALUES (?, 1, 'bench', ?)",
             std::to_string(i), "2026-01-01 10:00:00");
      t.commit();
    } catch (const db::DbError&) {
      ok = 0;  // busy past the time-out
    }
    const int n = log->count.load();
    if (n < kMaxCommits) {
      log->commits[n] = {t0, MonotonicNs() - t0, ok};
      log->count.store(n + 1);
    }
    usleep(20000);
  }
}

struct Bench {
  QTemporaryDir dir;
  std::string dbPath;
  WriterLog* log = nullptr;
  pid_t writer = -1;
  int64_t megabytes = 32;

  Bench() {
    if (const char* mb = std::getenv("SHOP_BACKUP_BENCH_MB")) megabytes = std::max<int64_t>(1, std::atoll(mb));
    dbPath = (dir.path() + "/dat.db").toStdString();
    db::CreateInstalledDatabase(dbPath);
    Fill();
    void* mem = mmap(nullptr, sizeof(WriterLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    log = new (mem) WriterLog();
    // The writer is another process, as the other program would be.
    writer = fork();
    if (writer == 0) {
      try {
        RunWriter(dbPath, log);
      } catch (...) {
      }
      _exit(0);
    }
  }
  ~Bench() {
    log->stop = true;
    int status = 0;
    if (writer > 0) waitpid(writer, &status, 0);
  }

  // Orders and their lines until the file has the size asked for.
  void Fill() {
    db::Connection c(dbPath, db::DatabaseKey());
    int64_t next = 0;
    for (;;) {
      const int64_t pages = std::get<int64_t>(*c.scalar("PRAGMA page_count"));
      const int64_t size = std::get<int64_t>(*c.scalar("PRAGMA page_size"));
      if (pages * size >= megabytes * 1024 * 1024) break;
      db::Transaction t(c);
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
          "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
          "yinlian, cash) SELECT printf('%011d', i), printf('8%05d', i % 5000), 10, 12.5, '收银员', 1, "
          "datetime('2025-01-01', '+' || (i / 100) || ' minutes'), 0, 12.5 FROM n",
          next, next + 19999);
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
          "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
          "SELECT printf('%011d', i / 3), printf('69%011d', i % 100000), 1, 4.5, i % 100000 FROM n",
          next * 3, next * 3 + 59999);
      t.commit();
      next += 20000;
    }
  }

  // Waits of the commits that overlapped [fromNs, toNs], in milliseconds, sorted.
  std::vector<double> WaitsDuring(int64_t fromNs, int64_t toNs, int* failed) const {
    std::vector<double> out;
    *failed = 0;
    const int n = log->count.load();
    for (int i = 0; i < n; ++i) {
      const Commit& c = log->commits[i];
      if (c.startNs + c.waitNs < fromNs || c.startNs > toNs) continue;
      out.push_back(static_cast<double>(c.waitNs) / 1e6);
      if (!c.ok) ++*failed;
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

void BM_PlainFileCopy(benchmark::State& state) {
  Bench& b = TheBench();
  const std::string target = b.dbPath + ".plain";
  double worst = 0;
  for (auto _ : state) {
    const int64_t t0 = MonotonicNs();
    fs::copy_file(b.dbPath, target, fs::copy_options::overwrite_existing);
    int f = 0;
    // The writer's waits while the plain copy runs: the disk's share, as no
    // lock is taken.
    const std::vector<double> waits = b.WaitsDuring(t0, MonotonicNs(), &f);
    if (!waits.empty()) worst = std::max(worst, waits.back());
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(b.dbPath)) / (1024 * 1024);
  state.counters["writer_worst_ms"] = worst;
}

void BM_CopyDatabaseWhileAnotherProgramWrites(benchmark::State& state) {
  Bench& b = TheBench();
  db::Connection conn(b.dbPath, db::DatabaseKey());
  const std::string target = b.dbPath + ".nBAK";
  double worst = 0, p99 = 0, commits = 0, failed = 0, restarts = 0, chunkedCopies = 0, closingPasses = 0, longestLock = 0;
  for (auto _ : state) {
    db::CopyReport report;
    const int64_t t0 = MonotonicNs();
    const std::string err = db::CopyDatabase(conn, target, {}, &report);
    const int64_t t1 = MonotonicNs();
    if (!err.empty()) state.SkipWithError("copy failed");
    int f = 0;
    const std::vector<double> waits = b.WaitsDuring(t0, t1, &f);
    if (!waits.empty()) {
      worst = std::max(worst, waits.back());
      p99 = std::max(p99, waits[std::min(waits.size() - 1, waits.size() * 99 / 100)]);
    }
    commits += static_cast<double>(waits.size());
    failed += f;
    restarts += report.restarts;
    chunkedCopies += report.chunkedFileCopy ? 1 : 0;
    closingPasses += report.closingPasses;
    longestLock = std::max(longestLock, static_cast<double>(report.longestLockHeld.count()));
  }
  state.counters["writer_worst_ms"] = worst;
  state.counters["writer_p99_ms"] = p99;
  state.counters["commits_during"] = commits;
  state.counters["commits_failed"] = failed;
  state.counters["restarts"] = restarts;
  state.counters["chunked_file_copies"] = chunkedCopies;
  state.counters["closing_passes"] = closingPasses;
  state.counters["longest_lock_ms"] = longestLock;
}

// ---- the writer's waits: each copy beside a plain file copy ----

// The writer's worst and 99th-percentile commit waits while one copy runs.
struct WriterWaits {
  double worst = 0, p99 = 0;
  int commits = 0, failed = 0;
};
WriterWaits WaitsWhile(const Bench& b, const std::function<void()>& copy) {
  const int64_t t0 = MonotonicNs();
  copy();
  WriterWaits w;
  const std::vector<double> waits = b.WaitsDuring(t0, MonotonicNs(), &w.failed);
  w.commits = static_cast<int>(waits.size());
  if (!waits.empty()) {
    w.worst = waits.back();
    w.p99 = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
  }
  return w;
}

// Target: the writer's worst wait during a copy of the shop file under
// 200 ms, beside what the same writer waits while the disk is busy with a
// plain copy of the same file (no lock at all: the floor).
void BM_WriterWaitsDuringCopiesBesidePlainCopy(benchmark::State& state) {
  Bench& b = TheBench();
  const std::string key = db::DatabaseKey();
  WriterWaits plain, copy, shopCopy;
  const auto worse = [](WriterWaits& into, const WriterWaits& w) {
    into.worst = std::max(into.worst, w.worst);
    into.p99 = std::max(into.p99, w.p99);
    into.commits += w.commits;
    into.failed += w.failed;
  };
  for (auto _ : state) {
    worse(plain, WaitsWhile(b, [&] {
            fs::copy_file(b.dbPath, b.dbPath + ".plain", fs::copy_options::overwrite_existing);
          }));
    worse(copy, WaitsWhile(b, [&] {
            db::Connection conn(b.dbPath, key);
            if (!db::CopyDatabase(conn, b.dbPath + ".nBAK").empty()) state.SkipWithError("copy failed");
          }));
    worse(shopCopy, WaitsWhile(b, [&] {
            if (!db::CopyShopFile(b.dbPath, b.dbPath + ".bg", key).empty()) state.SkipWithError("copy failed");
          }));
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(b.dbPath)) / (1024 * 1024);
  state.counters["plain_worst_ms"] = plain.worst;
  state.counters["plain_p99_ms"] = plain.p99;
  state.counters["copy_worst_ms"] = copy.worst;
  state.counters["copy_p99_ms"] = copy.p99;
  state.counters["shopcopy_worst_ms"] = shopCopy.worst;
  state.counters["shopcopy_p99_ms"] = shopCopy.p99;
  state.counters["target_worst_ms"] = 200;
  state.counters["commits_failed"] = plain.failed + copy.failed + shopCopy.failed;
  std::printf("writer's worst wait: plain copy %.1f ms | CopyDatabase %.1f ms | CopyShopFile %.1f ms "
              "(target < 200 ms, %s)\n",
              plain.worst, copy.worst, shopCopy.worst,
              std::max(copy.worst, shopCopy.worst) < 200 ? "met" : "MISSED");
}

}  // namespace

BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyDatabaseWhileAnotherProgramWrites)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WriterWaitsDuringCopiesBesidePlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
