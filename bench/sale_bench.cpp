// The till's sale engine over an installed dat.db (SQLCipher) holding 100,000
// goods: a scan that adds or raises a line with the full recomputation, the
// goods lookup alone and the pricing pass alone, for a sale of 100 lines.
// The raw indexed SQLCipher lookup of the same barcode is the floor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <cstdio>
#include <memory>
#include <string>

#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/sale_engine.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

constexpr int kGoods = 100000;
constexpr int kLines = 100;

// "69" followed by eleven zero-padded digits, so 5 gives "6900000000005".
std::string Barcode(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "69%011d", i);
  return buf;
}

// One shop for the whole run.
struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;
  DbPricingData data;
  TillSettings settings;
  // The time of day, 11:30, falls between the from_time and to_time of every goods_price row
  // seeded below.
  QDateTime now = QDateTime::fromString("2024-05-01T11:30:00+08:00", Qt::ISODate);

  // data is built from conn, so conn must stay declared before it.
  Shop() : conn(temp.conn()), data(conn) {
    db::Transaction t(conn);
    conn.exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (1, '金卡', 90)");
    conn.exec("INSERT INTO card_batch (type_id, mbatch) VALUES (1, 'G1')");
    auto goods = conn.prepare(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, guige, unit, class_name, costprice, price, "
        "price2, "
        "amount, addup_rate, ifdis, hide, g_type, in_date, ticheng) "
        "VALUES (?, ?, ?, ?, '500ml', '瓶', '饮料', ?, ?, ?, 100, 10, ?, 0, 1, '2024-01-01 09:00:00', ?)");
    for (int i = 1; i <= kGoods; ++i) {
      // Price cycles from 1.0 to 100.6 with i % 997; for example, goods 50,000 gives 50,000 % 997
      // = 150 and a price of 16.0.
      const double price = 1 + (i % 997) / 10.0;
      char no[16];
      std::snprintf(no, sizeof no, "G%06d", i);
      goods.reset();
      // price2 is 0.9 of price on every third goods. ifdis is -1 on every tenth goods, and ticheng
      // is "5%" on every fourth.
      goods.bindAll(static_cast<int64_t>(i), Barcode(i), std::string(no), "商品" + std::to_string(i),
                    price * 0.6, price, i % 3 == 0 ? price * 0.9 : 0.0, i % 10 == 0 ? -1 : 0,
                    std::string(i % 4 == 0 ? "5%" : ""));
      goods.exec();
    }
    // Special prices, time slots and gifts for some of the goods of the sale and beyond.
    for (int i = 1; i <= kGoods; i += 50) {
      conn.exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, 1, 0.8)", static_cast<int64_t>(i));
      conn.exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, 0, 0.9)",
                static_cast<int64_t>(i + 1));
      conn.exec(
          "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (?, 2, 1.5, "
          "'10:00:00', '12:00:00')",
          static_cast<int64_t>(i + 2));
    }
    // i = 1, 8, …, 99 gives 15 goods of the sale, each with a batch gift and a past gift for card
    // 8001.
    for (int i = 1; i <= kLines; i += 7) {
      conn.exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 2)",
                static_cast<int64_t>(i));
      conn.exec(
          "INSERT INTO member_detail (card_id, goods_id, soldtime, sold) VALUES ('8001', ?, "
          "'2024-04-01 10:00:00', 1)",
          static_cast<int64_t>(i));
    }
    t.commit();
    // Checked after commit, against the plans that the filled tables produce.
    RequireIndex("SELECT goods_id FROM goods WHERE barcode = '1'");
    RequireIndex("SELECT goods_id FROM goods WHERE goods_no = '1'");
    RequireIndex("SELECT tprice FROM tejia WHERE goods_id IN (1,2) AND mtype_id = 1");
    RequireIndex("SELECT price FROM goods_price WHERE goods_id IN (1,2)");
    RequireIndex("SELECT total(sold) FROM member_detail WHERE card_id = '1' AND goods_id IN (1,2)");
    RequireIndex("SELECT amount FROM card_gift WHERE goods_id IN (1,2) AND mbatch = 'G1'");
  }

  // The installed file must carry the look-up indexes; a full scan here would
  // make every figure meaningless.
  void RequireIndex(const std::string& sql) {
    // Column 3 of EXPLAIN QUERY PLAN is the step's detail text; the steps are joined to search
    // them.
    auto st = conn.prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (st.step()) plan += st.text(3) + "; ";
    // Any step naming an index or the primary key passes; otherwise the whole run stops.
    if (plan.find("INDEX") == std::string::npos && plan.find("PRIMARY KEY") == std::string::npos) {
      std::fprintf(stderr, "no index for: %s\n  plan: %s\n", sql.c_str(), plan.c_str());
      std::abort();
    }
  }

  // A member sale uses card 8001 and batch G1, which the gifts above refer to. Barcodes 1 to lines
  // are all different, so each scan adds a new line.
  Sale MakeSale(bool member, int lines) {
    Sale sale;
    if (member) {
      sale.ismember = true;
      sale.card_id = "8001";
      sale.mtype = "金卡";
      sale.mbatch = "G1";
      sale.zhekou = "95";
    }
    SaleEngine engine(data, settings);
    for (int i = 1; i <= lines; ++i) engine.Scan(sale, Barcode(i), now);
    return sale;
  }
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

void BM_RawIndexedLookup(benchmark::State& state) {
  Shop& s = TheShop();
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT goods_id, barcode, goods_no, name, guige, unit, price, price2, costprice, addup_rate, amount, "
      "ifdis, "
      "hide, g_type, ticheng FROM goods WHERE barcode = ?";
  sqlite3_prepare_v2(s.conn.handle(), sql, -1, &st, nullptr);
  // Goods 50,000 lies outside the sale's goods, in the middle of the table.
  const std::string code = Barcode(kGoods / 2);
  for (auto _ : state) {
    // SQLITE_STATIC is valid because code outlives every step.
    sqlite3_bind_text(st, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      // Columns 1 to 14, after the id read as an integer.
      for (int c = 1; c < 15; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_RawIndexedLookup)->Unit(benchmark::kMicrosecond);

void BM_Lookup(benchmark::State& state) {
  Shop& s = TheShop();
  const std::string code = Barcode(kGoods / 2);
  for (auto _ : state) benchmark::DoNotOptimize(LookupGoodsByCode(s.data, code));
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMicrosecond);

void BM_LookupByGoodsNumber(benchmark::State& state) {
  Shop& s = TheShop();
  // Matches the goods_no format "G%06d" seeded for goods 50,000.
  for (auto _ : state) benchmark::DoNotOptimize(LookupGoodsByCode(s.data, "G050000"));
}
BENCHMARK(BM_LookupByGoodsNumber)->Unit(benchmark::kMicrosecond);

void BM_PricingPass(benchmark::State& state) {
  Shop& s = TheShop();
  // Arg 1 builds a member sale and Arg 0 a plain one.
  Sale sale = s.MakeSale(state.range(0) != 0, kLines);
  for (auto _ : state) benchmark::DoNotOptimize(GoodsCount(sale, s.data, s.settings, s.now));
  state.counters["lines"] = static_cast<double>(sale.lines.size());
}
BENCHMARK(BM_PricingPass)->ArgName("member")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The scanned goods are already on the sale: its line is raised.
void BM_ScanRaisesLine(benchmark::State& state) {
  Shop& s = TheShop();
  Sale sale = s.MakeSale(state.range(0) != 0, kLines);
  SaleEngine engine(s.data, s.settings);
  // Barcode 50 is already on the sale, so every iteration raises that same line again and its
  // quantity keeps growing.
  const std::string code = Barcode(kLines / 2);
  for (auto _ : state) benchmark::DoNotOptimize(engine.Scan(sale, code, s.now));
}
BENCHMARK(BM_ScanRaisesLine)->ArgName("member")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The scanned goods are new: the 100th line is added.
void BM_ScanAddsLine(benchmark::State& state) {
  Shop& s = TheShop();
  // Built with 99 lines and copied back before each timed scan, with timing paused. Goods 50,000
  // is not among them, so each scan adds the 100th line from the same start.
  const Sale base = s.MakeSale(state.range(0) != 0, kLines - 1);
  SaleEngine engine(s.data, s.settings);
  const std::string code = Barcode(kGoods / 2);
  Sale sale;
  for (auto _ : state) {
    state.PauseTiming();
    sale = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine.Scan(sale, code, s.now));
  }
}
BENCHMARK(BM_ScanAddsLine)->ArgName("member")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
