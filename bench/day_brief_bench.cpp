// The day brief of the till over an installed dat.db (SQLCipher): the
// takings of yesterday, today and this month over 1,000,000 orders (1,000 a
// day), and today's birthday list among 100,000 members, solar and lunar.
// The floors in the same run: the raw count and total over one day and over
// the takings' three ranges, and the raw count of one birthday text. The
// birthday list as the window reads it (every column of every row) stands
// beside the raw read of the same member rows: their columns as stored,
// one statement per birthday text on the member(birthday, lunar) index,
// each prepared once (target 1.5x, the median of three, figure.h).
#include <benchmark/benchmark.h>

#include <QDate>
#include <cstdio>
#include <string>

#include "bench/figure.h"
#include "cashier/brief/day_brief.h"
#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/ui/sqlrowmodel.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

constexpr int kOrders = 1000000;
constexpr int kPerDay = 1000;
constexpr int kMembers = 100000;
const QDate kFirstDay(2024, 1, 1);
const QDate kToday = kFirstDay.addDays(kOrders / kPerDay - 1);

struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;

  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    // Orders spread evenly over the days, one every 86 seconds.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
        "INSERT INTO orderlist (order_id, total_money, seller, order_date) "
        "SELECT printf('%011d', i), (i % 997) / 10.0, '收银员', "
        "datetime(?, '+' || (i / ?) || ' days', '+' || ((i % ?) * 86) || ' seconds') FROM n",
        static_cast<int64_t>(kOrders), kFirstDay.toString(Qt::ISODate).toStdString(),
        static_cast<int64_t>(kPerDay), static_cast<int64_t>(kPerDay));
    // Birthdays over the days of the year; every third round of them lunar.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
        "INSERT INTO member (card_id, name, tel, birthday, lunar, addup, exchange, buy_times) "
        "SELECT printf('VIP%07d', i), '会员' || i, printf('13%09d', i), "
        "(i % 12 + 1) || '月' || (i / 12 % 28 + 1) || '日', CASE WHEN i / 336 % 3 = 0 THEN -1 ELSE 0 END, 0, "
        "0, 0 FROM n",
        static_cast<int64_t>(kMembers));
    t.commit();
    conn.execScript("ANALYZE");
  }
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

void BM_FloorDayCountAndTotal(benchmark::State& state) {
  Shop& s = TheShop();
  auto st = s.conn.prepare(
      "SELECT count(*), total(total_money) FROM orderlist WHERE order_date >= ? AND order_date < ?");
  for (auto _ : state) {
    st.reset();
    db::BindPeriod(st, 1, db::DayPeriod(kToday));
    st.step();
    benchmark::DoNotOptimize(st.getDouble(1));
  }
}
BENCHMARK(BM_FloorDayCountAndTotal)->Unit(benchmark::kMicrosecond);

// The floor of the takings: the same three ranges, raw.
void BM_FloorTakingsRanges(benchmark::State& state) {
  Shop& s = TheShop();
  auto st = s.conn.prepare(
      "SELECT count(*), total(total_money) FROM orderlist WHERE order_date >= ? AND order_date < ?");
  for (auto _ : state) {
    for (const db::Period& p :
         {db::DayPeriod(kToday.addDays(-1)), db::DayPeriod(kToday), db::MonthPeriod(kToday)}) {
      st.reset();
      db::BindPeriod(st, 1, p);
      st.step();
      benchmark::DoNotOptimize(st.getDouble(1));
    }
  }
}
BENCHMARK(BM_FloorTakingsRanges)->Unit(benchmark::kMicrosecond);

// Three ranges: yesterday, today and the month (up to 31,000 orders).
void BM_DayBriefTakings(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDayTakings(s.conn, kToday).month);
}
BENCHMARK(BM_DayBriefTakings)->Unit(benchmark::kMicrosecond);

void BM_FloorBirthdayCount(benchmark::State& state) {
  Shop& s = TheShop();
  auto st = s.conn.prepare("SELECT count(*) FROM member WHERE birthday = ?");
  for (auto _ : state) {
    st.reset();
    st.bind(1, "3月15日");
    st.step();
    benchmark::DoNotOptimize(st.getInt(0));
  }
  state.counters["rows"] = static_cast<double>(st.getInt(0));
}
BENCHMARK(BM_FloorBirthdayCount)->Unit(benchmark::kMicrosecond);

void BM_BirthdayCount(benchmark::State& state) {
  Shop& s = TheShop();
  const BirthdayDay day = BirthdayDayOf(QDate(2026, 3, 15));
  int count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = BirthdayMemberCount(s.conn, day));
  state.counters["rows"] = count;
}
BENCHMARK(BM_BirthdayCount)->Unit(benchmark::kMicrosecond);

// The same count on a statement prepared once, as the floor's is.
void BM_BirthdayCountPrepared(benchmark::State& state) {
  Shop& s = TheShop();
  const BirthdayDay day = BirthdayDayOf(QDate(2026, 3, 15));
  auto st = s.conn.prepare(BirthdayCountSql());
  for (auto _ : state) {
    st.reset();
    BindBirthdayDay(st, day);
    st.step();
    benchmark::DoNotOptimize(st.getInt(0));
  }
  state.counters["rows"] = static_cast<double>(st.getInt(0));
}
BENCHMARK(BM_BirthdayCountPrepared)->Unit(benchmark::kMicrosecond);

// The whole list as the window loads it, every column read.
void BM_BirthdayList(benchmark::State& state) {
  Shop& s = TheShop();
  const BirthdayDay day = BirthdayDayOf(QDate(2026, 3, 15));
  ui::SqlRowModel model(&s.conn);
  model.setColumns(BirthdayMemberColumns());
  model.setSource(BirthdayMembersSource(day));
  for (auto _ : state) {
    model.refresh();
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_BirthdayList)->Unit(benchmark::kMicrosecond);

// The list's own statement, prepared as the list prepares it and read raw:
// what of the list's time is its statement and what is the model's.
void BM_BirthdayListStatementReadRaw(benchmark::State& state) {
  Shop& s = TheShop();
  const ui::RowSource src = BirthdayMembersSource(BirthdayDayOf(QDate(2026, 3, 15)));
  int64_t rows = 0;
  for (auto _ : state) {
    auto st = s.conn.prepare(src.select.toStdString());
    for (size_t p = 0; p < src.params.size(); ++p) st.bind(static_cast<int>(p) + 1, src.params[p]);
    rows = 0;
    while (st.step()) {
      for (int c = 0; c < st.columnCount(); ++c) benchmark::DoNotOptimize(st.bytes(c));
      ++rows;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BirthdayListStatementReadRaw)->Unit(benchmark::kMicrosecond);

// A hundred lists per figure, to see past the clock.
constexpr int kTimes = 100;

// The same members read raw: the stored columns of the rows whose birthday
// is one of the day's texts of their kind.
class RawBirthdayRows {
 public:
  explicit RawBirthdayRows(db::Connection& conn)
      : solar_(conn.prepare(
            "SELECT card_id, name, tel, addup, exchange, buy_times, birthday, lunar, fromdate, enddate "
            "FROM member WHERE birthday = ? AND ifnull(lunar,0) <> -1")),
        lunar_(conn.prepare(
            "SELECT card_id, name, tel, addup, exchange, buy_times, birthday, lunar, fromdate, enddate "
            "FROM member WHERE birthday = ? AND lunar = -1")) {}
  int64_t read(const BirthdayDay& day) {
    int64_t rows = 0;
    for (auto [st, texts] : {std::pair{&solar_, &day.solar}, std::pair{&lunar_, &day.lunar}}) {
      for (const QString& t : *texts) {
        st->reset();
        st->bind(1, t.toStdString());
        while (st->step()) {
          for (int c = 0; c < st->columnCount(); ++c) benchmark::DoNotOptimize(st->bytes(c));
          ++rows;
        }
      }
    }
    return rows;
  }

 private:
  db::Statement solar_;
  db::Statement lunar_;
};

void BM_BirthdayListBesideItsRawRead(benchmark::State& state) {
  Shop& s = TheShop();
  const BirthdayDay day = BirthdayDayOf(QDate(2026, 3, 15));
  ui::SqlRowModel model(&s.conn);
  model.setColumns(BirthdayMemberColumns());
  model.setSource(BirthdayMembersSource(day));
  RawBirthdayRows raw(s.conn);
  int64_t rawRows = 0;
  shop::bench::FigureBesideFloor(
      state, "birthday list beside its member rows read raw",
      [&] {
        for (int i = 0; i < kTimes; ++i) rawRows = raw.read(day);
      },
      [&] {
        for (int i = 0; i < kTimes; ++i) {
          model.refresh();
          benchmark::DoNotOptimize(model.rowCount());
        }
      },
      1.5);
  state.counters["rows"] = model.rowCount();
  state.counters["raw_rows"] = static_cast<double>(rawRows);
  if (rawRows != model.rowCount()) state.SkipWithError("the raw read found other rows than the list");
}
BENCHMARK(BM_BirthdayListBesideItsRawRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
