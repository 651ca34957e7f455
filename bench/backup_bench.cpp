// 手工备份数据库 as the owner gets it (bo::BackupShopFile: the target check,
// the target's lock and the background copy of the shop file), on a shop
// file of 300 MB (SHOP_BACKUP_BENCH_MB for another size), with no other
// program at work and beside one that commits small transactions back to
// back through a program's connection (the till at full speed). Each figure
// is printed beside its floor, a durable plain copy of the same file in the
// same run (copy, sync the file, sync the folder: "floor_ms", "ratio";
// target within 5x). Beside the writer: how long its commits waited while
// the copy ran (worst and 99th percentile; target: worst under 500 ms, none
// failed), how many it made beside how many it makes alone, and the same
// waits while a durable plain copy runs. The file is made once and kept in
// the build folder (or SHOP_BENCH_SHOP_FOLDER: a memory file system shows
// the locks without the disk's share).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backoffice/shared/maintenance/database_tools.h"
#include "backoffice/shared/maintenance/maintenance_job.h"
#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "durable_copy.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return fs::path(exe).parent_path().string();
}

// The writer process's commits, in memory both processes see.
struct Commit {
  int64_t startNs;
  int64_t waitNs;
  int ok;
};
constexpr int kMaxCommits = 2000000;
struct WriterLog {
  std::atomic<int> stop;
  std::atomic<int> count;
  Commit commits[kMaxCommits];
};

// Back to back, through the kind of connection the till has.
void RunWriter(const std::string& path, WriterLog* log) {
  const auto conn = db::OpenShopDatabase(path);
  db::Connection& w = *conn;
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
  }
}

struct Bench {
  std::string folder;
  std::string dbPath;
  WriterLog* log = nullptr;
  pid_t writer = -1;
  int64_t megabytes = 300;

  Bench() {
    if (const char* mb = std::getenv("SHOP_BACKUP_BENCH_MB"))
      megabytes = std::max<int64_t>(1, std::atoll(mb));
    const char* where = std::getenv("SHOP_BENCH_SHOP_FOLDER");
    folder = (where && *where ? std::string(where) : ExeFolder()) + "/backup-bench-" +
             std::to_string(megabytes) + "MB";
    dbPath = folder + "/dat.db";
    if (!fs::exists(dbPath + ".done")) {
      std::fprintf(stderr, "making %s (once) ...\n", dbPath.c_str());
      fs::create_directories(folder);
      db::InstallOptions opts;
      opts.overwrite = true;
      db::CreateInstalledDatabase(dbPath, opts);
      Fill();
      std::FILE* done = std::fopen((dbPath + ".done").c_str(), "w");
      if (done) std::fclose(done);
    }
    void* mem = mmap(nullptr, sizeof(WriterLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    log = new (mem) WriterLog();
  }
  ~Bench() { stopWriter(); }

  // The writer is another process, as the till would be.
  void startWriter() {
    if (writer > 0) return;
    log->stop = 0;
    writer = fork();
    if (writer == 0) {
      try {
        RunWriter(dbPath, log);
      } catch (...) {
      }
      _exit(0);
    }
  }
  void stopWriter() {
    if (writer <= 0) return;
    log->stop = 1;
    int status = 0;
    waitpid(writer, &status, 0);
    writer = -1;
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

// The writer runs for the benchmark's lifetime when asked for.
struct WriterScope {
  WriterScope(Bench& b, bool on) : b_(b) {
    if (on) {
      b_.startWriter();
      usleep(100000);  // a few commits before the first copy
    }
  }
  ~WriterScope() { b_.stopWriter(); }
  Bench& b_;
};

void PlainCopy(const std::string& from, const std::string& to) { bench::DurablePlainCopy(from, to); }

// The floor: the durable plain copy of the same file, median of three.
double FloorMs(Bench& b) {
  const std::string target = b.dbPath + ".plain";
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    const int64_t t0 = MonotonicNs();
    PlainCopy(b.dbPath, target);
    runs.push_back(static_cast<double>(MonotonicNs() - t0) / 1e6);
  }
  fs::remove(target);
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

// The writer's waits over the runs: worst, 99th percentile, how many.
struct WriterWaits {
  double worst = 0, p99 = 0, commits = 0, failed = 0, seconds = 0;
  void add(const Bench& b, int64_t t0, int64_t t1) {
    int f = 0;
    const std::vector<double> waits = b.WaitsDuring(t0, t1, &f);
    if (!waits.empty()) {
      worst = std::max(worst, waits.back());
      p99 = std::max(p99, waits[std::min(waits.size() - 1, waits.size() * 99 / 100)]);
    }
    commits += static_cast<double>(waits.size());
    failed += f;
    seconds += static_cast<double>(t1 - t0) / 1e9;
  }
  double perSecond() const { return seconds > 0 ? commits / seconds : 0; }
  void report(benchmark::State& state, bool writer) const {
    if (!writer) return;
    state.counters["writer_worst_ms"] = worst;
    state.counters["writer_p99_ms"] = p99;
    state.counters["commits_during"] = commits;
    state.counters["commits_per_s"] = perSecond();
    state.counters["commits_failed"] = failed;
  }
};

// The writer's pace with no copy running, over the same span of time.
double WriterAlonePerSecond(Bench& b) {
  b.startWriter();
  const int64_t t0 = MonotonicNs();
  usleep(2000000);
  WriterWaits alone;
  alone.add(b, t0, MonotonicNs());
  b.stopWriter();
  return alone.perSecond();
}

// Times copy() over the iterations, then prints the mean beside the floor.
void Measure(benchmark::State& state, const char* what, bool writer,
             const std::function<std::string()>& copy) {
  Bench& b = TheBench();
  const WriterScope scope(b, writer);
  WriterWaits waits;
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const int64_t t0 = MonotonicNs();
    const std::string err = copy();
    const int64_t t1 = MonotonicNs();
    if (!err.empty()) state.SkipWithError(err.c_str());
    total += static_cast<double>(t1 - t0) / 1e6;
    ++n;
    waits.add(b, t0, t1);
  }
  const double mean = n ? total / static_cast<double>(n) : 0;
  const double floor = FloorMs(b);
  const double ratio = floor > 0 ? mean / floor : 0;
  state.counters["MB"] = static_cast<double>(fs::file_size(b.dbPath)) / (1024 * 1024);
  state.counters["ms"] = mean;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = ratio;
  waits.report(state, writer);
  std::printf("%-44s %9.1f ms  durable plain copy %9.1f ms  %5.2fx (target 5x: %s)\n", what, mean, floor,
              ratio, ratio <= 5 ? "met" : "MISSED");
  if (writer) {
    std::printf(
        "%-44s worst %7.1f ms  p99 %7.1f ms  failed %.0f (target worst under 500 ms, none failed: %s)\n",
        "  the writer's commits during the copy", waits.worst, waits.p99, waits.failed,
        waits.worst < 500 && waits.failed == 0 ? "met" : "MISSED");
    std::printf("%-44s %7.0f a second during the copy, %7.0f alone\n", "  the writer's pace",
                waits.perSecond(), WriterAlonePerSecond(b));
  }
  std::fflush(stdout);
}

void PlainFileCopy(benchmark::State& state, bool writer) {
  Bench& b = TheBench();
  Measure(state, writer ? "durable plain copy beside the writer" : "durable plain copy", writer, [&] {
    PlainCopy(b.dbPath, b.dbPath + ".plain");
    return std::string();
  });
  fs::remove(b.dbPath + ".plain");
}
void BM_PlainFileCopy(benchmark::State& state) { PlainFileCopy(state, false); }
// The writer's waits while a copy that takes no lock runs: the disk's share.
void BM_PlainFileCopyBesideWriter(benchmark::State& state) { PlainFileCopy(state, true); }

void ManualBackup(benchmark::State& state, bool writer) {
  Bench& b = TheBench();
  const bo::ShopFiles files{b.folder + "/", b.dbPath, db::DatabaseKey(), QStringLiteral("2026-01-01")};
  const QString target = QString::fromStdString(b.folder + "/手工.sBAK");
  Measure(state, writer ? "manual backup beside a back-to-back writer" : "manual backup", writer, [&] {
    bo::JobProgress progress;
    const bo::ToolOutcome r = bo::BackupShopFile(files, target, progress);
    return r.ok ? std::string() : r.message.toStdString();
  });
  fs::remove(target.toStdString());
}
void BM_ManualBackup(benchmark::State& state) { ManualBackup(state, false); }
void BM_ManualBackupBesideWriter(benchmark::State& state) { ManualBackup(state, true); }

// ---- the target: the writer's worst wait during a copy, beside a plain copy ----

// In each round the same writer's commits while a durable plain copy runs
// (the disk's share: no lock is taken) and while the background copy of the
// shop file runs, with how long the copy held writers back. Target: under
// 500 ms during the copy.
void BM_WriterWaitsDuringCopiesBesidePlainCopy(benchmark::State& state) {
  Bench& b = TheBench();
  const WriterScope scope(b, true);
  const std::string key = db::DatabaseKey();
  WriterWaits plain, shopCopy;
  double held = 0, logMB = 0;
  const auto during = [&](WriterWaits& into, const std::function<std::string()>& copy) {
    const int64_t t0 = MonotonicNs();
    if (const std::string err = copy(); !err.empty()) state.SkipWithError(err.c_str());
    into.add(b, t0, MonotonicNs());
  };
  for (auto _ : state) {
    during(plain, [&] {
      PlainCopy(b.dbPath, b.dbPath + ".plain");
      return std::string();
    });
    during(shopCopy, [&] {
      db::CopyReport report;
      std::string err = db::CopyShopFile(b.dbPath, b.dbPath + ".bg", key, {}, &report);
      held = std::max(held, static_cast<double>(report.writersHeld.count()));
      logMB = std::max(logMB, static_cast<double>(report.logBytes) / (1024 * 1024));
      return err;
    });
  }
  for (const char* suffix : {".plain", ".bg"}) fs::remove(b.dbPath + suffix);
  state.counters["MB"] = static_cast<double>(fs::file_size(b.dbPath)) / (1024 * 1024);
  state.counters["plain_worst_ms"] = plain.worst;
  state.counters["plain_p99_ms"] = plain.p99;
  state.counters["shopcopy_worst_ms"] = shopCopy.worst;
  state.counters["shopcopy_p99_ms"] = shopCopy.p99;
  state.counters["writers_held_ms"] = held;
  state.counters["log_MB"] = logMB;
  state.counters["commits_failed"] = plain.failed + shopCopy.failed;
  std::printf(
      "writer's worst wait: durable plain copy %.1f ms, CopyShopFile %.1f ms (p99 %.1f / %.1f ms); the copy "
      "held writers back at most %.1f ms for %.1f MB of log (target under 500 ms during a copy: %s)\n",
      plain.worst, shopCopy.worst, plain.p99, shopCopy.p99, held, logMB,
      shopCopy.worst < 500 && shopCopy.failed == 0 ? "met" : "missed");
}

}  // namespace

BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainFileCopyBesideWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ManualBackup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ManualBackupBesideWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WriterWaitsDuringCopiesBesidePlainCopy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
