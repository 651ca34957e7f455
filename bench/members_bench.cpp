// The members page over an installed dat.db (SQLCipher) holding 100,000
// members, a tenth of them count cards: memberTbl opened on its first tab,
// the switch to the count-card tab, the search by number, telephone and name
// (a name is the worst path: two look-ups miss first), and sorting by name
// and by balance. Beside them the floors in the same run: the raw select of
// every column of the same rows, and the raw indexed look-up. Then a batch of
// 10,000 cards beside 10,000 prepared inserts of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/backoffice/member_cards.h"
#include "common/backoffice/members.h"
#include "common/backoffice/tdm.h"
#include "common/db/connection.h"
#include "common/db/read_transaction.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

constexpr int kMembers = 100000;

std::string CardId(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VIP%07d", i);
  return buf;
}

struct Shop {
  shop::test::TempShop temp;
  std::unique_ptr<bo::TDM> dm;

  Shop() {
    db::Connection& c = temp.conn();
    {
      db::Transaction t(c);
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
          "INSERT INTO member (card_id, name, tel, birthday, lunar, mtype, discount, buy_times, addup, "
          "exchange, "
          "totalrecharge, balance, fromdate, enddate, remark, status, cardtype, count) "
          "SELECT printf('VIP%07d', i), '会员' || (i * 7919 % 100000), printf('13%09d', i * 7919 % "
          "1000000000), "
          "'3月7日', 0, '金卡', 90, i % 50, i % 1000, 0, i % 500, (i * 37 % 10000) / 100.0, '2026-01-05', "
          "'2031-12-31 23:59:59.999', '', -1, CASE WHEN i % 10 = 0 THEN -1 ELSE 0 END, "
          "CASE WHEN i % 10 = 0 THEN 5 ELSE 0 END FROM n",
          static_cast<int64_t>(kMembers));
      t.commit();
    }
    c.execScript("ANALYZE");
    dm = bo::TDM::Create(temp.dir());
    dm->memberTbl.showColumns(bo::MemberColumns());
    RequireIndex("SELECT rowid FROM member WHERE card_id = 'x' COLLATE NOCASE AND card_id = 'x'");
    RequireIndex("SELECT rowid FROM member WHERE tel = 'x'");
    RequireIndex("SELECT rowid FROM member WHERE name = 'x'");
  }

  void RequireIndex(const std::string& sql) {
    auto st = dm->conn().prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (st.step()) plan += st.text(3) + "; ";
    if (plan.find("SCAN") != std::string::npos) {
      std::fprintf(stderr, "no index for: %s\n  plan: %s\n", sql.c_str(), plan.c_str());
      std::abort();
    }
  }

  void show(const bo::MemberFilter& f) {
    dm->memberTbl.setFilter(f.where, f.params);
    dm->memberTbl.refresh();
  }
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

// The raw floor: SELECT rowid, * stepped over every column.
void RawSelect(benchmark::State& state, const std::string& where, const std::string& value) {
  Shop& s = TheShop();
  const std::string sql = "SELECT rowid, * FROM member WHERE " + where;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.dm->conn().handle(), sql.c_str(), -1, &st, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    if (!value.empty()) sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            break;
          case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            break;
          default:
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
      }
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_FloorOrdinaryCards(benchmark::State& state) { RawSelect(state, "ifnull(\"count\", 0) = 0", {}); }
BENCHMARK(BM_FloorOrdinaryCards)->Unit(benchmark::kMillisecond);

void BM_OpenMemberTbl(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) s.show(bo::TabFilter(bo::MemberTab::Ordinary));
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}
BENCHMARK(BM_OpenMemberTbl)->Unit(benchmark::kMillisecond);

void BM_FloorCountCards(benchmark::State& state) { RawSelect(state, "\"count\" > 0", {}); }
BENCHMARK(BM_FloorCountCards)->Unit(benchmark::kMillisecond);

void BM_ShowCountCardTab(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) s.show(bo::TabFilter(bo::MemberTab::CountCards));
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}
BENCHMARK(BM_ShowCountCardTab)->Unit(benchmark::kMillisecond);

void Search(benchmark::State& state, const QString& text) {
  Shop& s = TheShop();
  for (auto _ : state) {
    // As the page searches: the look-ups and the list in one read.
    db::ReadTransaction read(s.dm->conn());
    const auto f = bo::SearchFilter(s.dm->conn(), text);
    s.show(*f);
    read.end();
  }
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}

void BM_FloorByCard(benchmark::State& state) {
  RawSelect(state, "card_id = ?1 COLLATE NOCASE AND card_id = ?1", CardId(kMembers / 2));
}
BENCHMARK(BM_FloorByCard)->Unit(benchmark::kMicrosecond);
void BM_SearchByCard(benchmark::State& state) { Search(state, QString::fromStdString(CardId(kMembers / 2))); }
BENCHMARK(BM_SearchByCard)->Unit(benchmark::kMicrosecond);

void BM_FloorByTel(benchmark::State& state) { RawSelect(state, "tel = ?", "13" + std::string("395950000")); }
BENCHMARK(BM_FloorByTel)->Unit(benchmark::kMicrosecond);
void BM_SearchByTel(benchmark::State& state) { Search(state, QStringLiteral("13395950000")); }
BENCHMARK(BM_SearchByTel)->Unit(benchmark::kMicrosecond);

void BM_FloorByName(benchmark::State& state) { RawSelect(state, "name = ?", "会员4242"); }
// The same look-up prepared anew each time, as a list that reads its rows
// once must: the floor of a search that runs its statements once.
void BM_FloorByNamePreparedEachTime(benchmark::State& state) {
  Shop& s = TheShop();
  const std::string value = "会员4242";
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.dm->conn().handle(), "SELECT rowid, * FROM member WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
}
BENCHMARK(BM_FloorByNamePreparedEachTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorByName)->Unit(benchmark::kMicrosecond);
void BM_SearchByName(benchmark::State& state) { Search(state, QStringLiteral("会员4242")); }
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMicrosecond);

void Sort(benchmark::State& state, bo::MemberCol col) {
  Shop& s = TheShop();
  s.show(bo::TabFilter(bo::MemberTab::Ordinary));
  bool up = true;
  for (auto _ : state) {
    s.dm->memberTbl.sort(static_cast<int>(col), up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
  }
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}
void BM_SortByName(benchmark::State& state) { Sort(state, bo::MemberCol::Name); }
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);
void BM_SortByBalance(benchmark::State& state) { Sort(state, bo::MemberCol::Balance); }
BENCHMARK(BM_SortByBalance)->Unit(benchmark::kMillisecond);

// ---- a batch of 10,000 cards ----

constexpr int kBatch = 10000;

void DropBatch(db::Connection& c) { c.exec("DELETE FROM member WHERE card_id LIKE 'B%'"); }

void BM_FloorTenThousandInserts(benchmark::State& state) {
  Shop& s = TheShop();
  db::Connection& c = s.dm->conn();
  for (auto _ : state) {
    db::Transaction t(c);
    db::Statement ins = c.prepare(
        "INSERT INTO member (card_id, fromdate, enddate, discount, lunar, remark, mtype, status, cardtype, "
        "count, "
        "mbatch) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= kBatch; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "B%05d", i);
      ins.reset();
      ins.bindAll(std::string(id), "2026-03-07", "2031-12-31 23:59:59.999", 100, "", "", -1, 0, int64_t{0},
                  "");
      ins.exec();
    }
    t.commit();
    state.PauseTiming();
    DropBatch(c);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FloorTenThousandInserts)->Unit(benchmark::kMillisecond);

void BM_IssueBatchOfTenThousand(benchmark::State& state) {
  Shop& s = TheShop();
  bo::NewBatch b;
  b.prefix = QStringLiteral("B");
  b.startText = QStringLiteral("1");
  b.endText = QString::number(kBatch);
  b.digitsText = QStringLiteral("6");
  b.discountText = QStringLiteral("100");
  b.enddate = bo::DefaultCardEndDate(QDate(2026, 3, 7));
  for (auto _ : state) {
    const bo::BatchResult r = bo::IssueBatch(s.dm->conn(), b);
    if (!r.saved()) state.SkipWithError("batch refused");
    state.PauseTiming();
    DropBatch(s.dm->conn());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IssueBatchOfTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
