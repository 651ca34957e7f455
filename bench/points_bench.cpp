// The back office's points conversion ("转换") and the member upload body
// over 100,000 members of an installed dat.db (SQLCipher), each beside its
// floor in the same run: the raw UPDATE alone, and a raw SELECT * FROM member
// stepped over every column as text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "common/core/db/connection.h"
#include "common/services/members/member_upload.h"
#include "common/services/prices/prices.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

// Members seeded; no flag changes this count.
constexpr int kMembers = 100000;

struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;

  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    auto member = conn.prepare(
        "INSERT INTO member (card_id, name, tel, email, addr, birthday, lunar, mtype, discount, buy_times, "
        "addup, "
        "exchange, totalrecharge, balance, fromdate, enddate, remark, status, cardtype) "
        "VALUES (?, ?, ?, ?, '人民路1号', '3月7日', 0, '金卡', 90, 3, ?, 0, 500, 100.5, '2026-01-05', "
        "'2031-12-31 23:59:59.999', NULL, -1, 0)");
    // Card and phone come from i, such as "VIP0000001" and "13800000001". Email is set only when i
    // % 3 == 0, otherwise it is NULL. addup runs from 100.5 to 999.5 as i % 900 cycles.
    for (int i = 1; i <= kMembers; ++i) {
      char card[32], tel[32];
      std::snprintf(card, sizeof card, "VIP%07d", i);
      std::snprintf(tel, sizeof tel, "138%08d", i);
      // Reset before binding so the statement from the previous exec can be reused.
      member.reset();
      member.bindAll(card, "会员" + std::to_string(i), tel,
                     i % 3 ? db::Value(db::Null{}) : db::Value("a@b.cn"),
                     static_cast<double>(100 + i % 900) + 0.5);
      member.exec();
    }
    t.commit();
  }

  // Puts exchange and balance back before each timed run, with timing paused, so every conversion
  // starts from the same values.
  void resetPoints() { conn.exec("UPDATE member SET exchange = 0, balance = 100.5"); }
};

// Seeded on first call, before the calling benchmark's timed loop.
Shop& TheShop() {
  static Shop shop;
  return shop;
}

void BM_RawUpdateFloor(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) {
    state.PauseTiming();
    s.resetPoints();
    state.ResumeTiming();
    db::Transaction t(s.conn);
    // The floor runs one UPDATE over every row, in its own transaction, like the conversion.
    benchmark::DoNotOptimize(
        s.conn.exec("UPDATE member SET exchange = exchange + 100, balance = balance + 1"));
    t.commit();
  }
}
BENCHMARK(BM_RawUpdateFloor)->Unit(benchmark::kMillisecond);

void BM_ConvertPoints(benchmark::State& state) {
  Shop& s = TheShop();
  int changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.resetPoints();
    state.ResumeTiming();
    // Only the count from the last iteration is kept for the rows counter.
    changed = bo::ConvertPointsToStoredValue(s.conn, 100);
  }
  state.counters["rows"] = changed;
}
BENCHMARK(BM_ConvertPoints)->Unit(benchmark::kMillisecond);

void BM_RawSelectFloor(benchmark::State& state) {
  Shop& s = TheShop();
  sqlite3_stmt* st = nullptr;
  // Uses the raw SQLite handle, so the floor bypasses the Connection wrapper entirely.
  sqlite3_prepare_v2(s.conn.handle(), "SELECT * FROM member", -1, &st, nullptr);
  const int columns = sqlite3_column_count(st);
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      // Asking for text makes SQLite convert every numeric column of every row.
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawSelectFloor)->Unit(benchmark::kMillisecond);

void BM_UploadBody(benchmark::State& state) {
  Shop& s = TheShop();
  size_t bytes = 0;
  for (auto _ : state) {
    // The whole body is rebuilt each iteration; its size from the last one becomes the bytes
    // counter.
    const std::string body = bo::MembersUploadBody(s.conn, "S1", bo::kConversionMemberOrder);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UploadBody)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
