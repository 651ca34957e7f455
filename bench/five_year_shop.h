/*
 * Builds, or finds already built, a large shop database for benchmarks and returns where it lies.
 * OpenFiveYearShop picks a folder from SHOP_BENCH_SHOP_FOLDER or the executable's folder, and
 * returns at once when a ".done" marker sits beside dat.db. Otherwise it installs a fresh database
 * and fills it in one transaction: sellers, sales staff and members, then goods, then orders.
 * Goods and orders draw from one shared Rng in that order, so changing the call order or the draws
 * per row changes every later value. The marker is written last, so an interrupted build is redone
 * with overwrite on the next call.
 */
#pragma once
// A shop five years old, as the back office's long reads meet it: 1,000,000
// orders by default (about 2.5 lines each), 100,000 goods and members, 20
// users, 1 % card fees and recharges, 2 % returns, most orders paid in part
// by WeChat, one busy card with an order in every 40. Made once per size in
// the build folder (or SHOP_BENCH_SHOP_FOLDER) and kept; written in the rollback journal without syncs
// (it is made, not used), then put in the write-ahead log as the programs
// run it. No ANALYZE: a shop's own file has none.
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/schema.h"

namespace shop::bench {

// Describes one built shop. orders and the two dates set how AddOrders spaces order times, and
// busyCard goes on every order whose index is 1 modulo 40.
struct FiveYearShop {
  std::string folder;  // with the trailing separator, like AppPath
  std::string dbPath;
  int orders = 0;
  QDate firstDay{2022, 1, 1};
  QDate lastDay{2026, 12, 31};
  std::string busyCard = "VIP0000001";
};

namespace five_years {

constexpr int kGoods = 100000;
constexpr int kMembers = 100000;
constexpr int kUsers = 20;

// Cycles through kUsers names, so order i is sold by the same name AddPeople inserted for i % 20;
// i = 25 gives 收银员6.
inline std::string UserName(int i) { return "收银员" + std::to_string(1 + i % kUsers); }
// Wraps at kMembers and pads to seven digits: i = 0 and i = 100000 both give VIP0000001, which is
// also the default busyCard.
inline std::string CardId(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VIP%07d", 1 + i % kMembers);
  return buf;
}
// Goods id 5 gives "6900000005"; ids up to 99,999,999 keep the code at ten characters.
inline std::string Barcode(int goodsId) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "69%08d", goodsId);
  return buf;
}

// Deterministic, so every build folder holds the same file.
struct Rng {
  // The seed must not be zero, since shifting and xoring zero yields zero forever.
  uint64_t s = 88172645463325252ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // n must be positive; the result lies in 0..n-1.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// Draws nothing from the Rng, so moving it leaves goods and orders unchanged. Each prepared
// statement is bound, run and reset per row, inside the transaction the caller opened.
inline void AddPeople(db::Connection& conn) {
  auto user = conn.prepare("INSERT INTO seller (seller, pass, admin) VALUES (?, '', 0)");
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
  auto member = conn.prepare(
      "INSERT INTO member (card_id, name, tel, mtype, discount, balance, addup, exchange, buy_times, "
      "fromdate, "
      "status, cardtype) VALUES (?, ?, ?, '金卡', 90, 100, 10, 0, 3, '2022-01-01', -1, 0)");
  for (int i = 0; i < kMembers; ++i) {
    member.bindAll(CardId(i), "会员" + std::to_string(i + 1), "139" + std::to_string(10000000 + i));
    member.exec();
    member.reset();
  }
}

// Each good draws three values in a fixed order (price, class, stock). Price runs from 1.00 to
// 200.99 and cost is 60 % of it; every twentieth good gets g_type 2.
inline void AddGoodsRows(db::Connection& conn, Rng& rng) {
  auto goods = conn.prepare(
      "INSERT INTO goods (goods_id, barcode, name, price, costprice, class_name, amount, g_type, hide, sold, "
      "goods_no) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)");
  for (int g = 1; g <= kGoods; ++g) {
    const double price = 1 + rng.below(20000) / 100.0;
    goods.bind(1, int64_t{g}).bind(2, Barcode(g)).bind(3, "商品" + std::to_string(g)).bind(4, price);
    goods.bind(5, price * 0.6).bind(6, "类别" + std::to_string(rng.below(30)));
    goods.bind(7, static_cast<double>(rng.below(50))).bind(8, int64_t{g % 20 == 0 ? 2 : 1});
    goods.bind(9, std::to_string(g));
    goods.exec();
    goods.reset();
  }
}

// Writes each order's lines before its head, because the head's total, cost and commission are
// summed from those lines.
inline void AddOrders(db::Connection& conn, const FiveYearShop& s, Rng& rng) {
  auto head = conn.prepare(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, "
      "weixin, zhifb, wxtransfer, alitransfer, cash, send, ticheng) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, 0, ?, -1, ?)");
  auto line = conn.prepare(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) VALUES (?, ?, ?, ?, "
      "?, ?)");
  auto recharge = conn.prepare(
      "INSERT INTO recharge_his (card_id, recharge, seller, recharge_date, remark, gifts) VALUES (?, ?, ?, "
      "?, '', ?)");
  const QDateTime start(s.firstDay, QTime(0, 0, 0));
  const qint64 span = start.secsTo(QDateTime(s.lastDay, QTime(23, 59, 59)));
  for (int i = 0; i < s.orders; ++i) {
    // Times are spread evenly. At the default size the span is 157,766,399 seconds, so orders land
    // about 158 seconds apart, and i = 500,000 falls near the middle of 2024; span * i stays well
    // within 64 bits.
    const QDateTime when = start.addSecs(span * i / s.orders);
    const std::string no = db::OrderNo(when);
    const std::string date = when.toString("yyyy-MM-dd hh:mm:ss").toStdString();
    const std::string seller = UserName(i);
    // The busy card is checked first: i = 41 takes busyCard, i = 43 (not a multiple of 3) has no
    // card, and i = 42 takes CardId(42) = VIP0000043.
    const std::string card = i % 40 == 1 ? s.busyCard : i % 3 ? std::string() : CardId(i);
    // Indexes 7 and 57 of each hundred write no goods lines and draw nothing from rng.
    if (i % 100 == 7 || i % 100 == 57) {
      // Card fees and recharges: one line on the built-in rows.
      const bool fee = i % 100 == 7;
      const double money = fee ? 10 : 100;
      // Paid wholly in cash, with cost, sales id, WeChat and commission all 0.
      head.bindAll(no, fee ? std::string() : std::string("0"), 0.0, money, seller, int64_t{0}, date, 0.0,
                   money, 0.0);
      head.exec();
      head.reset();
      // A fee line carries goods id -2 and barcode "bk", a recharge line -3 and "cz".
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
    // i % 50 == 3 (3, 53, ...) never meets the fee and recharge indexes 7 and 57, so every return
    // gets goods lines with negative quantities.
    const double sign = i % 50 == 3 ? -1 : 1;  // returns
    // Odd indexes get 2 lines and even ones 3, averaging 2.5.
    const int lines = i % 2 ? 2 : 3;
    double total = 0, cost = 0, commission = 0;
    for (int k = 0; k < lines; ++k) {
      const int g = 1 + rng.below(kGoods);
      const double qty = sign * (1 + rng.below(3));
      // Price comes from the goods id alone, with no read of the goods table: id 20,345 gives 1 +
      // 345 / 100 = 4.45.
      const double price = 1 + (g % 20000) / 100.0;
      const double subtotal = qty * price;
      total += subtotal;
      cost += subtotal * 0.6;
      commission += subtotal * 0.01;
      line.bindAll(no, Barcode(g), qty, subtotal, int64_t{g}, subtotal * 0.01);
      line.exec();
      line.reset();
    }
    // Returns (negative total) and indexes 11 modulo 50 are paid in cash; the rest go wholly to
    // WeChat.
    const bool weixin = i % 50 != 11 && total > 0;
    head.bindAll(no, card, cost, total, seller, int64_t{i % 11}, date, weixin ? total : 0.0,
                 weixin ? 0.0 : total, commission);
    head.exec();
    head.reset();
  }
}

inline std::string ExeFolder() {
  char exe[4096];
  // readlink does not end the text with a null, so one byte is kept free and set below; on failure
  // "." is used.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toStdString();
}

}  // namespace five_years

// The shop file of this many orders, made on first use and kept.
inline FiveYearShop OpenFiveYearShop(int orders) {
  namespace fy = five_years;
  FiveYearShop s;
  s.orders = orders;
  // An empty variable counts as unset.
  const char* where = std::getenv("SHOP_BENCH_SHOP_FOLDER");
  s.folder = (where && *where ? std::string(where) : fy::ExeFolder()) + "/five-year-shop-" +
             std::to_string(orders) + "/";
  s.dbPath = s.folder + "dat.db";
  // Only the marker proves a finished build; a folder holding dat.db but no marker is rebuilt from
  // scratch.
  if (QFileInfo::exists(QString::fromStdString(s.dbPath + ".done"))) return s;
  // mkpath also creates s.folder itself, so the folder exists before the database is created in
  // it.
  QDir().mkpath(QString::fromStdString(s.folder + "数据库备份"));
  std::fprintf(stderr, "making %s (once, some minutes) ...\n", s.dbPath.c_str());
  db::InstallOptions opts;
  opts.overwrite = true;
  db::CreateInstalledDatabase(s.dbPath, opts);
  {
    db::Connection conn(s.dbPath, db::DatabaseKey());
    // A rollback journal without syncs makes the bulk fill fast. A crash mid-fill loses only an
    // unmarked file. A negative cache_size counts KiB, here 256 MiB.
    conn.execScript("PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144");
    // A fresh Rng per build, so every build yields the same rows.
    fy::Rng rng;
    // One transaction for all rows, committed before the switch to WAL, which SQLite refuses
    // inside a transaction.
    db::Transaction t(conn);
    fy::AddPeople(conn);
    fy::AddGoodsRows(conn, rng);
    fy::AddOrders(conn, s, rng);
    t.commit();
    // WAL mode is stored in the file, so later connections open it that way. The block closes the
    // connection before the marker is written.
    conn.execScript("PRAGMA journal_mode=WAL");
  }
  QFile done(QString::fromStdString(s.dbPath + ".done"));
  // A failed marker is only reported, and the next call then rebuilds the file.
  if (!done.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot mark %s as made\n", s.dbPath.c_str());
  return s;
}

}  // namespace shop::bench
