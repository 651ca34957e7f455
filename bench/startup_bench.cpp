// The back office's start on a five-year shop (1,000,000 orders, 2,500,000
// lines, 100,000 members of whom a tenth have a WeChat head picture, 100,000
// goods) beside the same on the sample shop, each the median of three in the
// same run (figure.h): from the program's start to its login window (the
// data module's open and the login dialog; target 1.5x), and from the login
// to the main window shown (target 1.5x). The splash's network check is left
// out: it costs the same on any shop. Both files are made once and kept in
// the build folder (--orders=N).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/main_window/main_form.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/startup/login_form.h"
#include "bench/figure.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "platform/sms_gateway.h"

namespace {

using namespace shop;

int g_orders = 1000000;

std::string ExeFolder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toStdString();
}

void FillBigShop(db::Connection& c) {
  db::Transaction t(c);
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO goods (barcode, goods_no, name, guige, class_name, costprice, price, price2, amount, "
      "sold, g_type, "
      "hide, in_date, remark) SELECT printf('69%08d', i), 'N' || i, '商品' || i, '500ml', '类' || (i % 50), "
      "1.5, "
      "2 + (i % 100) / 10.0, 1.8, 10 + i % 40, 0, CASE WHEN i % 20 = 0 THEN 2 ELSE 1 END, 0, "
      "'2022-01-05 09:00:00', '' FROM n");
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO member (card_id, name, tel, birthday, mtype, discount, buy_times, addup, exchange, "
      "balance, "
      "fromdate, enddate, remark, status, wxnickname, wxheadpic) "
      "SELECT printf('VIP%07d', i), '会员' || i, printf('13%09d', i), (i % 12 + 1) || '月' || (i % 28 + 1) "
      "|| '日', "
      "'金卡', 90, i % 50, i % 1000, 0, (i * 37 % 10000) / 100.0, '2021-01-05', '2031-12-31', '', -1, "
      "CASE WHEN i % 10 = 3 THEN '微信' || i END, CASE WHEN i % 10 = 3 THEN zeroblob(16384) END FROM n");
  // Orders over five years, two or three lines each.
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, "
      "cash, send) SELECT printf('%011d', i), CASE WHEN i % 3 = 0 THEN printf('VIP%07d', 1 + i % 100000) "
      "ELSE '' END, "
      "6, 12, '收银员', 1, datetime('2021-01-01', '+' || (i * 157 / 1000) || ' seconds'), 0, 12, -1 FROM n",
      static_cast<int64_t>(g_orders));
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) "
      "SELECT printf('%011d', i / 5 * 2 + (i % 5 >= 2)), printf('69%08d', 1 + i * 7 % 100000), 1, 4, "
      "1 + i * 7 % 100000 FROM n",
      static_cast<int64_t>(g_orders) * 5 / 2);
  t.commit();
}

// The shop folder of that kind, made on first use and kept.
QString ShopFolder(bool big) {
  const std::string folder = ExeFolder() + (big ? "/startup-bench-" + std::to_string(g_orders)
                                                : std::string("/startup-bench-sample"));
  const std::string path = folder + "/dat.db";
  if (QFileInfo::exists(QString::fromStdString(path + ".done"))) return QString::fromStdString(folder) + '/';
  QDir().mkpath(QString::fromStdString(folder));
  QFile::remove(QString::fromStdString(path));
  std::fprintf(stderr, "making %s (once) ...\n", path.c_str());
  db::InstallOptions opts;
  opts.overwrite = true;
  opts.sample = !big;
  db::CreateInstalledDatabase(path, opts);
  {
    db::Connection conn(path, db::DatabaseKey());
    if (big) FillBigShop(conn);
    conn.exec("ANALYZE");
  }
  QFile done(QString::fromStdString(path + ".done"));
  if (!done.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot mark %s as made\n", path.c_str());
  return QString::fromStdString(folder) + '/';
}

// From the program's start to its login window.
std::unique_ptr<bo::TDM> ToLoginWindow(const QString& folder) {
  auto dm = bo::TDM::Create(folder);
  bo::TloginForm login(*dm);
  login.show();
  QCoreApplication::processEvents();
  return dm;
}

bo::MainFormOptions QuietMain() {
  bo::MainFormOptions o;
  o.smsGateway = [] { return std::unique_ptr<platform::SmsGateway>(); };
  o.startProgram = [](const QString&, const QString&, const QString&) { return false; };
  o.runDialog = [](QDialog&) {};
  o.tillRunning = [] { return false; };
  return o;
}

// From the login to the main window shown.
void ToMainWindow(bo::TDM& dm) {
  bo::BackOfficeState& s = dm.state();
  s.IsLoggedIn = true;
  s.CurrentUser = QStringLiteral("admin");
  s.IsFullAdmin = true;
  bo::TmainForm main(dm, QuietMain());
  main.show();
  QCoreApplication::processEvents();
}

void BM_StartToLoginWindow(benchmark::State& state) {
  const QString sample = ShopFolder(false), big = ShopFolder(true);
  shop::bench::FigureBesideFloor(
      state, "start to login window (big shop vs sample)", [&] { ToLoginWindow(sample); },
      [&] { ToLoginWindow(big); }, 1.5);
}
BENCHMARK(BM_StartToLoginWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoginToMainWindow(benchmark::State& state) {
  const QString sample = ShopFolder(false), big = ShopFolder(true);
  auto small = bo::TDM::Create(sample);
  auto large = bo::TDM::Create(big);
  shop::bench::FigureBesideFloor(
      state, "login to main window (big shop vs sample)", [&] { ToMainWindow(*small); },
      [&] { ToMainWindow(*large); }, 1.5);
  WaitForTasks(10000);
  QCoreApplication::processEvents();
}
BENCHMARK(BM_LoginToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  // Nothing of the bench reaches the network.
  for (const char* name : {"SHOP_API_BASE", "SHOP_API_CHECK_BASE", "SHOP_WEB_BASE"})
    qputenv(name, "http://127.0.0.1:1");
  qputenv("SHOP_PUSH_HOST", "127.0.0.1");
  qputenv("SHOP_PUSH_PORT", "1");
  QApplication app(argc, argv);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--orders=", 9) == 0)
      g_orders = std::max(1000, std::atoi(argv[i] + 9));
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WaitForTasks(10000);
  return 0;
}
