// The message and payment windows over a large shop, each figure beside its
// floor in the same run (the counter "ratio" is the figure's time over the
// floor's):
//   - 100,000 members: the SMS windows' member list filled and "全选", beside
//     the raw SELECT of the same rows;
//   - 1,000,000 orders of which 100,000 paid by WeChat: the payment window's
//     first screen of rows and both footers, beside the raw aggregate over the
//     paid orders.
// The file is made once and kept in the build folder (--members=N, --orders=N).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/dialogs/sms_member_list.h"
#include "common/backoffice/payment_records.h"
#include "common/backoffice/sms_messaging.h"
#include "common/db/connection.h"
#include "common/db/conventions.h"
#include "common/db/schema.h"
#include "common/ui/page_model.h"

namespace {

using namespace shop;

int g_members = 100000;
int g_orders = 1000000;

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
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian, "
      "weixin, zhifb, cash, send) VALUES (?, '', 3, 12, '收银员', 1, ?, 0, ?, 0, ?, -1)");
  const QDateTime start(QDate(2024, 1, 1), QTime(0, 0, 0));
  for (int i = 0; i < g_orders; ++i) {
    const QDateTime when = start.addSecs(static_cast<qint64>(i) * 90);
    const bool wx = i % 10 == 0;
    head.bindAll(db::OrderNo(when), when.toString("yyyy-MM-dd hh:mm:ss").toStdString(), wx ? 12.0 : 0.0,
                 wx ? 0.0 : 12.0);
    head.exec();
    head.reset();
  }
  t.commit();
}

std::string ShopPath() {
  const std::string folder =
      ExeFolder() + "/messaging-bench-" + std::to_string(g_members) + "-" + std::to_string(g_orders);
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

double Median(const std::function<void()>& f, int times) {
  std::vector<double> runs;
  for (int i = 0; i < times; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void Measure(benchmark::State& state, const std::function<void()>& floorQuery, const std::function<void()>& figure) {
  Conn();
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    figure();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    ++n;
  }
  // After the loop the timer has stopped: the floor is measured outside it.
  const double floor = Median(floorQuery, 5);
  const double mean = n ? total / static_cast<double>(n) : 0;
  state.counters["ms"] = mean * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["ratio"] = floor > 0 ? mean / floor : 0;
}

void BM_MemberListFillAndSelectAll(benchmark::State& state) {
  Measure(
      state,
      [] {
        auto st = Conn().prepare(
            "SELECT card_id, name, tel, addup, exchange, balance, birthday, mtype, discount, buy_times, remark "
            "FROM member WHERE length(tel) = 11 AND substr(tel, 1, 1) = '1' AND status = -1 ORDER BY rowid");
        int64_t rows = 0;
        while (st.step()) ++rows;
        benchmark::DoNotOptimize(rows);
      },
      [] {
        bo::MemberPickList list(bo::MemberPickList::Last::Remark);
        list.setMembers(bo::sms::SmsMembers(Conn()));
        list.setAllChecked(true);
        benchmark::DoNotOptimize(list.checkedCount());
      });
}
BENCHMARK(BM_MemberListFillAndSelectAll)->Unit(benchmark::kMillisecond);

void BM_PaymentWindowFirstScreen(benchmark::State& state) {
  Measure(
      state,
      [] {
        auto st = Conn().prepare("SELECT total(total_money), total(weixin), count(*) FROM orderlist WHERE weixin > 0");
        if (st.step()) benchmark::DoNotOptimize(st.getDouble(0));
      },
      [] {
        ui::PageModel<bo::PayRecordCol> model(bo::PayRecordColumns(bo::PayMode::WeChat));
        model.setConnection(&Conn());
        model.setSource(bo::PayRecordsQuery(bo::PayMode::WeChat));
        model.refresh();
        // The first screen of rows is drawn from what the model holds.
        for (int r = 0; r < std::min(40, model.rowCount()); ++r)
          benchmark::DoNotOptimize(model.text(r, bo::PayRecordCol::TotalMoney));
        benchmark::DoNotOptimize(bo::PayRecordTotals(Conn(), bo::PayMode::WeChat).paid);
      });
}
BENCHMARK(BM_PaymentWindowFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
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
  return 0;
}
