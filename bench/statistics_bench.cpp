// The statistics pages over a shop of 1,000,000 orders (about 2.5 lines each
// over three years, 1 % card fees and recharges, 2 % returns, 20 users,
// 100,000 goods and members; --orders=N for another size). The file is made
// once and kept in the build folder; it is an installed file of its own, so
// every connection derives its key from the passphrase as the programs'
// connections do. The back office's clock stands at noon of the data's last
// day: the periods measured are closed days, and the till sells today.
//
// Each figure is timed as a page gets it: the click's job on the task pool,
// on the data module's kept job connection (TDM::jobConnection, which every
// statistics page borrows) over its kept figures of closed days
// (TDM::keptFigures), its result handed back to the window's thread.
// Beside it in the same run, both the median of 3 after a warm-up: the raw
// read of the period's lines with the columns the figure needs (orders
// joined to their lines, the goods row joined where the figure shows one of
// its columns) on that same kept connection. The counter "ratio" is the
// figure's time over the floor's, "target" the ratio it must stay within.
// The month page is also set beside the same call made directly on the kept
// connection (target 1.3x), and beside the old path, a new connection per
// click.
//
// SellingTill sets the same clicks while a till saves a sale every 0.3 s
// (a thread with a connection of its own, through the till's own save,
// till::SaveOrder): each selling click comes right after a commit, which
// drops the reading connection's page cache, and is set beside the same
// click made again as long after with no commit between, on the same rows
// (target 1.3x); the job's own CPU time beside it, and the click back to
// back before the till sold at all. FirstClickAfterLogin sets the first
// click of a data module just logged in (its statistics warmed as the
// program warms them after the login) beside its later clicks, each 0.3 s
// after the one before (target 1.3x), and beside a first click with nothing
// warmed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/shared/stats_jobs.h"
#include "backoffice/shared/tdm.h"
#include "cashier/settle/order_save.h"
#include "common/core/db/change_marks.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/kept_connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/core/db/schema.h"
#include "common/services/shop_analysis/shop_analysis.h"
#include "common/services/statistics/kept_figures.h"
#include "common/services/statistics/statistics.h"
#include "tests/support/core/fixed_clock.h"

namespace {

using namespace shop;
namespace stats = shop::bo::stats;
using shop::till::SaleLine;
namespace an = shop::bo::analysis;

int g_orders = 1000000;
constexpr int kGoods = 100000;
constexpr int kMembers = 100000;
constexpr int kUsers = 20;
const QDate kFirstDay(2024, 1, 1);
const QDate kLastDay(2026, 12, 31);
// The periods measured: a day, a month and a year inside the data.
const QDate kDay(2026, 6, 15);
const QDate kMonthFrom(2026, 6, 1), kMonthTo(2026, 6, 30);
constexpr int kYear = 2025;

std::string UserName(int i) { return "收银员" + std::to_string(1 + i % kUsers); }
std::string CardId(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VIP%07d", 1 + i % kMembers);
  return buf;
}
std::string Barcode(int goodsId) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "69%08d", goodsId);
  return buf;
}

// A small deterministic generator, so every build folder holds the same file.
struct Rng {
  uint64_t s = 88172645463325252ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toStdString();
}

void FillRows(db::Connection& conn);

void Fill(db::Connection& conn) {
  db::Transaction t(conn);
  // A bulk load: one mark of everything, not one per row.
  db::WithoutChangeMarks(conn, [&] { FillRows(conn); });
  t.commit();
}

void FillRows(db::Connection& conn) {
  auto user = conn.prepare("INSERT INTO seller (seller, pass) VALUES (?, '')");
  for (int i = 0; i < kUsers; ++i) {
    user.bindAll(UserName(i));
    user.exec();
    user.reset();
  }
  auto sales = conn.prepare("INSERT INTO sales (sales_No, sales_name, amount, ticheng) VALUES (?, ?, 0, 0)");
  for (int i = 1; i <= 10; ++i) {
    sales.bindAll(std::to_string(i), "销售" + std::to_string(i));
    sales.exec();
    sales.reset();
  }
  auto goods = conn.prepare(
      "INSERT INTO goods (goods_id, barcode, name, price, costprice, class_name, amount, g_type, hide, sold, "
      "goods_no) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)");
  Rng rng;
  for (int g = 1; g <= kGoods; ++g) {
    const double price = 1 + rng.below(20000) / 100.0;
    const int cls = rng.below(31);
    goods.bind(1, int64_t{g}).bind(2, Barcode(g)).bind(3, "商品" + std::to_string(g)).bind(4, price);
    goods.bind(5, price * 0.6);
    if (cls == 30)
      goods.bind(6, db::Null{});
    else
      goods.bind(6, "类别" + std::to_string(cls));
    goods.bind(7, static_cast<double>(rng.below(50))).bind(8, int64_t{g % 20 == 0 ? 2 : 1});
    goods.bind(9, std::to_string(g));
    goods.exec();
    goods.reset();
  }
  auto member =
      conn.prepare("INSERT INTO member (card_id, name, balance, addup, buy_times) VALUES (?, ?, 0, 0, 0)");
  for (int i = 0; i < kMembers; ++i) {
    member.bindAll(CardId(i), "会员" + std::to_string(i + 1));
    member.exec();
    member.reset();
  }
  auto head = conn.prepare(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, "
      "weixin, zhifb, wxtransfer, alitransfer, cash, send, ticheng) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, -1, ?)");
  auto line = conn.prepare(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) VALUES (?, ?, ?, ?, "
      "?, ?)");
  auto recharge = conn.prepare(
      "INSERT INTO recharge_his (card_id, recharge, seller, recharge_date, remark, gifts) VALUES (?, ?, ?, "
      "?, '', ?)");
  const QDateTime start(kFirstDay, QTime(0, 0, 0));
  const qint64 span = start.secsTo(QDateTime(kLastDay, QTime(23, 59, 59)));
  for (int i = 0; i < g_orders; ++i) {
    const QDateTime when = start.addSecs(span * i / g_orders);
    const std::string no = db::OrderNo(when);
    const std::string date = when.toString("yyyy-MM-dd hh:mm:ss").toStdString();
    const std::string seller = UserName(i);
    const std::string card = i % 3 ? std::string() : CardId(i);
    if (i % 100 == 7 || i % 100 == 57) {
      // Card fees and recharges: one line on the built-in rows.
      const bool fee = i % 100 == 7;
      const double money = fee ? 10 : 100;
      head.bindAll(no, fee ? std::string() : std::string("0"), 0.0, money, seller, int64_t{0}, date, money,
                   0.0);
      head.exec();
      head.reset();
      line.bindAll(no, std::string(fee ? "bk" : "cz"), 1.0, money, int64_t{fee ? -2 : -3}, 0.0);
      line.exec();
      line.reset();
      if (!fee) {
        recharge.bindAll(CardId(i), money, seller, date, 20.0);
        recharge.exec();
        recharge.reset();
      }
      continue;
    }
    const double sign = i % 50 == 3 ? -1 : 1;  // returns
    const int lines = i % 2 ? 2 : 3;
    double total = 0, cost = 0, commission = 0;
    for (int k = 0; k < lines; ++k) {
      const int g = 1 + rng.below(kGoods);
      const double qty = sign * (1 + rng.below(3));
      const double price = 1 + (g % 20000) / 100.0;
      const double subtotal = qty * price;
      const double tc = subtotal * 0.01;
      total += subtotal;
      cost += subtotal * 0.6;
      commission += tc;
      line.bindAll(no, Barcode(g), qty, subtotal, int64_t{g}, tc);
      line.exec();
      line.reset();
    }
    head.bindAll(no, card, cost, total, seller, int64_t{i % 11}, date, total, commission);
    head.exec();
    head.reset();
  }
}

// The shop file of this size, made on first use and kept.
std::string ShopFolder() {
  const std::string folder = ExeFolder() + "/statistics-bench-" + std::to_string(g_orders);
  const std::string path = folder + "/dat.db";
  if (QFileInfo::exists(QString::fromStdString(path + ".done"))) return folder;
  QDir().mkpath(QString::fromStdString(folder));
  QFile::remove(QString::fromStdString(path));
  std::fprintf(stderr, "making %s (once) ...\n", path.c_str());
  db::InstallOptions opts;
  opts.overwrite = true;
  db::CreateInstalledDatabase(path, opts);
  {
    db::Connection conn(path, db::DatabaseKey());
    Fill(conn);
    conn.exec("ANALYZE");
  }
  QFile done(QString::fromStdString(path + ".done"));
  if (!done.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot mark %s as made\n", path.c_str());
  return folder;
}

// The bench thread's own connection, for the plans.
db::Connection& Conn() {
  static std::unique_ptr<db::Connection> conn;
  if (!conn) {
    conn = std::make_unique<db::Connection>(ShopFolder() + "/dat.db", db::DatabaseKey());
    bo::UseBackOfficePageCache(*conn);
  }
  return *conn;
}

// The back office's data module on the file: its kept job connection is the
// one the pages' jobs borrow.
// The back office's today: noon of the data's last day.
const QDateTime kNow(kLastDay, QTime(12, 0, 0));
test::FixedClock& TheClock() {
  static test::FixedClock clock(kNow);
  return clock;
}

bo::TDM& Dm() {
  static std::unique_ptr<bo::TDM> dm;
  if (!dm) dm = bo::TDM::Create(QString::fromStdString(ShopFolder()), &TheClock());
  return *dm;
}
const std::shared_ptr<db::KeptConnection>& Kept() { return Dm().jobConnection(); }

// The jobs of a page (none shown: the result only lands).
bo::StatsJobs& Jobs() {
  static bo::StatsJobs* jobs = new bo::StatsJobs(Kept(), nullptr, nullptr);
  return *jobs;
}

// The CPU time of the calling thread: the job's own cost, whatever else the
// machine (or the till beside it) runs meanwhile.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
// What the last job over the kept figures cost its pool thread.
std::atomic<double> g_lastJobCpu{0};

// A click as a page makes it: the work runs as the page's job, and the
// time ends when its result is back on this (the window's) thread.
template <typename Work>
void AsThePageGetsIt(Work work, bo::StatsJobs& jobs = Jobs()) {
  QEventLoop loop;
  bool done = false;
  jobs.run(
      QStringLiteral("figure"),
      [work](db::Connection& c) {
        const double cpu = ThreadCpuSeconds();
        auto out = work(c);
        g_lastJobCpu.store(ThreadCpuSeconds() - cpu);
        return out;
      },
      [&](const auto& result) {
        benchmark::DoNotOptimize(result);
        done = true;
        loop.quit();
      });
  if (!done) loop.exec();
}

// The same for a figure over the kept figures of closed days, as the
// statistics pages run it (StatsPage::runFigures).
template <typename Work>
void AsThePageGetsItKept(Work work, bo::TDM& dm = Dm(), bo::StatsJobs& jobs = Jobs()) {
  AsThePageGetsIt(
      [work, kept = dm.keptFigures()](db::Connection& c) {
        db::ReadTransaction read(c);
        stats::DayReader days(c, kept.get(), kNow.date());
        return work(days);
      },
      jobs);
}

// Steps through a statement on conn, touching every column of every row.
double ReadAll(db::Connection& conn, const std::string& sql, const db::Period& p) {
  auto st = conn.prepare(sql);
  db::BindPeriod(st, 1, p);
  double sink = 0;
  const int n = st.columnCount();
  while (st.step())
    for (int c = 0; c < n; ++c) sink += static_cast<double>(st.value(c).index());
  return sink;
}
// The same on the kept job connection, borrowed as a job borrows it.
double ReadAllKept(const std::string& sql, const db::Period& p) {
  db::KeptConnection::Lease conn = Kept()->take();
  return ReadAll(*conn, sql, p);
}

// The raw read of the period's lines with these columns (o = orderlist,
// d = order_detail, g = goods).
std::string LinesFloor(const std::string& columns, bool withGoods) {
  return "SELECT " + columns + " FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id " +
         (withGoods ? "LEFT JOIN goods g ON g.goods_id = d.goods_id " : "") +
         "WHERE o.order_date >= ?1 AND o.order_date < ?2";
}

// The old floor of the whole-file figures: the raw aggregate over the period.
std::string AggregateFloor() {
  return "SELECT total(total_money), total(total_cost), count(*) FROM orderlist "
         "WHERE order_date >= ?1 AND order_date < ?2";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's CPU time (the pool's threads included): what the work
// itself costs, whatever else the machine runs meanwhile.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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

// The figure and its floor, each the median of 3 after one warm-up run,
// side by side.
void Measure(benchmark::State& state, const char* name, const std::string& floorSql,
             const db::Period& floorPeriod, double target, const std::function<void()>& figure) {
  Kept();  // the file is made outside the timing
  double ms = 0, floorMs = 0, cpuMs = 0, cpuFloorMs = 0;
  for (auto _ : state) {
    figure();
    benchmark::DoNotOptimize(ReadAllKept(floorSql, floorPeriod));
    // Interleaved, so a change of the machine's load falls on both alike.
    std::vector<double> a, b, ca, cb;
    for (int i = 0; i < 3; ++i) {
      double c = CpuSeconds();
      a.push_back(Seconds(figure, 1));
      ca.push_back(CpuSeconds() - c);
      c = CpuSeconds();
      b.push_back(Seconds([&] { benchmark::DoNotOptimize(ReadAllKept(floorSql, floorPeriod)); }, 1));
      cb.push_back(CpuSeconds() - c);
    }
    ms = Median(a) * 1000;
    floorMs = Median(b) * 1000;
    cpuMs = Median(ca) * 1000;
    cpuFloorMs = Median(cb) * 1000;
    state.SetIterationTime(ms / 1000);
  }
  state.counters["ms"] = ms;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = floorMs > 0 ? ms / floorMs : 0;
  state.counters["target"] = target;
  state.counters["cpu_ratio"] = cpuFloorMs > 0 ? cpuMs / cpuFloorMs : 0;
  const double ratio = floorMs > 0 ? ms / floorMs : 0;
  std::printf("%-22s %8.1f ms  floor %8.1f ms  ratio %5.2f  (cpu %7.1f / %7.1f ms, %5.2f)  target %s  %s\n",
              name, ms, floorMs, ratio, cpuMs, cpuFloorMs, cpuFloorMs > 0 ? cpuMs / cpuFloorMs : 0,
              target > 0 ? std::to_string(target).substr(0, 3).c_str() : "-",
              target <= 0       ? ""
              : ratio <= target ? "met"
                                : "MISSED");
}

const QString& All() {
  static const QString all = QString::fromUtf8(stats::kAllSellers);
  return all;
}
db::Period Month() { return db::DaysPeriod(kMonthFrom, kMonthTo); }

// The month page's command: both grids from the period's days.
size_t MonthPageOf(stats::DayReader& days) {
  return stats::MonthPageFigures(days, kMonthFrom, kMonthTo, All()).days.rows.size();
}
void MonthPage() { AsThePageGetsItKept(MonthPageOf); }
// The same call on conn over the kept figures, as the page's job makes it.
size_t MonthPageOn(db::Connection& c, stats::KeptFigures* kept) {
  db::ReadTransaction read(c);
  stats::DayReader days(c, kept, kNow.date());
  return MonthPageOf(days);
}

void BM_DayPage(benchmark::State& state) {
  Measure(state, "DayPage",
          LinesFloor("o.order_id, o.card_id, o.total_money, o.total_cost, o.seller, o.sales_id, d.barcode",
                     false),
          db::DayPeriod(kDay), 3, [] {
            AsThePageGetsIt([](db::Connection& c) { return stats::DayOrders(c, kDay, All()).rows.size(); });
          });
}
BENCHMARK(BM_DayPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MonthPageBothGrids(benchmark::State& state) {
  Measure(state, "MonthPageBothGrids",
          LinesFloor("o.order_date, o.seller, o.total_money, o.total_cost, o.ticheng, d.barcode, d.amount, "
                     "d.subtotal, g.class_name",
                     true),
          Month(), 3, [] { MonthPage(); });
}
BENCHMARK(BM_MonthPageBothGrids)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The month page as the user gets it beside the same call made directly on
// the kept connection (this thread borrowing it), and beside the old path:
// a connection of its own for every click.
void BM_MonthPageBesideTheCallOnTheKeptConnection(benchmark::State& state) {
  Kept();
  double page = 0, direct = 0, fresh = 0;
  for (auto _ : state) {
    MonthPage();
    std::vector<double> a, b, c;
    for (int i = 0; i < 3; ++i) {
      a.push_back(Seconds([] { MonthPage(); }, 1));
      b.push_back(Seconds(
          [] {
            db::KeptConnection::Lease conn = Kept()->take();
            benchmark::DoNotOptimize(MonthPageOn(*conn, Dm().keptFigures().get()));
          },
          1));
      // Nothing kept either: every day read anew.
      c.push_back(Seconds(
          [] {
            std::unique_ptr<db::Connection> conn = db::OpenShopDatabase(ShopFolder() + "/dat.db");
            bo::UseJobsPageCache(*conn);
            benchmark::DoNotOptimize(MonthPageOn(*conn, nullptr));
          },
          1));
    }
    page = Median(a) * 1000;
    direct = Median(b) * 1000;
    fresh = Median(c) * 1000;
    state.SetIterationTime(page / 1000);
  }
  const double ratio = direct > 0 ? page / direct : 0;
  state.counters["ms"] = page;
  state.counters["floor_ms"] = direct;
  state.counters["ratio"] = ratio;
  state.counters["target"] = 1.3;
  state.counters["new_connection_ms"] = fresh;
  std::printf(
      "%-22s %8.1f ms  call on the kept connection %8.1f ms  ratio %5.2f  target 1.3  %s"
      "  (a new connection per click: %.1f ms)\n",
      "MonthPageAsUserGetsIt", page, direct, ratio, ratio <= 1.3 ? "met" : "MISSED", fresh);
}
BENCHMARK(BM_MonthPageBesideTheCallOnTheKeptConnection)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_MonthClassTotals(benchmark::State& state) {
  Measure(state, "MonthClassTotals", LinesFloor("o.seller, d.amount, d.subtotal, g.class_name", true),
          Month(), 3, [] {
            AsThePageGetsItKept([](stats::DayReader& days) {
              return stats::MonthByClass(days, kMonthFrom, kMonthTo, All()).rows.size();
            });
          });
}
BENCHMARK(BM_MonthClassTotals)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MonthTop100(benchmark::State& state) {
  Measure(
      state, "MonthTop100", LinesFloor("d.goods_id, d.barcode, d.amount, d.subtotal", false), Month(), 3, [] {
        AsThePageGetsItKept(
            [](stats::DayReader& days) { return stats::TopSellers(days, kMonthFrom, kMonthTo).rows.size(); });
      });
}
BENCHMARK(BM_MonthTop100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MonthCommissions(benchmark::State& state) {
  Measure(state, "MonthCommissions",
          LinesFloor("d.goods_id, d.amount, d.subtotal, d.ticheng, g.name, g.barcode", true), Month(), 3, [] {
            AsThePageGetsItKept([](stats::DayReader& days) {
              return stats::Commissions(days, kMonthFrom, kMonthTo).rows.size();
            });
          });
}
BENCHMARK(BM_MonthCommissions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_YearSummary(benchmark::State& state) {
  const db::Period year = db::DaysPeriod(QDate(kYear, 1, 1), QDate(kYear, 12, 31));
  Measure(
      state, "YearSummary",
      "SELECT o.total_money, o.total_cost FROM orderlist o WHERE o.order_date >= ?1 AND o.order_date < ?2",
      year, 3, [] {
        AsThePageGetsItKept([](stats::DayReader& days) { return stats::YearFigures(days, kYear).orders; });
      });
}
BENCHMARK(BM_YearSummary)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HealthCheck(benchmark::State& state) {
  Measure(state, "HealthCheck", AggregateFloor(), db::DaysPeriod(kFirstDay, kLastDay), 0, [] {
    AsThePageGetsIt([](db::Connection& c) {
      return an::CheckShop(c, QString::fromStdString(ShopFolder() + "/"), kLastDay).goods;
    });
  });
}
BENCHMARK(BM_HealthCheck)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyDays(benchmark::State& state) {
  const QDate from = an::DaysBack(kDay, 30);
  Measure(state, "ThirtyDays", LinesFloor("o.order_date, d.subtotal", false), db::DaysPeriod(from, kDay), 3,
          [&] {
            AsThePageGetsIt([from](db::Connection& c) {
              return an::DayPoints(an::TurnoverBy(c, an::Grouping::Day, from, kDay), kDay, 30).size();
            });
          });
}
BENCHMARK(BM_ThirtyDays)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- beside a selling till ---------------------------------------------------

// A till saving a sale every 0.3 s through its own save (till::SaveOrder), on
// a connection of its own, dated the back office's today.
class TillWriter {
 public:
  TillWriter() : thread_([this] { run(); }) {}
  ~TillWriter() {
    stop_.store(true);
    resume();
    thread_.join();
  }
  // Waits until the till has committed another sale.
  void awaitNextSale() {
    std::unique_lock<std::mutex> hold(lock_);
    const int seen = saved_;
    saleDone_.wait_for(hold, std::chrono::seconds(5), [&] { return saved_ > seen; });
  }
  int saved() {
    const std::lock_guard<std::mutex> hold(lock_);
    return saved_;
  }
  // No sale starts until resume(); one under way ends first.
  void pause() {
    std::unique_lock<std::mutex> hold(lock_);
    paused_ = true;
    saleDone_.wait(hold, [&] { return !saving_; });
  }
  void resume() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      paused_ = false;
    }
    resumed_.notify_all();
  }

 private:
  void run() {
    std::unique_ptr<db::Connection> conn = db::OpenShopDatabase(ShopFolder() + "/dat.db");
    Rng rng;
    QDateTime at(kNow.date(), QTime(12, 0, 0));
    while (!stop_.load()) {
      till::OrderInput in;
      Money due;
      for (int k = 0; k < 3; ++k) {
        const int g = 1 + rng.below(kGoods);
        SaleLine l;
        l.barcode = Barcode(g);
        l.quantity = 1 + rng.below(3);
        l.subtotal = Money::FromDouble(l.quantity * (1 + (g % 20000) / 100.0));
        l.costTotal = Money::FromDouble(l.subtotal.toDouble() * 0.6);
        l.goods_id = g;
        due += l.subtotal;
        in.lines.push_back(l);
      }
      in.due = due;
      in.user = UserName(rng.below(kUsers));
      in.time = at;
      {
        std::unique_lock<std::mutex> hold(lock_);
        resumed_.wait(hold, [&] { return !paused_ || stop_.load(); });
        if (stop_.load()) break;
        saving_ = true;
      }
      bool saved = false;
      try {
        (void)till::SaveOrder(*conn, till::BuildOrder(in), at);
        saved = true;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "till writer: %s\n", e.what());
      }
      {
        const std::lock_guard<std::mutex> hold(lock_);
        saving_ = false;
        if (saved) ++saved_;
      }
      saleDone_.notify_all();
      at = at.addSecs(3);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable saleDone_;
  std::condition_variable resumed_;
  bool paused_ = false;
  bool saving_ = false;
  int saved_ = 0;
  std::thread thread_;
};

struct Click {
  const char* name;
  std::function<void()> run;
};
std::vector<Click> Clicks() {
  const QDate today = kNow.date();
  const QDate monthFrom(today.year(), today.month(), 1);
  return {
      {"YearSummary",
       [] { AsThePageGetsItKept([](stats::DayReader& d) { return stats::YearFigures(d, kYear).orders; }); }},
      {"YearSummaryThisYear",
       [today] {
         AsThePageGetsItKept(
             [today](stats::DayReader& d) { return stats::YearFigures(d, today.year()).orders; });
       }},
      {"MonthPage", [] { MonthPage(); }},
      {"MonthPageThisMonth",
       [today, monthFrom] {
         AsThePageGetsItKept([today, monthFrom](stats::DayReader& d) {
           return stats::MonthPageFigures(d, monthFrom, today.addDays(today.daysInMonth() - today.day()),
                                          All())
               .days.rows.size();
         });
       }},
      {"MonthTop100",
       [] {
         AsThePageGetsItKept(
             [](stats::DayReader& d) { return stats::TopSellers(d, kMonthFrom, kMonthTo).rows.size(); });
       }},
      {"MonthCommissions",
       [] {
         AsThePageGetsItKept(
             [](stats::DayReader& d) { return stats::Commissions(d, kMonthFrom, kMonthTo).rows.size(); });
       }},
      {"DayPageToday",
       [today] {
         AsThePageGetsIt(
             [today](db::Connection& c) { return stats::DayOrders(c, today, All()).rows.size(); });
       }},
  };
}

struct ClickTime {
  double wallMs = 0, cpuMs = 0;  // the click as the window waits for it; its job's own CPU time
};
ClickTime TimeClick(const Click& click) {
  const auto a = std::chrono::steady_clock::now();
  click.run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() * 1000,
          g_lastJobCpu.load() * 1000};
}
ClickTime MedianOf(const std::vector<ClickTime>& runs) {
  std::vector<double> wall, cpu;
  for (const ClickTime& t : runs) {
    wall.push_back(t.wallMs);
    cpu.push_back(t.cpuMs);
  }
  return {Median(wall), Median(cpu)};
}

// Each click's rounds: right after one of the till's commits (the till then
// held back), and again 0.3 s later with no commit between, on the same
// rows: the clicks are as far apart either way, only the commit differs.
// Before the till starts, the same clicks back to back as well.
void BM_SellingTill(benchmark::State& state) {
  Kept();
  constexpr int kRounds = 9;
  const std::vector<Click> clicks = Clicks();
  std::vector<ClickTime> before(clicks.size()), idle(clicks.size()), selling(clicks.size());
  int sales = 0;
  for (auto _ : state) {
    for (const Click& c : clicks) c.run();  // each period read once, kept where it may be
    for (size_t i = 0; i < clicks.size(); ++i) {
      std::vector<ClickTime> runs;
      for (int r = 0; r < kRounds; ++r) runs.push_back(TimeClick(clicks[i]));
      before[i] = MedianOf(runs);
    }
    TillWriter till;
    for (size_t i = 0; i < clicks.size(); ++i) {
      std::vector<ClickTime> afterSale, noSale;
      for (int r = 0; r < kRounds; ++r) {
        till.awaitNextSale();
        till.pause();
        afterSale.push_back(TimeClick(clicks[i]));
        // As long after the last click as the till's sale came, no commit between.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        noSale.push_back(TimeClick(clicks[i]));
        till.resume();
      }
      selling[i] = MedianOf(afterSale);
      idle[i] = MedianOf(noSale);
    }
    sales = till.saved();
    state.SetIterationTime(selling[0].wallMs / 1000);
  }
  for (size_t i = 0; i < clicks.size(); ++i) {
    const double ratio = idle[i].wallMs > 0 ? selling[i].wallMs / idle[i].wallMs : 0;
    const double cpuRatio = idle[i].cpuMs > 0 ? selling[i].cpuMs / idle[i].cpuMs : 0;
    std::printf(
        "%-20s after a till's sale %8.2f ms  idle %8.2f ms  ratio %5.2f  target 1.3  %-6s"
        "  (job cpu %7.2f / %7.2f ms, %5.2f; before the till sold: %.2f ms)\n",
        clicks[i].name, selling[i].wallMs, idle[i].wallMs, ratio, ratio <= 1.3 ? "met" : "MISSED",
        selling[i].cpuMs, idle[i].cpuMs, cpuRatio, before[i].wallMs);
    state.counters[std::string(clicks[i].name) + "_ratio"] = ratio;
  }
  std::printf(
      "  (the till saved %d sales meanwhile, one every 0.3 s, through till::SaveOrder; medians of %d)\n",
      sales, kRounds);
}
BENCHMARK(BM_SellingTill)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the first click after a login ---------------------------------------------

// A data module as a login leaves it, its jobs, and its kept connection warmed
// (or not).
struct Login {
  std::unique_ptr<bo::TDM> dm = bo::TDM::Create(QString::fromStdString(ShopFolder()), &TheClock());
  bo::StatsJobs* jobs = new bo::StatsJobs(dm->jobConnection(), nullptr, nullptr);
  ~Login() { delete jobs; }
};

void BM_FirstClickAfterLogin(benchmark::State& state) {
  Kept();
  const QDate today = kNow.date();
  const auto year = [today](bo::TDM& dm, bo::StatsJobs& jobs) {
    AsThePageGetsItKept([today](stats::DayReader& d) { return stats::YearFigures(d, today.year()).orders; },
                        dm, jobs);
  };
  const auto month = [today](bo::TDM& dm, bo::StatsJobs& jobs) {
    AsThePageGetsItKept(
        [today](stats::DayReader& d) {
          return stats::MonthPageFigures(d, QDate(today.year(), today.month(), 1),
                                         QDate(today.year(), today.month(), today.daysInMonth()), All())
              .days.rows.size();
        },
        dm, jobs);
  };
  using Figure = std::function<void(bo::TDM&, bo::StatsJobs&)>;
  // Over five logins each: the first click (the figure's own, nothing
  // else asked before it), then three later clicks.
  constexpr int kLogins = 5;
  std::vector<double> warmups;
  const auto firstAndLater = [&](const Figure& figure, double* first, double* later) {
    std::vector<double> firsts, laters;
    for (int login = 0; login < kLogins; ++login) {
      Login l;
      const auto a = std::chrono::steady_clock::now();
      l.dm->warmStatistics();
      // The warm-up hands its connection back when done.
      for (int waited = 0; !l.dm->jobConnection()->keeping() && waited < 120000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      warmups.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() * 1000);
      // A user's clicks come a while apart: each after 0.3 s without one.
      const auto click = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return Seconds([&] { figure(*l.dm, *l.jobs); }, 1) * 1000;
      };
      firsts.push_back(click());
      for (int later = 0; later < 3; ++later) laters.push_back(click());
    }
    *first = Median(firsts);
    *later = Median(laters);
  };
  double warmMs = 0, firstYear = 0, laterYear = 0, firstMonth = 0, laterMonth = 0, coldYear = 0,
         coldMonth = 0;
  for (auto _ : state) {
    firstAndLater(year, &firstYear, &laterYear);
    firstAndLater(month, &firstMonth, &laterMonth);
    warmMs = Median(warmups);
    {
      Login login;  // nothing warmed: the click opens the connection and reads the period itself
      coldYear = Seconds([&] { year(*login.dm, *login.jobs); }, 1) * 1000;
    }
    {
      Login login;
      coldMonth = Seconds([&] { month(*login.dm, *login.jobs); }, 1) * 1000;
    }
    state.SetIterationTime(firstYear / 1000);
  }
  const auto line = [](const char* name, double first, double later, double cold) {
    const double ratio = later > 0 ? first / later : 0;
    std::printf(
        "%-22s first click after login %8.2f ms  later clicks %8.2f ms  ratio %5.2f  target 1.3  %s"
        "  (not warmed: %.1f ms)\n",
        name, first, later, ratio, ratio <= 1.3 ? "met" : "MISSED", cold);
  };
  std::printf("  (the warm-up after the login took %.0f ms on the pool; medians over 5 logins)\n", warmMs);
  line("YearSummaryThisYear", firstYear, laterYear, coldYear);
  line("MonthPageThisMonth", firstMonth, laterMonth, coldMonth);
  state.counters["warm_up_ms"] = warmMs;
}
BENCHMARK(BM_FirstClickAfterLogin)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// --plans: the engine's plan of the count's statements and of a floor.
void PrintPlans() {
  const std::string statements[] = {stats::PeriodCount::OrdersSql(), stats::PeriodCount::BookingLinesSql(),
                                    stats::PeriodCount::LinesSql(),
                                    LinesFloor("d.goods_id, d.barcode, d.amount, d.subtotal", false)};
  for (const std::string& sql : statements) {
    auto st = Conn().prepare("EXPLAIN QUERY PLAN " + sql);
    db::BindPeriod(st, 1, Month());
    std::printf("%s\n", sql.c_str());
    while (st.step()) std::printf("    %s\n", st.text(st.columnCount() - 1).c_str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<char*> rest;
  bool plans = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--orders=", 9) == 0)
      g_orders = std::max(1000, std::atoi(argv[i] + 9));
    else if (std::strcmp(argv[i], "--plans") == 0)
      plans = true;
    else
      rest.push_back(argv[i]);
  }
  if (plans) {
    PrintPlans();
    return 0;
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
