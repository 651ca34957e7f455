// The members page over an installed dat.db (SQLCipher) holding 100,000
// members, a tenth of them count cards and a tenth with a WeChat head picture
// (a blob no column shows): memberTbl opened on its first tab (target 1.5x),
// the page's memory above the program's before it opened (at most 60 MB),
// the switch to the count-card tab, the search by number, telephone and name
// (a name is the worst path: two look-ups miss first; target 2x), and
// sorting by name and by balance. Each figure is the median of three beside
// its floor in the same run (figure.h): the raw select of the fields the page
// reads of the same rows, and the raw indexed look-up. Then a batch of 10,000
// cards beside 10,000 prepared inserts of the same rows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <cstdio>
#include <memory>
#include <string>

#include "backoffice/members/member_columns.h"
#include "backoffice/shared/tdm.h"
#include "bench/figure.h"
#include "common/core/db/connection.h"
#include "common/core/db/read_transaction.h"
#include "common/services/members/member_cards.h"
#include "common/services/members/members.h"
#include "common/ui/datagrid.h"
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
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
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
      // A tenth have a WeChat head picture of 16 KiB and a nickname.
      c.exec(
          "UPDATE member SET wxnickname = '微信' || rowid, wxheadpic = zeroblob(16384) WHERE rowid % 10 = 3");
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

  // The whole list: the first screen and the rest from the pool.
  void show(const bo::MemberFilter& f) {
    dm->memberTbl.setFilter(f.where, f.params);
    dm->memberTbl.refresh();
    shop::bench::WaitForRows(dm->memberTbl);
  }
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

// The fields the page reads: its columns' and those its calculations read.
std::string PageFields() {
  std::string out = "rowid";
  QStringList seen;
  for (const auto& c : bo::MemberColumns()) {
    QStringList f = c.reads;
    if (c.field) f.prepend(QString::fromUtf8(c.field));
    for (const QString& one : f)
      if (!seen.contains(one)) {
        seen << one;
        out += ", \"" + one.toStdString() + "\"";
      }
  }
  return out;
}

// The raw floor: the page's fields of the same rows, every cell fetched.
void RawRead(const std::string& where, const std::string& value, bool prepareOnce = true) {
  Shop& s = TheShop();
  static sqlite3_stmt* kept = nullptr;
  static std::string keptSql;
  const std::string sql = "SELECT " + PageFields() + " FROM member WHERE " + where;
  sqlite3_stmt* st = nullptr;
  if (prepareOnce && keptSql == sql) {
    st = kept;
  } else {
    sqlite3_prepare_v2(s.dm->conn().handle(), sql.c_str(), -1, &st, nullptr);
  }
  if (!value.empty()) sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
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
  if (!prepareOnce) {
    sqlite3_finalize(st);
  } else if (st != kept) {
    if (kept) sqlite3_finalize(kept);
    kept = st;
    keptSql = sql;
  }
}

// First: the program as it is before the page opens, then the page's list
// and its two grids.
void BM_MembersPageMemory(benchmark::State& state) {
  Shop& s = TheShop();
  double before = 0, after = 0, heap = 0, cache = 0;
  int rows = 0;
  for (auto _ : state) {
    auto dm = bo::TDM::Create(s.temp.dir());
    malloc_trim(0);
    before = shop::bench::ResidentBytes();
    const struct mallinfo2 m0 = mallinfo2();
    dm->memberTbl.showColumns(bo::MemberColumns());
    ui::DataGrid grid, countGrid;
    grid.setModel(&dm->memberTbl);
    ui::ShowColumns(grid, bo::MemberColumns());
    countGrid.setModel(&dm->memberTbl);
    const bo::MemberFilter f = bo::TabFilter(bo::MemberTab::Ordinary);
    dm->memberTbl.setFilter(f.where, f.params);
    dm->memberTbl.refresh();
    shop::bench::WaitForRows(dm->memberTbl);
    rows = dm->memberTbl.rowCount();
    after = shop::bench::ResidentBytes();
    const struct mallinfo2 m1 = mallinfo2();
    heap = static_cast<double>((m1.uordblks + m1.hblkhd) - (m0.uordblks + m0.hblkhd));
    int used = 0, high = 0;
    sqlite3_db_status(dm->conn().handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &high, 0);
    cache = used;
    dm->memberTbl.clear();
  }
  const double mb = (after - before) / (1024.0 * 1024.0);
  state.counters["rows"] = rows;
  state.counters["mem_mb"] = mb;
  state.counters["limit_mb"] = 60;
  // Where it goes: the heap the list took (the rows and the page cache) and the page cache alone.
  state.counters["heap_mb"] = heap / (1024.0 * 1024.0);
  state.counters["page_cache_mb"] = cache / (1024.0 * 1024.0);
  state.counters["met"] = mb <= 60 ? 1 : 0;
  std::printf("FIGURE %-44s %10.1f MB above the program before  limit 60 MB  %s\n",
              "members page memory (100,000)", mb, mb <= 60 ? "met" : "MISSED");
}
BENCHMARK(BM_MembersPageMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenMemberTbl(benchmark::State& state) {
  Shop& s = TheShop();
  shop::bench::FigureBesideFloor(
      state, "members page open (ordinary cards)", [] { RawRead("ifnull(\"count\", 0) = 0", {}); },
      [&s] { s.show(bo::TabFilter(bo::MemberTab::Ordinary)); }, 1.5);
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}
BENCHMARK(BM_OpenMemberTbl)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same read as the pool makes it: on a connection of its own, opened for
// it (the key is stretched again) and with none of the file in its cache.
void ColdRawRead(const std::string& where) {
  Shop& s = TheShop();
  auto conn = db::OpenShopDatabase(s.temp.dbPath());
  const std::string sql = "SELECT " + PageFields() + " FROM member WHERE " + where;
  auto st = conn->prepare(sql);
  while (st.step())
    for (int c = 0; c < st.columnCount(); ++c) benchmark::DoNotOptimize(st.bytes(c));
}

// What a connection of its own costs before it reads: the key stretched again.
void BM_OpenATaskConnection(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(db::OpenShopDatabase(s.temp.dbPath()));
}
BENCHMARK(BM_OpenATaskConnection)->Unit(benchmark::kMillisecond);

void BM_OpenMemberTblBesideAColdRead(benchmark::State& state) {
  Shop& s = TheShop();
  shop::bench::FigureBesideFloor(
      state, "members page open beside a cold raw read", [] { ColdRawRead("ifnull(\"count\", 0) = 0"); },
      [&s] { s.show(bo::TabFilter(bo::MemberTab::Ordinary)); }, 1.5);
}
BENCHMARK(BM_OpenMemberTblBesideAColdRead)->Unit(benchmark::kMillisecond)->Iterations(1);

// How soon the page shows its first screen: the rows refresh() reads itself.
void BM_OpenMemberTblFirstScreen(benchmark::State& state) {
  Shop& s = TheShop();
  shop::bench::FigureWithinMs(
      state, "members page first screen", [] { RawRead("ifnull(\"count\", 0) = 0 LIMIT 40", {}); },
      [&s] {
        const bo::MemberFilter f = bo::TabFilter(bo::MemberTab::Ordinary);
        s.dm->memberTbl.setFilter(f.where, f.params);
        s.dm->memberTbl.refresh();
        for (int r = 0; r < 40; ++r)
          for (int c = 0; c < s.dm->memberTbl.columnCount(); ++c)
            benchmark::DoNotOptimize(s.dm->memberTbl.index(r, c).data());
        s.dm->memberTbl.clear();  // the rest is not waited for
      },
      100);
}
BENCHMARK(BM_OpenMemberTblFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShowCountCardTab(benchmark::State& state) {
  Shop& s = TheShop();
  shop::bench::FigureBesideFloor(
      state, "members page count-card tab", [] { RawRead("\"count\" > 0", {}); },
      [&s] { s.show(bo::TabFilter(bo::MemberTab::CountCards)); }, 1.5);
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}
BENCHMARK(BM_ShowCountCardTab)->Unit(benchmark::kMillisecond)->Iterations(1);

void Search(benchmark::State& state, const char* what, const QString& text, const std::string& where,
            const std::string& value) {
  Shop& s = TheShop();
  // The search runs its statements once, so its floor prepares the look-up
  // each time too; a hundred searches per figure to see past the clock.
  constexpr int kTimes = 100;
  shop::bench::FigureBesideFloor(
      state, what,
      [&] {
        for (int i = 0; i < kTimes; ++i) RawRead(where, value, false);
      },
      [&] {
        for (int i = 0; i < kTimes; ++i) {
          // As the page searches: the look-ups and the list in one read.
          db::ReadTransaction read(s.dm->conn());
          const auto f = bo::SearchFilter(s.dm->conn(), text);
          s.show(*f);
          read.end();
        }
      },
      2.0);
  state.counters["rows"] = s.dm->memberTbl.rowCount();
}

void BM_SearchByCard(benchmark::State& state) {
  Search(state, "member search by card number", QString::fromStdString(CardId(kMembers / 2)),
         "card_id = ?1 COLLATE NOCASE AND card_id = ?1", CardId(kMembers / 2));
}
BENCHMARK(BM_SearchByCard)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_SearchByTel(benchmark::State& state) {
  Search(state, "member search by telephone", QStringLiteral("13395950000"), "tel = ?", "13395950000");
}
BENCHMARK(BM_SearchByTel)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_SearchByName(benchmark::State& state) {
  Search(state, "member search by name (two look-ups miss first)", QStringLiteral("会员4242"), "name = ?",
         "会员4242");
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond)->Iterations(1);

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
void BM_SortByCard(benchmark::State& state) { Sort(state, bo::MemberCol::CardId); }
BENCHMARK(BM_SortByCard)->Unit(benchmark::kMillisecond);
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
