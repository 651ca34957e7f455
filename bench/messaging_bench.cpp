// The message and payment windows and the long lists over a large shop, each
// figure the median of three beside its floor in the same run (figure.h):
//   - 100,000 members: the SMS windows' member list filled and "全选", beside
//     the raw SELECT of the same rows (target 2x);
//   - 1,000,000 orders, every one paid in part by Alipay and 100,000 by
//     WeChat: the payment window's first screen of rows and its footers
//     (WeChat: 100,000 rows; Alipay: 1,000,000 rows, first screen within
//     300 ms), beside the raw read of the first screen's rows;
//   - a busy card with 400,000 of those orders and 1,000,000 lines: its
//     consumption history's first screen (within 300 ms), and the whole list
//     read on the pool; its statement read raw, and the whole list as the
//     window gets it, each beside the direct join of the card's orders to
//     their lines (target 1.5x).
// The file is made once and kept in the build folder (--members=N, --orders=N).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/members/member_history_dialog.h"
#include "backoffice/messaging/sms_member_list.h"
#include "backoffice/online/payment_records_dialog.h"
#include "backoffice/shared/tdm.h"
#include "bench/figure.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/schema.h"
#include "common/services/members/members.h"
#include "common/services/messaging/sms_messaging.h"
#include "common/services/online/payment_records.h"
#include "common/ui/datagrid.h"
#include "common/ui/page_model.h"

namespace {

using namespace shop;

int g_members = 100000;
int g_orders = 1000000;
constexpr const char* kBusyCard = "VIP0000001";

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toStdString();
}

void Fill(db::Connection& conn) {
  db::Transaction t(conn);
  auto member = conn.prepare(
      "INSERT INTO member (card_id, name, tel, status, addup, exchange, balance, mtype, discount, buy_times, "
      "remark) VALUES (?, ?, ?, -1, ?, 0, ?, '金卡', 95, 3, '')");
  for (int i = 0; i < g_members; ++i) {
    char card[32], tel[32];
    std::snprintf(card, sizeof card, "VIP%07d", i + 1);
    std::snprintf(tel, sizeof tel, "138%08d", i);
    member.bindAll(std::string(card), "会员" + std::to_string(i + 1), std::string(tel), double(i % 500),
                   double(i % 1000));
    member.exec();
    member.reset();
  }
  auto head = conn.prepare(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, "
      "weixin, zhifb, cash, send) VALUES (?, ?, 3, 12, '收银员', 1, ?, 0, ?, 1, ?, -1)");
  auto line = conn.prepare(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES (?, '6900001', 1, 4, "
      "-2)");
  const QDateTime start(QDate(2024, 1, 1), QTime(0, 0, 0));
  for (int i = 0; i < g_orders; ++i) {
    const QDateTime when = start.addSecs(static_cast<qint64>(i) * 90);
    const bool wx = i % 10 == 0;
    // Two orders in five are the busy card's, each with two or three lines.
    const bool busy = i % 5 < 2;
    const std::string no = db::OrderNo(when);
    head.bindAll(no, busy ? std::string(kBusyCard) : std::string(),
                 when.toString("yyyy-MM-dd hh:mm:ss").toStdString(), wx ? 11.0 : 0.0, wx ? 0.0 : 11.0);
    head.exec();
    head.reset();
    for (int l = 0; busy && l < 2 + (i / 5) % 2; ++l) {
      line.bindAll(no);
      line.exec();
      line.reset();
    }
  }
  t.commit();
}

std::string ShopPath() {
  const std::string folder =
      ExeFolder() + "/messaging-bench-v2-" + std::to_string(g_members) + "-" + std::to_string(g_orders);
  const std::string path = folder + "/dat.db";
  if (QFileInfo::exists(QString::fromStdString(path + ".done"))) return path;
  QDir().mkpath(QString::fromStdString(folder));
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
  return path;
}

db::Connection& Conn() {
  static std::unique_ptr<db::Connection> conn;
  if (!conn) conn = std::make_unique<db::Connection>(ShopPath(), db::DatabaseKey());
  return *conn;
}

std::unique_ptr<bo::TDM>& Dm() {
  static std::unique_ptr<bo::TDM> dm;
  return dm;
}

bo::TDM& TheDm() {
  if (!Dm()) Dm() = bo::TDM::Create(QFileInfo(QString::fromStdString(ShopPath())).absolutePath());
  return *Dm();
}

void ReadRaw(const std::string& sql, const std::vector<db::Value>& params = {}, int limit = 0) {
  auto st = Conn().prepare(sql);
  for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i) + 1, params[i]);
  int64_t rows = 0;
  while (st.step()) {
    for (int c = 0; c < st.columnCount(); ++c) benchmark::DoNotOptimize(st.bytes(c));
    if (++rows == limit) break;
  }
  benchmark::DoNotOptimize(rows);
}

void BM_MemberListFillAndSelectAll(benchmark::State& state) {
  shop::bench::FigureBesideFloor(
      state, "SMS member list filled and ticked",
      [] {
        ReadRaw(
            "SELECT card_id, name, tel, addup, exchange, balance, birthday, mtype, discount, buy_times, "
            "remark, '' "
            "FROM member WHERE length(tel) = 11 AND substr(tel, 1, 1) = '1' AND status = -1 ORDER BY rowid");
      },
      [] {
        bo::MemberPickList list(bo::MemberPickList::Last::Remark);
        list.setMembers(bo::sms::SmsMembers(Conn()));
        list.setAllChecked(true);
        // The first screen of cells is drawn.
        for (int r = 0; r < std::min(40, list.rowCount()); ++r)
          for (int c = 0; c < list.columnCount(); ++c) benchmark::DoNotOptimize(list.index(r, c).data());
        benchmark::DoNotOptimize(list.checkedCount());
      },
      2.0);
}
BENCHMARK(BM_MemberListFillAndSelectAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void DrainTasks() {
  WaitForTasks(60000);
  QCoreApplication::processEvents();
}

// The window as a user opens it: rows, footers and the first screen of cells
// drawn; the rest of a long list goes on on the pool (waited for outside the
// figure).
void OpenPayWindow(bo::PayMode mode) {
  bo::TFrmPayRecords form(TheDm(), mode, [](const QString&) {});
  auto* grid = form.findChild<ui::DataGrid*>(QString::fromLatin1(bo::ModeInfo(mode).grid));
  for (int r = 0; r < std::min(40, grid->model()->rowCount()); ++r)
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      benchmark::DoNotOptimize(grid->model()->index(r, c).data());
  benchmark::DoNotOptimize(grid->footerText(3));
}

// A window's first screen against a bound: the median of three openings,
// each timed until its first rows are drawn; the rest of a long list, read on
// the pool, is waited for outside the figure.
void FirstScreen(benchmark::State& state, const char* what, const std::function<void()>& floor,
                 const std::function<void()>& open) {
  double f = 0;
  std::vector<double> runs;
  for (auto _ : state) {
    f = shop::bench::MedianSeconds(floor, 3);
    for (int i = 0; i < 3; ++i) {
      const auto a = std::chrono::steady_clock::now();
      open();
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
      DrainTasks();
    }
  }
  std::sort(runs.begin(), runs.end());
  const double ms = runs[runs.size() / 2] * 1000;
  state.counters["ms"] = ms;
  state.counters["floor_ms"] = f * 1000;
  state.counters["bound_ms"] = 300;
  state.counters["met"] = ms <= 300 ? 1 : 0;
  std::printf("FIGURE %-44s %10.3f ms  floor %10.3f ms  bound 300 ms  %s\n", what, ms, f * 1000,
              ms <= 300 ? "met" : "MISSED");
}

void PayWindow(benchmark::State& state, bo::PayMode mode, const char* what) {
  TheDm();
  const std::string column = bo::ModeInfo(mode).column;
  FirstScreen(
      state, what,
      [&] {
        ReadRaw("SELECT o.order_id, o.card_id, o.order_date, o.total_money, o." + column +
                    ", o.seller, s.sales_No FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id "
                    "WHERE o." +
                    column + " > 0 ORDER BY o.order_date DESC",
                {}, 40);
      },
      [&] { OpenPayWindow(mode); });
}
void BM_WeChatPayWindowFirstScreen(benchmark::State& state) {
  PayWindow(state, bo::PayMode::WeChat, "WeChat payments first screen (100,000 rows)");
}
BENCHMARK(BM_WeChatPayWindowFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_AlipayPayWindowFirstScreen(benchmark::State& state) {
  PayWindow(state, bo::PayMode::Alipay, "Alipay payments first screen (1,000,000 rows)");
}
BENCHMARK(BM_AlipayPayWindowFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first screen alone: the timer stops when the first rows show, before
// the pool's read of the rest is waited for.
void HistoryFirstScreen(benchmark::State& state) {
  bo::TDM& dm = TheDm();
  const int64_t rowid =
      std::get<int64_t>(*Conn().scalar("SELECT rowid FROM member WHERE card_id = ?", kBusyCard));
  std::vector<double> firstScreen, whole;
  double floor = 0;
  for (auto _ : state) {
    floor = shop::bench::MedianSeconds(
        [] {
          ReadRaw(bo::MemberHistory(QString::fromLatin1(kBusyCard)).select.toStdString(),
                  {std::string(kBusyCard)}, 40);
        },
        3);
    for (int i = 0; i < 3; ++i) {
      const auto a = std::chrono::steady_clock::now();
      auto form = std::make_unique<bo::TmemviewForm>(dm.conn(), rowid, QString::fromLatin1(kBusyCard));
      auto* grid = form->findChild<ui::DataGrid*>(QStringLiteral("memviewGrid"));
      for (int r = 0; r < std::min(40, grid->model()->rowCount()); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
          benchmark::DoNotOptimize(grid->model()->index(r, c).data());
      const auto b = std::chrono::steady_clock::now();
      auto* model = qobject_cast<ui::SqlRowModel*>(grid->model());
      if (!QTest::qWaitFor([model] { return !model->isReading(); }, 60000))
        state.SkipWithError("the history's rows did not all arrive within a minute");
      const auto c = std::chrono::steady_clock::now();
      state.counters["rows"] = model->rowCount();
      benchmark::DoNotOptimize(grid->footerText(4));
      firstScreen.push_back(std::chrono::duration<double>(b - a).count());
      whole.push_back(std::chrono::duration<double>(c - a).count());
    }
  }
  std::sort(firstScreen.begin(), firstScreen.end());
  std::sort(whole.begin(), whole.end());
  const double ms = firstScreen[firstScreen.size() / 2] * 1000;
  state.counters["ms"] = ms;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["bound_ms"] = 300;
  state.counters["whole_ms"] = whole[whole.size() / 2] * 1000;
  state.counters["met"] = ms <= 300 ? 1 : 0;
  std::printf("FIGURE %-44s %10.3f ms  floor %10.3f ms  bound 300 ms  %s (whole list %.0f ms on the pool)\n",
              "busy card history first screen (1,000,000)", ms, floor * 1000, ms <= 300 ? "met" : "MISSED",
              whole[whole.size() / 2] * 1000);
}
void BM_BusyCardHistoryFirstScreen(benchmark::State& state) { HistoryFirstScreen(state); }
BENCHMARK(BM_BusyCardHistoryFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor of the history: the card's orders joined to their lines (and
// the goods row for its two columns), read raw, in no order.
const std::string kDirectJoin =
    "SELECT d.order_id, g.goods_no, g.name, d.amount, d.subtotal, o.order_date FROM orderlist o "
    "JOIN order_detail d ON d.order_id = o.order_id LEFT JOIN goods g ON g.goods_id = d.goods_id WHERE "
    "o.card_id = ?";

void BM_BusyCardHistoryStatementBesideTheJoin(benchmark::State& state) {
  TheDm();
  shop::bench::FigureBesideFloor(
      state, "busy card history statement (raw)", [] { ReadRaw(kDirectJoin, {std::string(kBusyCard)}); },
      [] {
        ReadRaw(bo::MemberHistory(QString::fromLatin1(kBusyCard)).select.toStdString(),
                {std::string(kBusyCard)});
      },
      1.5);
}
BENCHMARK(BM_BusyCardHistoryStatementBesideTheJoin)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole list as the window gets it: the first rows on the window's
// connection, the rest on a connection of the pool, until the last row is in.
void BM_BusyCardHistoryWholeListBesideTheJoin(benchmark::State& state) {
  bo::TDM& dm = TheDm();
  const int64_t rowid =
      std::get<int64_t>(*Conn().scalar("SELECT rowid FROM member WHERE card_id = ?", kBusyCard));
  int rows = 0;
  shop::bench::FigureBesideFloor(
      state, "busy card history whole list", [] { ReadRaw(kDirectJoin, {std::string(kBusyCard)}); },
      [&] {
        auto form = std::make_unique<bo::TmemviewForm>(dm.conn(), rowid, QString::fromLatin1(kBusyCard));
        auto* model = qobject_cast<ui::SqlRowModel*>(
            form->findChild<ui::DataGrid*>(QStringLiteral("memviewGrid"))->model());
        if (!QTest::qWaitFor([model] { return !model->isReading(); }, 120000))
          state.SkipWithError("the history's rows did not all arrive within two minutes");
        rows = model->rowCount();
      },
      1.5);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_BusyCardHistoryWholeListBesideTheJoin)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--members=", 10) == 0)
      g_members = std::max(100, std::atoi(argv[i] + 10));
    else if (std::strncmp(argv[i], "--orders=", 9) == 0)
      g_orders = std::max(1000, std::atoi(argv[i] + 9));
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Dm().reset();
  return 0;
}
