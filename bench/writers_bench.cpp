// Two runs, each printed beside the till alone in the same run.
//
// Two writers (--writers): two programs writing one shop file. The till
// saves a sale paid from a member's stored value every 200 ms while the back
// office books recharges on the same card and edits it without pause, each
// in its own process, for 60 s (SHOP_WRITERS_BENCH_SECONDS). Printed for each
// writer: its saves, the failures, the 99th-percentile and the worst wait,
// beside the floor of the same writes with no other writer; and whether the
// card's balance adds up. Target: no failure and a worst wait under 1 s. The
// shop is a test shop: its connections open with the key derived once for
// the test template, where the programs derive it on every open; each
// process here opens once, outside the timings.
//
// Readers (--readers): the back office's long reads beside the till. On a
// five-year shop (1,000,000 orders by default, --orders=N; bench/
// five_year_shop.h) the till, in its own process, saves a cash sale every
// 50-100 ms through a program's connection and the windows' retry. Each long
// read of the back office runs twice, first with the till saving as before,
// then with the till folding the log into dat.db after every save (the
// programs' fold, FoldLog, on a connection of its own on another thread, as
// the programs' pool runs it; the programs wait for a quiet moment first, so
// this is the most it can cost). Before each of the two the till saves alone
// for a while (SHOP_READERS_BENCH_ALONE_SECONDS, 5 s), then the read runs
// again and again in this process for SHOP_READERS_BENCH_SECONDS (15 s, at
// least once): goods totals, turnover by month, the month report and top
// sellers over the five years, the busy card's history, the payment records,
// the health check and the whole members list, on one kept connection of
// the back office's kind. Printed for each read and each of the two: how
// long it took, the till's saves during it, their failures, 99th percentile
// and worst wait, beside the till alone just before; with the fold also the
// folds that got through and those the read held off. Then all reads
// together, without and with the fold, each beside its alone spells.
// Targets: worst under 500 ms, p99 under 100 ms, no failure, with the fold
// as without. SHOP_BENCH_SHOP_FOLDER puts the shop file in another folder (a
// memory file system shows the locks without the disk's own stalls).
// These connections open with the passphrase, deriving the key as the
// programs do. The log's largest size seen is printed too.
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/shared/tdm.h"
#include "cashier/settle/order_save.h"
#include "common/core/db/connection.h"
#include "common/core/db/log_fold.h"
#include "common/core/db/row_source.h"
#include "common/services/members/member_edit.h"
#include "common/services/members/members.h"
#include "common/services/members/recharge.h"
#include "common/services/online/payment_records.h"
#include "common/services/shop_analysis/shop_analysis.h"
#include "common/services/statistics/statistics.h"
#include "five_year_shop.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

// What the reads return, kept so that no read is left out.
std::atomic<int64_t> benchmark_sink{0};

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Each write's wait, in memory both processes see.
constexpr int kMaxWrites = 2000000;
struct WriteLog {
  std::atomic<int> count{0};
  std::atomic<int> failed{0};
  int64_t waitNs[kMaxWrites];
  void add(int64_t ns, bool ok) {
    const int n = count.load();
    if (n < kMaxWrites) waitNs[n] = ns;
    count.store(n + 1);
    if (!ok) ++failed;
  }
};
struct Shared {
  std::atomic<int> stop{0};
  std::atomic<int> rechargesBooked{0};
  WriteLog till;
  WriteLog office;
};

Shared* NewShared() {
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) std::abort();
  return new (mem) Shared();
}

const Money kSpent = Money::FromYuan(1);
const Money kRecharge = Money::FromYuan(2);

till::BuiltOrder TillOrder(int64_t rowid) {
  till::SaleLine l;
  l.barcode = "6901234567892";
  l.quantity = 1;
  l.subtotal = kSpent;
  l.costTotal = Money::FromUnits(5000);
  l.goods_id = 1;
  till::OrderInput in;
  in.lines = {l};
  in.due = kSpent;
  in.stored = kSpent;
  in.member = till::OrderMember{"8001", rowid, 1, "100", 0};
  in.user = "收银员";
  in.time = QDateTime(QDate(2026, 6, 1), QTime(8, 0));
  return till::BuildOrder(in);
}

// The till: a sale every 200 ms (or without pause for the floor).
void RunTill(const std::string& db, int64_t rowid, Shared* s, WriteLog* log, bool paced) {
  auto conn = db::OpenShopDatabase(db);
  const till::BuiltOrder order = TillOrder(rowid);
  QDateTime at(QDate(2026, 6, 1), QTime(8, 0));
  while (!s->stop.load()) {
    at = at.addSecs(1);
    const int64_t t0 = MonotonicNs();
    bool ok = true;
    try {
      (void)till::SaveOrder(*conn, order, at);
    } catch (const std::exception& e) {
      ok = false;
      std::fprintf(stderr, "till: %s\n", e.what());
    }
    log->add(MonotonicNs() - t0, ok);
    if (paced) usleep(200000);
  }
}

// The back office: a recharge, then an edit of the same card, again and again.
void RunOffice(const std::string& db, int64_t rowid, Shared* s, WriteLog* log) {
  auto conn = db::OpenShopDatabase(db);
  QDateTime at(QDate(2027, 6, 1), QTime(8, 0));
  bo::MemberEditValues before = bo::ReadMemberEditCard(*conn, rowid).values;
  for (int i = 0; !s->stop.load(); ++i) {
    at = at.addSecs(1);
    int64_t t0 = MonotonicNs();
    const bo::RechargeResult r = bo::BookRecharge(*conn, rowid, kRecharge, {}, QStringLiteral("管理员"), at);
    log->add(MonotonicNs() - t0, r.ok);
    if (r.ok)
      ++s->rechargesBooked;
    else
      std::fprintf(stderr, "office recharge: %s\n", r.message.toUtf8().constData());
    bo::MemberEditValues after = before;
    after.remark = QStringLiteral("第%1次").arg(i);
    t0 = MonotonicNs();
    const bo::MemberEditResult e = bo::SaveMemberEdit(*conn, rowid, before, after);
    log->add(MonotonicNs() - t0, e.ok);
    if (e.ok)
      before = after;
    else
      std::fprintf(stderr, "office edit: %s\n", e.message.toUtf8().constData());
  }
}

struct Figures {
  int writes = 0;
  int failed = 0;
  double p99Ms = 0;
  double worstMs = 0;
};

Figures FiguresOf(const WriteLog& log) {
  Figures f;
  f.writes = std::min(log.count.load(), kMaxWrites);
  f.failed = log.failed.load();
  std::vector<int64_t> w(log.waitNs, log.waitNs + f.writes);
  std::sort(w.begin(), w.end());
  if (!w.empty()) {
    f.p99Ms = static_cast<double>(w[std::min(w.size() - 1, w.size() * 99 / 100)]) / 1e6;
    f.worstMs = static_cast<double>(w.back()) / 1e6;
  }
  return f;
}

double Seconds(const char* env, double fallback) {
  const char* v = std::getenv(env);
  return v && std::atof(v) > 0 ? std::atof(v) : fallback;
}

double Balance(const std::string& db, int64_t rowid) {
  auto conn = db::OpenShopDatabase(db);
  return std::get<double>(*conn->scalar("SELECT round(balance, 4) FROM member WHERE rowid = ?", rowid));
}

void Print(const char* who, const Figures& got, const Figures& floor) {
  std::printf(
      "%-12s writes %6d (floor %6d)  failed %3d  p99 %8.2f ms (floor %6.2f)  worst %8.2f ms (floor %6.2f)  "
      "%s\n",
      who, got.writes, floor.writes, got.failed, got.p99Ms, floor.p99Ms, got.worstMs, floor.worstMs,
      got.failed == 0 && got.worstMs < 1000 ? "target met" : "TARGET MISSED");
}

// ---- two writers ----

int RunTwoWriters() {
  const double seconds = Seconds("SHOP_WRITERS_BENCH_SECONDS", 60);
  const double floorSeconds = std::min(seconds, 5.0);
  test::TempShop shop({.sample = true, .deriveKeyOnOpen = true});
  const std::string db = shop.dbPath();
  shop.conn().exec("UPDATE member SET balance = 1000000 WHERE card_id = '8001'");
  const int64_t rowid =
      std::get<int64_t>(*shop.conn().scalar("SELECT rowid FROM member WHERE card_id = '8001'"));
  const double startBalance = Balance(db, rowid);

  // The floors: each writer alone, its own writes without pause.
  Shared* alone = NewShared();
  const auto runAlone = [&](auto body) {
    alone->stop = 0;
    const pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    usleep(static_cast<useconds_t>(floorSeconds * 1e6));
    alone->stop = 1;
    waitpid(pid, nullptr, 0);
  };
  runAlone([&] { RunTill(db, rowid, alone, &alone->till, false); });
  runAlone([&] { RunOffice(db, rowid, alone, &alone->office); });
  const Figures tillFloor = FiguresOf(alone->till);
  const Figures officeFloor = FiguresOf(alone->office);
  const int floorSales = alone->till.count.load() - alone->till.failed.load();
  const int floorRecharges = alone->rechargesBooked.load();

  // Both at once, each in its own process.
  Shared* both = NewShared();
  const pid_t office = fork();
  if (office == 0) {
    RunOffice(db, rowid, both, &both->office);
    _exit(0);
  }
  const pid_t tillPid = fork();
  if (tillPid == 0) {
    RunTill(db, rowid, both, &both->till, true);
    _exit(0);
  }
  usleep(static_cast<useconds_t>(seconds * 1e6));
  both->stop = 1;
  waitpid(office, nullptr, 0);
  waitpid(tillPid, nullptr, 0);

  const Figures till = FiguresOf(both->till);
  const Figures bo = FiguresOf(both->office);
  std::printf("two writers on one shop file for %.0f s (floors: each alone for %.0f s)\n", seconds,
              floorSeconds);
  Print("till save", till, tillFloor);
  Print("back office", bo, officeFloor);
  // Every sale took 1.00 off the card and every recharge put 2.00 on it.
  const int sales = floorSales + till.writes - till.failed;
  const int recharges = floorRecharges + both->rechargesBooked.load();
  const double expected = startBalance - sales * kSpent.toDouble() + recharges * kRecharge.toDouble();
  const double balance = Balance(db, rowid);
  std::printf("card balance %.2f, expected %.2f: %s\n", balance, expected,
              balance == expected ? "sums exact" : "SUMS DIFFER");
  return till.failed == 0 && bo.failed == 0 && balance == expected ? 0 : 1;
}

// ---- readers ----

constexpr int kMaxSaves = 200000;
struct SaveLog {
  std::atomic<int> stop{0};
  // Set by the back office's side: the till folds the log after each save.
  std::atomic<int> fold{0};
  std::atomic<int> folded{0};
  std::atomic<int> pinned{0};
  std::atomic<int> foldFailed{0};
  std::atomic<int> count{0};
  struct Save {
    int64_t startNs;
    int64_t waitNs;
    int ok;
    int folding;
  } saves[kMaxSaves];
  void add(int64_t startNs, int64_t waitNs, bool ok, bool folding) {
    const int n = count.load();
    if (n >= kMaxSaves) return;
    saves[n] = {startNs, waitNs, ok ? 1 : 0, folding ? 1 : 0};
    count.store(n + 1);
  }
};

// The till's fold, told after each save: FoldLog on a connection of its own
// on another thread, as the programs run it on their pool.
class FoldAfterEachSave {
 public:
  FoldAfterEachSave(const std::string& db, SaveLog* log)
      : thread_([this, db, log] {
          auto conn = db::OpenShopDatabase(db);
          std::unique_lock<std::mutex> hold(m_);
          for (;;) {
            cv_.wait(hold, [this] { return due_ || stop_; });
            if (stop_) return;
            due_ = false;
            hold.unlock();
            switch (db::FoldLog(*conn)) {
              case db::FoldOutcome::Folded:
                ++log->folded;
                break;
              case db::FoldOutcome::Pinned:
                ++log->pinned;
                break;
              case db::FoldOutcome::Failed:
                ++log->foldFailed;
                break;
            }
            hold.lock();
          }
        }) {}
  ~FoldAfterEachSave() {
    {
      const std::lock_guard<std::mutex> hold(m_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  void saved() {
    {
      const std::lock_guard<std::mutex> hold(m_);
      due_ = true;
    }
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool due_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// A cash sale of two goods, as the till builds it.
till::BuiltOrder CashOrder() {
  till::OrderInput in;
  for (int g : {1, 2}) {
    till::SaleLine l;
    l.barcode = bench::five_years::Barcode(g);
    l.quantity = 1;
    l.subtotal = Money::FromYuan(3);
    l.costTotal = Money::FromYuan(2);
    l.goods_id = g;
    in.lines.push_back(l);
  }
  in.due = Money::FromYuan(6);
  in.user = "收银员1";
  in.time = QDateTime(QDate(2027, 1, 1), QTime(8, 0));
  return till::BuildOrder(in);
}

// The till: a sale every 50 to 100 ms until told to stop.
void RunPacedTill(const std::string& db, SaveLog* log) {
  auto conn = db::OpenShopDatabase(db);
  const till::BuiltOrder order = CashOrder();
  // The numbers go on from those earlier runs took, a second each (the file
  // keeps their sales): each save takes its number at the first try, as a
  // till that sells once a second or less does.
  const int64_t earlier = std::get<int64_t>(
      *conn->scalar("SELECT count(*) FROM orderlist WHERE order_date >= ?", order.header.order_date));
  QDateTime at = QDateTime(QDate(2027, 1, 1), QTime(8, 0)).addSecs(earlier);
  FoldAfterEachSave fold(db, log);
  unsigned pace = 12345;
  while (!log->stop.load()) {
    at = at.addSecs(1);
    const bool folding = log->fold.load() != 0;
    const int64_t t0 = MonotonicNs();
    bool ok = true;
    try {
      (void)till::SaveOrder(*conn, order, at);
    } catch (const std::exception& e) {
      ok = false;
      std::fprintf(stderr, "till: %s\n", e.what());
    }
    log->add(t0, MonotonicNs() - t0, ok, folding);
    if (folding) fold.saved();
    pace = pace * 1103515245u + 12345u;
    usleep(50000 + (pace >> 8) % 50001);
  }
}

// The saves that ran at some time inside [fromNs, toNs].
struct Waits {
  std::vector<double> ms;
  int failed = 0;
  void add(const SaveLog& log, int64_t fromNs, int64_t toNs, bool folding) {
    const int n = std::min(log.count.load(), kMaxSaves);
    for (int i = 0; i < n; ++i) {
      const SaveLog::Save& s = log.saves[i];
      if (s.startNs + s.waitNs < fromNs || s.startNs > toNs || s.folding != (folding ? 1 : 0)) continue;
      ms.push_back(static_cast<double>(s.waitNs) / 1e6);
      if (!s.ok) ++failed;
    }
  }
  void sort() { std::sort(ms.begin(), ms.end()); }
  double worst() const { return ms.empty() ? 0 : ms.back(); }
  double p99() const { return ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]; }
  bool met() const { return failed == 0 && worst() <= 500 && p99() <= 100; }
};

// Every row of a list as its grid reads it, every column touched.
int64_t ReadRows(db::Connection& conn, const ui::RowSource& src) {
  std::string sql = src.select.toStdString();
  if (sql.empty()) {
    sql = "SELECT * FROM " + src.table.toStdString();
    if (!src.where.isEmpty()) sql += " WHERE " + src.where.toStdString();
    if (!src.orderBy.isEmpty()) sql += " ORDER BY " + src.orderBy.toStdString();
  }
  auto st = conn.prepare(sql);
  for (size_t i = 0; i < src.params.size(); ++i) st.bind(static_cast<int>(i) + 1, src.params[i]);
  int64_t rows = 0;
  const int n = st.columnCount();
  while (st.step()) {
    ++rows;
    for (int c = 0; c < n; ++c) benchmark_sink += static_cast<int64_t>(st.kind(c));
  }
  return rows;
}

struct LongRead {
  const char* name;
  std::function<void(db::Connection&)> run;
};

std::vector<LongRead> LongReads(const bench::FiveYearShop& s) {
  namespace an = bo::analysis;
  namespace st = bo::stats;
  const QDate from = s.firstDay, to = s.lastDay;
  const QString all = QString::fromUtf8(st::kAllSellers);
  const QString card = QString::fromStdString(s.busyCard);
  const QString folder = QString::fromStdString(s.folder);
  return {
      {"goods totals, five years",
       [=](db::Connection& c) { benchmark_sink += an::GoodsTotals(c, from, to, false).size(); }},
      {"turnover by month, five years",
       [=](db::Connection& c) { benchmark_sink += an::TurnoverBy(c, an::Grouping::Month, from, to).size(); }},
      {"month report, five years",
       [=](db::Connection& c) { benchmark_sink += st::MonthReportData(c, from, to, all).orders.size(); }},
      {"top sellers, five years",
       [=](db::Connection& c) { benchmark_sink += st::TopSellers(c, from, to).rows.size(); }},
      {"busy card's history",
       [=](db::Connection& c) { benchmark_sink += ReadRows(c, bo::MemberHistory(card)); }},
      {"payment records (WeChat)",
       [](db::Connection& c) {
         benchmark_sink += ReadRows(c, bo::PayRecordsQuery(bo::PayMode::WeChat));
         benchmark_sink += bo::PayRecordTotals(c, bo::PayMode::WeChat).paid.units();
       }},
      {"health check", [=](db::Connection& c) { benchmark_sink += an::CheckShop(c, folder, to).goods; }},
      {"whole members list",
       [](db::Connection& c) {
         const bo::MemberFilter f = bo::TabFilter(bo::MemberTab::Ordinary);
         benchmark_sink += ReadRows(c, ui::RowSource::Table(QStringLiteral("member"), f.where, f.params));
       }},
  };
}

int64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

int RunReaders(int orders) {
  const double perRead = Seconds("SHOP_READERS_BENCH_SECONDS", 15);
  const double aloneSeconds = Seconds("SHOP_READERS_BENCH_ALONE_SECONDS", 5);
  const bench::FiveYearShop shop = bench::OpenFiveYearShop(orders);
  void* mem = mmap(nullptr, sizeof(SaveLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) std::abort();
  SaveLog* log = new (mem) SaveLog();
  const pid_t tillPid = fork();
  if (tillPid == 0) {
    RunPacedTill(shop.dbPath, log);
    _exit(0);
  }
  auto office = db::OpenShopDatabase(shop.dbPath);
  bo::UseBackOfficePageCache(*office);
  usleep(1000000);  // the till's first saves (its key derivation) are left out
  std::printf(
      "the till beside the back office's long reads on a five-year shop in %s: %d orders, %.0f MB; the till "
      "saves every 50-100 ms; before each read it saves alone for %.0f s, then the read runs again and "
      "again for %.0f s\n",
      shop.folder.c_str(), orders, static_cast<double>(FileSize(shop.dbPath)) / (1 << 20), aloneSeconds,
      perRead);
  std::printf("%-32s %-8s %5s %9s  %6s %6s %8s %8s   %-19s %s\n", "read", "till", "runs", "read ms", "saves",
              "failed", "p99 ms", "worst ms", "alone: p99 / worst", "folds done / held off");
  Waits together[2], alone[2];
  int64_t largestLog[2] = {0, 0};
  for (const LongRead& r : LongReads(shop)) {
    for (const bool folding : {false, true}) {
      log->fold = folding ? 1 : 0;
      // The till alone just before: what the machine gives it just now.
      Waits before;
      const int64_t aloneFrom = MonotonicNs();
      usleep(static_cast<useconds_t>(aloneSeconds * 1e6));
      before.add(*log, aloneFrom, MonotonicNs(), folding);
      alone[folding].add(*log, aloneFrom, MonotonicNs(), folding);
      before.sort();
      Waits during;
      std::vector<double> took;
      const int folded0 = log->folded.load(), pinned0 = log->pinned.load();
      const int64_t until = MonotonicNs() + static_cast<int64_t>(perRead * 1e9);
      do {
        const int64_t t0 = MonotonicNs();
        r.run(*office);
        const int64_t t1 = MonotonicNs();
        took.push_back(static_cast<double>(t1 - t0) / 1e6);
        during.add(*log, t0, t1, folding);
        together[folding].add(*log, t0, t1, folding);
        largestLog[folding] = std::max(largestLog[folding], FileSize(db::LogPathFor(shop.dbPath)));
      } while (MonotonicNs() < until);
      during.sort();
      std::sort(took.begin(), took.end());
      char folds[48] = "";
      if (folding)
        std::snprintf(folds, sizeof folds, "%d / %d", log->folded.load() - folded0,
                      log->pinned.load() - pinned0);
      std::printf("%-32s %-8s %5zu %9.0f  %6zu %6d %8.1f %8.1f   %7.1f / %7.1f    %-4s %s\n",
                  folding ? "" : r.name, folding ? "+ fold" : "saves", took.size(), took[took.size() / 2],
                  during.ms.size(), during.failed, during.p99(), during.worst(), before.p99(), before.worst(),
                  during.met() ? "met" : "MISSED", folds);
      std::fflush(stdout);
    }
  }
  log->stop = 1;
  waitpid(tillPid, nullptr, 0);
  office.reset();
  bool met = true;
  for (const bool folding : {false, true}) {
    Waits& t = together[folding];
    Waits& a = alone[folding];
    t.sort();
    a.sort();
    std::printf(
        "till save beside the reads%s: %zu saves, failed %d, p99 %.1f ms, worst %.1f ms; alone: %zu saves, "
        "failed %d, p99 %.1f ms, worst %.1f ms (targets: p99 100 ms, worst 500 ms, none failed): %s\n",
        folding ? ", folding after each save" : "", t.ms.size(), t.failed, t.p99(), t.worst(), a.ms.size(),
        a.failed, a.p99(), a.worst(), t.met() ? "met" : "MISSED");
    std::printf(
        "the log beside the file%s: at most %.1f MB seen after a read (cut back to %lld MB once emptied)\n",
        folding ? ", folding" : "", static_cast<double>(largestLog[folding]) / (1 << 20),
        static_cast<long long>(db::kLogSizeLimit >> 20));
    met = met && t.met() && a.failed == 0;
  }
  std::printf("folds after the saves: %d done, %d held off by a read, %d failed\n", log->folded.load(),
              log->pinned.load(), log->foldFailed.load());
  return met && log->foldFailed.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool writers = false, readers = false;
  int orders = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--writers") == 0)
      writers = true;
    else if (std::strcmp(argv[i], "--readers") == 0)
      readers = true;
    else if (std::strncmp(argv[i], "--orders=", 9) == 0)
      orders = std::max(1000, std::atoi(argv[i] + 9));
  }
  if (!writers && !readers) writers = readers = true;
  int rc = 0;
  if (writers) rc |= RunTwoWriters();
  if (readers) rc |= RunReaders(orders);
  return rc;
}
