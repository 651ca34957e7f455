// The member card at the till over an installed dat.db (SQLCipher) holding
// 100,000 members and 1,000,000 member_detail rows: the card box's exact
// look-up by card number typed in another case, by phone, the LIKE look-up on
// part of a phone that fills the pick list, and a whole apply (details,
// gifts, repricing, recomputation) on a sale of 100 lines. The floors in the
// same run: the raw select by card_id and by tel, and the raw LIKE count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <cstdio>
#include <string>

#include "cashier/member_card/db_member_data.h"
#include "cashier/member_card/member_card.h"
#include "cashier/sale/db_pricing_data.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

// Sizes of the generated shop: each member gets kDetails / kMembers = 10 member_detail rows, and
// the sale scans the first kLines of the kGoods goods.
constexpr int kMembers = 100000;
constexpr int kDetails = 1000000;
constexpr int kGoods = 1000;
constexpr int kLines = 100;

// Zero-padded to seven digits, e.g. i = 50000 gives "VIP0050000"; the member_detail insert builds
// the same form with printf('VIP%07d'), so its rows join to these cards.
std::string CardId(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VIP%07d", i);
  return buf;
}
// Phones spread over the whole number range, so a part finds a few members.
std::string Tel(int i) {
  char buf[32];
  // Multiplies by 7919 in 64 bits and keeps nine digits after "13", e.g. i = 33333 gives 33333 *
  // 7919 = 263964027, so "13263964027".
  std::snprintf(buf, sizeof buf, "13%09lld", (static_cast<long long>(i) * 7919LL) % 1000000000LL);
  return buf;
}

// Fields are built in declaration order: temp first, so conn can bind to temp.conn(), and then
// members and pricing, which both take conn.
struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;
  DbMemberData members;
  DbPricingData pricing;
  TillSettings settings;
  QDateTime now = QDateTime::fromString("2026-03-07T11:30:00", Qt::ISODate);

  Shop() : conn(temp.conn()), members(conn), pricing(conn) {
    // One transaction around all the inserts; it commits only at t.commit(), before ANALYZE.
    db::Transaction t(conn);
    conn.exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (1, '金卡', 90)");
    conn.exec("INSERT INTO card_batch (type_id, mbatch) VALUES (1, 'G1')");
    auto goods = conn.prepare(
        "INSERT INTO goods (goods_id, barcode, name, costprice, price, price2, amount, addup_rate, ifdis, "
        "hide, "
        "g_type) VALUES (?, ?, ?, 1, ?, 0, 100, 10, 0, 0, 1)");
    for (int i = 1; i <= kGoods; ++i) {
      goods.reset();
      goods.bindAll(static_cast<int64_t>(i), "69" + std::to_string(100000 + i), "商品" + std::to_string(i),
                    1 + (i % 97) / 10.0);
      goods.exec();
    }
    // Every fifth goods id from 1 to 96 gets a member price of 0.8 for type 1, and the id after it
    // gets a gift of 2 under batch G1: 20 of each, all inside the sale's 100 lines.
    for (int i = 1; i <= kLines; i += 5) {
      conn.exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, 1, 0.8)", static_cast<int64_t>(i));
      conn.exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES ('G1', ?, 2)",
                static_cast<int64_t>(i + 1));
    }
    auto member = conn.prepare(
        "INSERT INTO member (card_id, name, tel, birthday, lunar, mtype, discount, addup, exchange, balance, "
        "fromdate, enddate, status, cardtype, mbatch) "
        "VALUES (?, ?, ?, '3月7日', 0, '金卡', 90, 800, 0, 100, '2026-01-05', '2031-12-31 23:59:59.999', -1, "
        "0, "
        "'G1')");
    for (int i = 1; i <= kMembers; ++i) {
      member.reset();
      member.bindAll(CardId(i), "会员" + std::to_string(i), Tel(i));
      member.exec();
    }
    // Ten uses per member, spread over the goods.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
        "INSERT INTO member_detail (card_id, goods_id, soldtime, sold) "
        "SELECT printf('VIP%07d', i % ? + 1), i % ? + 1, '2026-02-01 10:00:00', 1 FROM n",
        static_cast<int64_t>(kDetails), static_cast<int64_t>(kMembers), static_cast<int64_t>(kGoods));
    conn.execScript("INSERT INTO discount VALUES (0, 100); INSERT INTO discount VALUES (500, 95);");
    t.commit();
    // Runs after the commit, so the planner has statistics before RequireIndex reads its plans.
    conn.execScript("ANALYZE");
    // Each column a look-up may filter on must be served by an index, or the run stops here.
    for (const char* column :
         {"card_id = 'x' COLLATE NOCASE", "wxcardid = 'x' COLLATE NOCASE", "name = 'x'", "tel = 'x'"})
      RequireIndex(std::string("SELECT rowid FROM member WHERE ") + column);
  }

  // Joins the detail column (index 3) of every EXPLAIN QUERY PLAN row; any "SCAN" in it aborts the
  // whole run instead of timing a full scan.
  void RequireIndex(const std::string& sql) {
    auto st = conn.prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (st.step()) plan += st.text(3) + "; ";
    if (plan.find("SCAN") != std::string::npos) {
      std::fprintf(stderr, "no index for: %s\n  plan: %s\n", sql.c_str(), plan.c_str());
      std::abort();
    }
  }

  Sale MakeSale() {
    Sale sale;
    SaleEngine engine(pricing, settings);
    // Scans the barcodes of goods 1 to kLines, in the same "69" + (100000 + i) form inserted
    // above, at the fixed time now.
    for (int i = 1; i <= kLines; ++i) engine.Scan(sale, "69" + std::to_string(100000 + i), now);
    return sale;
  }
};

Shop& TheShop() {
  // Built by the first benchmark that calls it and shared by all later ones; every caller calls it
  // before its timed loop, so the build is never timed.
  static Shop shop;
  return shop;
}

// A raw prepared select of the member columns, stepped to the end.
void RawSelect(benchmark::State& state, const char* where, const std::string& value) {
  Shop& s = TheShop();
  const std::string sql =
      std::string(
          "SELECT rowid, card_id, name, tel, email, addr, birthday, lunar, mtype, discount, addup, exchange, "
          "balance, fromdate, enddate, remark, status, cardtype, count, count_spent, goods_id, mbatch, "
          "wxcardid, wxnickname FROM member WHERE ") +
      where;
  sqlite3_stmt* st = nullptr;
  // Prepared once on the raw handle, outside the loop, then bound and reset on each iteration.
  sqlite3_prepare_v2(s.conn.handle(), sql.c_str(), -1, &st, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    // SQLITE_STATIC needs value to stay alive until the statement is finalized; the caller's
    // string lives for the whole call.
    sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      // Columns 1 to 23 are fetched as text, covering the 24 selected columns after rowid.
      for (int c = 1; c < 24; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  // Rows per iteration, e.g. 1 when the card is found once.
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void BM_RawSelectByCardId(benchmark::State& state) {
  RawSelect(state, "card_id = ? COLLATE NOCASE", CardId(kMembers / 2));
}
BENCHMARK(BM_RawSelectByCardId)->Unit(benchmark::kMicrosecond);

void BM_LookupByCardOtherCase(benchmark::State& state) {
  Shop& s = TheShop();
  // The card's digits with a lower-case prefix, e.g. "vip0050000", so the look-up must match
  // regardless of case.
  const std::string typed = "vip" + CardId(kMembers / 2).substr(3);
  for (auto _ : state) benchmark::DoNotOptimize(LookUpMember(s.members, typed, LookupBox::Till));
}
BENCHMARK(BM_LookupByCardOtherCase)->Unit(benchmark::kMicrosecond);

void BM_RawSelectByTel(benchmark::State& state) { RawSelect(state, "tel = ?", Tel(kMembers / 3)); }
BENCHMARK(BM_RawSelectByTel)->Unit(benchmark::kMicrosecond);

void BM_LookupByPhone(benchmark::State& state) {
  Shop& s = TheShop();
  const std::string tel = Tel(kMembers / 3);
  for (auto _ : state) benchmark::DoNotOptimize(LookUpMember(s.members, tel, LookupBox::Till));
}
BENCHMARK(BM_LookupByPhone)->Unit(benchmark::kMicrosecond);

const std::string kPhonePart = "55555";

void BM_RawLikeCount(benchmark::State& state) {
  Shop& s = TheShop();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.conn.handle(), "SELECT count(*) FROM member WHERE tel LIKE ?", -1, &st, nullptr);
  const std::string pattern = "%" + kPhonePart + "%";
  int64_t count = 0;
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    // Keeps the last count so the counter below shows how many members the LIKE finds.
    if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_RawLikeCount)->Unit(benchmark::kMillisecond);

void BM_LookupPartOfPhone(benchmark::State& state) {
  Shop& s = TheShop();
  size_t rows = 0;
  for (auto _ : state) {
    const MemberLookup l = LookUpMember(s.members, kPhonePart, LookupBox::Till);
    // The pick list's size from the last iteration, shown as the rows counter.
    rows = l.rows.size();
    benchmark::DoNotOptimize(l);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LookupPartOfPhone)->Unit(benchmark::kMillisecond);

// What confirming the card costs: the dialog's view (details, gifts) and the
// apply with its repricing and recomputation of 100 lines.
void BM_WholeApply(benchmark::State& state) {
  Shop& s = TheShop();
  const Sale base = s.MakeSale();
  SaleEngine engine(s.pricing, s.settings);
  // The member row is looked up once, outside the loop; at(0) throws if the card is not found.
  const MemberRow row = LookUpMember(s.members, CardId(kMembers / 2), LookupBox::Dialog).rows.at(0);
  Sale sale;
  for (auto _ : state) {
    // Copying the base sale is not timed; each iteration applies the card to unchanged lines,
    // since the apply reprices and recomputes the sale in place.
    state.PauseTiming();
    sale = base;
    state.ResumeTiming();
    const CardView v = ViewMember(s.members, row, s.settings.discountPolicyOn, s.now.date());
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(ApplyMemberCard(s.members, engine, sale, v.row, s.now));
  }
  // Lines of the last applied sale.
  state.counters["lines"] = static_cast<double>(sale.lines.size());
}
BENCHMARK(BM_WholeApply)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
