// newshop: writes an installed dat.db into a program folder.
//   newshop [--sample] [--old-layout] [--force] <folder or path of dat.db>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/schema.h"
#include "common/core/owner_only.h"

namespace {

const char* const kSampleShopName = "示例小店";

// Orders for the demo: a sale by each user on two days and a recharge, so the
// statistics pages have something to show; and the shop's name. Three only: the login windows show
// the initial password while a shop has fewer than four orders, and the demo
// is where a newcomer needs it.
void AddSampleOrders(const std::string& path) {
  using shop::db::Connection;
  Connection conn(path, shop::db::DatabaseKey());
  shop::db::Transaction t(conn);
  struct Line {
    const char* barcode;
    double amount;
  };
  const QDateTime now = QDateTime::currentDateTime();
  int n = 0;
  auto order = [&](int daysAgo, int hour, const char* seller, std::initializer_list<Line> lines) {
    const QDateTime at(now.date().addDays(-daysAgo), QTime(hour, 10 + n % 40, n % 60));
    const std::string id = shop::db::OrderNo(at);
    const std::string date = at.toString("yyyy-MM-dd hh:mm:ss").toStdString();
    ++n;
    double total = 0, cost = 0;
    for (const Line& l : lines) {
      auto st = conn.prepare("SELECT goods_id, price, costprice FROM goods WHERE barcode = ? LIMIT 1");
      st.bind(1, l.barcode);
      if (!st.step()) continue;
      const double subtotal = st.getDouble(1) * l.amount;
      total += subtotal;
      cost += st.getDouble(2) * l.amount;
      conn.exec(
          "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) "
          "VALUES (?, ?, ?, ?, ?, 0)",
          id, l.barcode, l.amount, subtotal, st.getInt(0));
    }
    conn.exec(
        R"(INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id,
             order_date, yinlian, cash, send, weixin, zhifb, ticheng, wxtransfer, alitransfer)
           VALUES (?, '', ?, ?, ?, 0, ?, 0, ?, 0, 0, 0, 0, 0, 0))",
        id, cost, total, seller, date, total);
  };
  order(1, 9, "管理员", {{"6901234567892", 2}, {"6902345678901", 1}});
  order(0, 14, "收银员", {{"6903456789012", 3}, {"6904567890123", 1}});
  const QDateTime czAt(now.date().addDays(-1), QTime(12, 0));
  const std::string czDate = czAt.toString("yyyy-MM-dd hh:mm:ss").toStdString();
  conn.exec(
      "INSERT INTO recharge_his (card_id, recharge, seller, recharge_date, remark, gifts) "
      "VALUES ('8001', 100, '管理员', ?, '', 10)",
      czDate);
  conn.exec(
      R"(INSERT INTO orderlist (order_id, card_id, total_cost, total_money, sales_id, order_date,
           yinlian, cash, send, weixin, zhifb)
         VALUES (?, '0', 0, 100, 0, ?, 0, 100, 0, 0, 0))",
      shop::db::OrderNo(czAt), czDate);
  conn.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES (?, 'cz', 1, 100, -3)",
      shop::db::OrderNo(czAt));
  // A named shop: the back office opens its main window, not the first-run wizard.
  conn.exec("UPDATE shop_info SET shop_name = ?, print_title = ?", kSampleShopName, kSampleShopName);
  t.commit();
}

}  // namespace

int main(int argc, char** argv) {
  shop::KeepNewFilesPrivate();
  shop::db::InstallOptions opts;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--sample"))
      opts.sample = true;
    else if (!std::strcmp(argv[i], "--old-layout"))
      opts.oldLayoutOnly = true;
    else if (!std::strcmp(argv[i], "--force"))
      opts.overwrite = true;
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    } else
      target = argv[i];
  }
  if (target.empty()) {
    std::fprintf(stderr, "usage: newshop [--sample] [--old-layout] [--force] <folder|dat.db>\n");
    return 2;
  }
  std::filesystem::path p(target);
  if (std::filesystem::is_directory(p)) p /= "dat.db";
  // The programs back the database up into this folder beside it.
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path() / "数据库备份", ec);
  try {
    shop::db::CreateInstalledDatabase(p.string(), opts);
    if (opts.sample) AddSampleOrders(p.string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "newshop: %s\n", e.what());
    return 1;
  }
  // The report templates the statistics read; a template already there is
  // the shop's own and stays.
  const QString folder = QString::fromStdString(p.parent_path().string());
  for (QDirIterator it(QStringLiteral(":/reports")); it.hasNext();) {
    const QString src = it.next();
    const QString dst = folder + QLatin1Char('/') + it.fileName();
    if (QFile::exists(dst)) continue;
    if (!QFile::copy(src, dst)) {
      std::fprintf(stderr, "newshop: cannot write %s\n", dst.toLocal8Bit().constData());
      return 1;
    }
    // QFile::copy gives the copy the resource's own mode.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
  }
  std::printf("%s\n", p.string().c_str());
  return 0;
}
