// Two programs writing one shop file: the till saves a sale paid from a
// member's stored value every 200 ms while the back office books recharges on
// the same card and edits it without pause, each in its own process, for 60 s
// (SHOP_WRITERS_BENCH_SECONDS). Printed for each writer: its saves, the
// failures, the 99th-percentile and the worst wait, beside the floor of the
// same writes with no other writer; and whether the card's balance adds up.
// Target: no failure and a worst wait under 1 s.
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cashier/settle/order_save.h"
#include "common/services/members/member_edit.h"
#include "common/services/members/recharge.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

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
    if (r.ok) ++s->rechargesBooked;
    else std::fprintf(stderr, "office recharge: %s\n", r.message.toUtf8().constData());
    bo::MemberEditValues after = before;
    after.remark = QStringLiteral("第%1次").arg(i);
    t0 = MonotonicNs();
    const bo::MemberEditResult e = bo::SaveMemberEdit(*conn, rowid, before, after);
    log->add(MonotonicNs() - t0, e.ok);
    if (e.ok) before = after;
    else std::fprintf(stderr, "office edit: %s\n", e.message.toUtf8().constData());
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
  std::printf("%-12s writes %6d (floor %6d)  failed %3d  p99 %8.2f ms (floor %6.2f)  worst %8.2f ms (floor %6.2f)  %s\n",
              who, got.writes, floor.writes, got.failed, got.p99Ms, floor.p99Ms, got.worstMs, floor.worstMs,
              got.failed == 0 && got.worstMs < 1000 ? "target met" : "TARGET MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = Seconds("SHOP_WRITERS_BENCH_SECONDS", 60);
  const double floorSeconds = std::min(seconds, 5.0);
  test::TempShop shop({.sample = true});
  const std::string db = shop.dbPath();
  shop.conn().exec("UPDATE member SET balance = 1000000 WHERE card_id = '8001'");
  const int64_t rowid = std::get<int64_t>(*shop.conn().scalar("SELECT rowid FROM member WHERE card_id = '8001'"));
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
  std::printf("two writers on one shop file for %.0f s (floors: each alone for %.0f s)\n", seconds, floorSeconds);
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
