// The till's start on a five-year shop (at least 600 MB: about 1,000,000
// orders, 2,500,000 lines, 100,000 members and 100,000 goods) with the backup
// folder present and no copy of today yet. Printed in one run, each figure
// beside its floor:
//   - password accepted to till window shown, copy due, beside the same start
//     with the copy switched off (target: within 1.5x);
//   - password accepted to copy finished, beside a plain file copy of the same
//     file (target: within 3x), and beside a plain copy made durable (fsync);
//   - the worst commit wait of SaveOrder in another program while the copy
//     runs (target: under 200 ms), beside SaveOrder with no copy running and
//     while a plain copy is made durable (the disk's own share);
//   - the longest the copy held its read lock.
// The shop is built once and kept beside the program (or in
// SHOP_TILL_BENCH_DIR); SHOP_TILL_BENCH_RUNS sets the number of starts (3).
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cashier/settle/order_save.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "common/core/clock.h"
#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/file_sync.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;

constexpr int64_t kMinBytes = int64_t{600} << 20;
constexpr int kOrders = 1000000;
constexpr int kLines = 2500000;
constexpr int kMembers = 100000;
constexpr int kGoods = 100000;
// Bump when the shop's make-up changes: a kept shop of another make is built anew.
constexpr const char* kShopVersion = "till-start-1";

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}
double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// ---- the other program: SaveOrder in a process of its own ----

struct Commit {
  int64_t startNs;
  int64_t waitNs;
  int ok;
};
constexpr int kMaxCommits = 200000;
struct WriterShared {
  std::atomic<int> go;    // 1: write now
  std::atomic<int> quit;  // 1: end the process
  std::atomic<int> ready;
  std::atomic<int> count;
  char dbPath[4096];
  Commit commits[kMaxCommits];
};

till::BuiltOrder CashSale(const QDateTime& at) {
  std::vector<till::SaleLine> lines;
  for (int i = 0; i < 3; ++i) {
    till::SaleLine l;
    l.barcode = "69" + std::to_string(10000000000LL + i);
    l.quantity = 1;
    l.subtotal = Money::FromYuan(4);
    l.costTotal = Money::FromYuan(1);
    l.goods_id = 1 + i;
    lines.push_back(l);
  }
  till::OrderInput in;
  in.lines = lines;
  in.due = Money::FromYuan(12);
  in.user = "收银员";
  in.time = at;
  return till::BuildOrder(in);
}

[[noreturn]] void RunWriter(WriterShared* s) {
  while (!s->quit.load() && !s->ready.load()) usleep(10000);
  std::unique_ptr<db::Connection> conn;
  // Sales of a day to come, so that their numbers are free.
  QDateTime at(QDate(2031, 1, 1), QTime(8, 0, 0));
  while (!s->quit.load()) {
    if (!s->go.load()) {
      usleep(2000);
      continue;
    }
    try {
      if (!conn) conn = std::make_unique<db::Connection>(s->dbPath, db::DatabaseKey());
      at = at.addSecs(2);
      const till::BuiltOrder order = CashSale(at);
      const int64_t t0 = NowNs();
      int ok = 1;
      try {
        (void)till::SaveOrder(*conn, order, at);
      } catch (const std::exception&) {
        ok = 0;  // busy past the time-out: the copy kept the file too long
      }
      const int n = s->count.load();
      if (n < kMaxCommits) {
        s->commits[n] = {t0, NowNs() - t0, ok};
        s->count.store(n + 1);
      }
    } catch (const std::exception&) {
      usleep(10000);
    }
    // A till rings a sale now and then, not back to back.
    usleep(20000);
  }
  _exit(0);
}

struct Waits {
  std::vector<double> ms;
  int failed = 0;
  double worst() const { return ms.empty() ? 0 : ms.back(); }
  double p99() const { return ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]; }
};

Waits WaitsBetween(const WriterShared* s, int64_t from, int64_t to) {
  Waits w;
  const int n = s->count.load();
  for (int i = 0; i < n; ++i) {
    const Commit& c = s->commits[i];
    if (c.startNs + c.waitNs < from || c.startNs > to) continue;
    w.ms.push_back(Ms(c.waitNs));
    if (!c.ok) ++w.failed;
  }
  std::sort(w.ms.begin(), w.ms.end());
  return w;
}

// ---- the shop ----

void Batch(db::Connection& c, const char* sql, int64_t from, int64_t to) {
  db::Transaction t(c);
  c.exec(sql, from, to);
  t.commit();
}

void BuildShop(const std::string& path) {
  std::printf("building the shop file (once): %s\n", path.c_str());
  std::fflush(stdout);
  const int64_t t0 = NowNs();
  fs::remove(path);
  db::InstallOptions io;
  io.overwrite = true;
  db::CreateInstalledDatabase(path, io);
  db::Connection c(path, db::DatabaseKey());
  c.execScript("PRAGMA synchronous=OFF");
  constexpr int64_t kStep = 50000;
  for (int64_t i = 1; i <= kGoods; i += kStep) {
    Batch(
        c,
        "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
        "INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, "
        "amount, sold, "
        "in_date, hide, g_type) SELECT printf('69%011d', i), printf('G%06d', i), '商品' || i, '500ml', '瓶', "
        "'饮料', 1.5 + i % 7, 3 + i % 11, 2.5 + i % 11, 100 - i % 50, i % 300, '2021-01-01 08:00:00', 0, 1 "
        "FROM n",
        i, std::min<int64_t>(i + kStep - 1, kGoods));
  }
  for (int64_t i = 1; i <= kMembers; i += kStep) {
    Batch(
        c,
        "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?) "
        "INSERT INTO member (card_id, name, tel, addr, birthday, mtype, discount, buy_times, addup, balance, "
        "fromdate, enddate, remark, status) SELECT printf('8%07d', i), '会员' || i, printf('139%08d', i), "
        "'幸福路' || (i % 500) || '号', printf('19%02d-%02d-%02d', 60 + i % 40, 1 + i % 12, 1 + i % 28), "
        "'金卡', "
        "95, i % 80, i % 5000, i % 300, '2021-01-01', '2031-01-01', '', -1 FROM n",
        i, std::min<int64_t>(i + kStep - 1, kMembers));
  }
  // Five years of orders, one every 150 seconds; every third with a card.
  const char* orders =
      "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i+1 FROM n WHERE i < ?), "
      "d(i, at) AS (SELECT i, datetime('2021-01-01 08:00:00', '+' || (i * 150) || ' seconds') FROM n) "
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, cash, "
      "send, weixin, zhifb, ticheng, wxtransfer, alitransfer) "
      "SELECT substr(strftime('%Y%m%d%H%M%S', at), 4), CASE WHEN i % 3 = 0 THEN printf('8%07d', 1 + i % "
      "100000) "
      "ELSE '' END, 3.75, 10 + i % 90, '收银员', -1, at, 0, 10 + i % 90, -1, 0, 0, 0, 0, 0 FROM d";
  int64_t orderCount = 0;
  for (; orderCount < kOrders; orderCount += kStep) Batch(c, orders, orderCount, orderCount + kStep - 1);
  // Two or three lines an order: line j belongs to order j * 2 / 5.
  const char* lines =
      "WITH RECURSIVE n(j) AS (SELECT ? UNION ALL SELECT j+1 FROM n WHERE j < ?) "
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) "
      "SELECT substr(strftime('%Y%m%d%H%M%S', datetime('2021-01-01 08:00:00', '+' || ((j * 2 / 5) * 150) || "
      "' seconds')), 4), printf('69%011d', 1 + j % 100000), 1 + j % 3, 4.5 + j % 20, 1 + j % 100000, 0 FROM "
      "n";
  int64_t lineCount = 0;
  for (; lineCount < kLines; lineCount += kStep) Batch(c, lines, lineCount, lineCount + kStep - 1);
  // More of the same until the file has the size of a five-year shop.
  auto bytes = [&] {
    return std::get<int64_t>(*c.scalar("PRAGMA page_count")) *
           std::get<int64_t>(*c.scalar("PRAGMA page_size"));
  };
  while (bytes() < kMinBytes) {
    Batch(c, orders, orderCount, orderCount + kStep - 1);
    Batch(c, lines, lineCount, lineCount + kStep * 5 / 2 - 1);
    orderCount += kStep;
    lineCount += kStep * 5 / 2;
  }
  c.exec("UPDATE setting SET backup_every = 0");
  std::printf("  built in %.0f s: %.0f MB\n", Ms(NowNs() - t0) / 1000,
              static_cast<double>(bytes()) / (1 << 20));
}

std::string Stamp() {
  return std::string(kShopVersion) + " " +
         QCryptographicHash::hash(QByteArray::fromStdString(db::DatabaseKey()), QCryptographicHash::Sha1)
             .toHex()
             .left(8)
             .toStdString();
}

// ---- the starts ----

struct Start {
  double shownMs = 0;
  double copiedMs = 0;  // 0: no copy
  db::CopyReport report;
  std::string copyResult;
};

Start StartTill(till::TDM& dm, bool copyDue, const QString& todayCopy) {
  dm.conn().exec("UPDATE setting SET backup_every = ?", copyDue ? 0 : 9);
  QFile::remove(todayCopy);
  Start s;
  auto report = std::make_shared<db::CopyReport>();
  auto result = std::make_shared<std::string>();
  till::TillWindowOptions o;
  o.desktopIntegration = false;          // no tray or desktop key offscreen
  o.onlineCheck = [] { return false; };  // no network in the bench
  o.shopCopy = [report, result](const std::string& dbPath, const std::string& target, const std::string& key,
                                const db::ShopCopyOptions& opts) {
    *result = db::CopyShopFile(dbPath, target, key, opts, report.get());
    return *result;
  };
  // The password has just been accepted.
  const int64_t t0 = NowNs();
  auto w = std::make_unique<till::TmainForm>(dm, std::move(o));
  w->createTopForm();
  w->show();
  if (!QTest::qWaitForWindowExposed(w.get(), 30000)) std::printf("  the window was not shown\n");
  s.shownMs = Ms(NowNs() - t0);
  if (copyDue) {
    while (w->shopCopyRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    s.copiedMs = Ms(NowNs() - t0);
    s.report = *report;
    s.copyResult = *result;
  }
  w.reset();
  QCoreApplication::processEvents();
  return s;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double PlainCopy(const std::string& from, const std::string& to, bool durable) {
  fs::remove(to);
  const int64_t t0 = NowNs();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  if (durable && !(SyncFile(to) && SyncParentFolder(to))) std::printf("  plain copy: sync failed\n");
  const double ms = Ms(NowNs() - t0);
  fs::remove(to);
  return ms;
}

// verdict: 1 met, 0 missed, -1 a figure shown beside the others, no target.
void Row(const char* what, double value, const char* unit, double floor, const char* floorWhat,
         const char* target, int verdict) {
  std::printf("%-44s %9.1f %-3s  %-28s %9.1f %-3s  %6.2fx  %-10s %s\n", what, value, unit, floorWhat, floor,
              unit, floor > 0 ? value / floor : 0.0, target,
              verdict < 0 ? ""
              : verdict   ? "met"
                          : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  // The writer is forked before any thread or connection exists.
  void* mem = mmap(nullptr, sizeof(WriterShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* shared = new (mem) WriterShared();
  const pid_t writer = fork();
  if (writer == 0) RunWriter(shared);

  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 3;
  if (const char* r = std::getenv("SHOP_TILL_BENCH_RUNS")) runs = std::max(1, std::atoi(r));
  const char* dirEnv = std::getenv("SHOP_TILL_BENCH_DIR");
  const QString base = dirEnv && *dirEnv ? QString::fromLocal8Bit(dirEnv)
                                         : QCoreApplication::applicationDirPath() + "/till_start_bench_shop";
  const QString appPath = base + "/";
  QDir().mkpath(appPath + "数据库备份");
  const std::string dbPath = (appPath + "dat.db").toStdString();
  const std::string stampFile = (appPath + "bench-stamp.txt").toStdString();
  std::string stamp;
  std::getline(std::ifstream(stampFile), stamp);
  if (stamp != Stamp() || !fs::exists(dbPath)) {
    BuildShop(dbPath);
    std::ofstream(stampFile) << Stamp() << "\n";
  }
  // Not a first run: no help window at start.
  std::ofstream((appPath + "output.txt").toStdString()) << "x";

  till::TDM::OpenError err;
  auto dm = till::TDM::Create(appPath, &err);
  if (!dm) {
    std::fprintf(stderr, "cannot open %s\n", dbPath.c_str());
    shared->quit = 1;
    waitpid(writer, nullptr, 0);
    return 1;
  }
  dm->state().CurrentUser = QStringLiteral("收银员");
  dm->state().IsLoggedIn = true;
  const auto count = [&](const char* table) {
    return dm->conn().scalarText(std::string("SELECT max(rowid) FROM ") + table);
  };
  const double mb = static_cast<double>(fs::file_size(dbPath)) / (1 << 20);
  std::printf("shop: %.0f MB, %s orders, %s lines, %s members, %s goods; %d starts each, medians\n", mb,
              count("orderlist").c_str(), count("order_detail").c_str(), count("member").c_str(),
              count("goods").c_str(), runs);

  std::snprintf(shared->dbPath, sizeof shared->dbPath, "%s", dbPath.c_str());
  shared->ready = 1;
  const QString todayCopy =
      appPath + "数据库备份/" + CurrentClock().nowLocal().date().toString("yyyy-MM-dd") + ".nBAK";
  const std::string plainTarget = (appPath + "数据库备份/plain-copy.bin").toStdString();

  // Warm: the file in the page cache, as it is for a till that just ran.
  (void)PlainCopy(dbPath, plainTarget, false);
  (void)StartTill(*dm, false, todayCopy);

  // SaveOrder alone, no copy running: the writer's own floor.
  shared->go = 1;
  usleep(200000);
  const int64_t aloneFrom = NowNs();
  usleep(1500000);
  const Waits alone = WaitsBetween(shared, aloneFrom, NowNs());

  std::vector<double> plain, durable, shownOff, shownOn, copied;
  Waits during, duringPlain;
  int64_t longestHold = 0, logBytes = 0;
  int chunks = 0;
  bool allCopied = true;
  for (int r = 0; r < runs; ++r) {
    plain.push_back(PlainCopy(dbPath, plainTarget, false));
    const int64_t plainFrom = NowNs();
    durable.push_back(PlainCopy(dbPath, plainTarget, true));
    const Waits p = WaitsBetween(shared, plainFrom, NowNs());
    duringPlain.ms.insert(duringPlain.ms.end(), p.ms.begin(), p.ms.end());
    shownOff.push_back(StartTill(*dm, false, todayCopy).shownMs);
    const int64_t from = NowNs();
    const Start on = StartTill(*dm, true, todayCopy);
    const Waits w = WaitsBetween(shared, from, NowNs());
    during.ms.insert(during.ms.end(), w.ms.begin(), w.ms.end());
    during.failed += w.failed;
    shownOn.push_back(on.shownMs);
    copied.push_back(on.copiedMs);
    allCopied = allCopied && on.copyResult.empty() && fs::exists(todayCopy.toStdString());
    longestHold = std::max<int64_t>(longestHold, on.report.writersHeld.count());
    logBytes = std::max<int64_t>(logBytes, on.report.logBytes);
    chunks = std::max(chunks, on.report.chunks);
  }
  std::sort(during.ms.begin(), during.ms.end());
  std::sort(duringPlain.ms.begin(), duringPlain.ms.end());
  shared->go = 0;
  shared->quit = 1;
  waitpid(writer, nullptr, 0);

  std::printf("%-44s %13s  %-28s %13s  %7s  %-10s\n", "figure", "value", "floor", "", "ratio", "target");
  Row("password to window shown, copy due", Median(shownOn), "ms", Median(shownOff), "same start, copy off",
      "<= 1.5x", Median(shownOn) <= 1.5 * Median(shownOff));
  Row("password to copy finished", Median(copied), "ms", Median(plain), "plain file copy", "<= 3x",
      Median(copied) <= 3 * Median(plain));
  Row("password to copy finished", Median(copied), "ms", Median(durable), "plain copy + fsync", "", -1);
  Row("SaveOrder worst wait while the copy runs", during.worst(), "ms", alone.worst(),
      "SaveOrder, no copy (worst)", "< 200 ms", during.worst() < 200);
  Row("SaveOrder worst wait while the copy runs", during.worst(), "ms", duringPlain.worst(),
      "during plain copy + fsync", "", -1);
  Row("SaveOrder p99 wait while the copy runs", during.p99(), "ms", alone.p99(), "SaveOrder, no copy (p99)",
      "", -1);
  Row("SaveOrder p99 wait while the copy runs", during.p99(), "ms", duringPlain.p99(),
      "during plain copy + fsync", "", -1);
  std::printf("worst of %d starts: window %.1f ms (copy off %.1f ms), copy finished %.1f ms\n", runs,
              Worst(shownOn), Worst(shownOff), Worst(copied));
  std::printf(
      "SaveOrder commits while the copies ran: %zu, failed: %d; copy: %d chunks, up to %lld bytes of log, "
      "writers held at most %lld ms; copies %s\n",
      during.ms.size(), during.failed, chunks, static_cast<long long>(logBytes),
      static_cast<long long>(longestHold), allCopied ? "made and checked" : "NOT ALL MADE");
  QFile::remove(todayCopy);
  return allCopied ? 0 : 1;
}
