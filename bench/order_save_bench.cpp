// Saving a settled sale and reading the orders to resend, over an installed
// dat.db (SQLCipher) holding 1,000,000 orders of three lines, 100,000 members
// and 100 salespeople (sizes: --orders=N --members=N --sales=N). Each figure
// stands beside its floor in the same run: the same inserts and updates as
// raw prepared statements in one BEGIN IMMEDIATE ... COMMIT, and the raw
// indexed SELECT of the unsent rows.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cashier/settle/order_save.h"
#include "cashier/settle/order_upload.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;
using namespace shop::till;

// Sizes of the seeded shop. main may overwrite them from --orders=, --members= and --sales= before
// any benchmark runs, which is required because TheShop reads them only once, when it first builds
// the shop.
int g_orders = 1000000;
int g_members = 100000;
int g_sales = 100;
// Number of seeded orders left with send = 0. With 1,000,000 orders, every 20,000th order (i = 0,
// 20,000, …, 980,000) is unsent, which gives exactly 50.
constexpr int kUnsent = 50;
// Lines in the one measured order; the seeded orders have three lines each.
constexpr int kLines = 10;

// Zero-padded to seven digits, so 42 gives "VIP0000042". The same i always yields the same card,
// so later lookups by CardId(g_members / 2) find a seeded member.
std::string CardId(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VIP%07d", i);
  return buf;
}

// The seeded database plus the single order that every save iteration writes again, with a new
// time.
struct Shop {
  shop::test::TempShop temp{{.deriveKeyOnOpen = true}};
  // Bound from temp in the constructor, so temp must stay declared before it: members initialise
  // in declaration order.
  db::Connection& conn;
  BuiltOrder order;
  int64_t memberRowid = 0;
  // Time of the next save. Each iteration moves it forward one second before deriving the order
  // number from it.
  QDateTime at = QDateTime(QDate(2026, 6, 1), QTime(8, 0, 0));

  Shop() : conn(temp.conn()) {
    // All seeding happens in one transaction that t.commit() ends, so a million orders are not
    // each committed alone.
    db::Transaction t(conn);
    auto member = conn.prepare(
        "INSERT INTO member (card_id, name, balance, addup, buy_times) VALUES (?, ?, 1e9, 0, 0)");
    for (int i = 1; i <= g_members; ++i) {
      member.bindAll(CardId(i), "会员" + std::to_string(i));
      member.exec();
      // Reset after exec so the same prepared statement can be bound again for the next row.
      member.reset();
    }
    // The measured order is charged to the middle member, for example CardId(50,000) of 100,000.
    // main keeps g_members at 2 or more, so this is at least CardId(1).
    memberRowid =
        std::get<int64_t>(*conn.scalar("SELECT rowid FROM member WHERE card_id=?", CardId(g_members / 2)));
    auto sales =
        conn.prepare("INSERT INTO sales (sales_No, sales_name, amount, ticheng) VALUES (?, ?, 0, 0)");
    for (int i = 1; i <= g_sales; ++i) {
      sales.bindAll(std::to_string(i), "销售" + std::to_string(i));
      sales.exec();
      sales.reset();
    }
    // Old orders from another year, so the numbers of the measured ones are free.
    auto head = conn.prepare(
        "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
        "yinlian, "
        "weixin, zhifb, wxtransfer, alitransfer, cash, send, ticheng) "
        "VALUES (?, ?, 3, 12, '收银员', -1, ?, 0, 0, 0, 0, 0, 12, ?, 0)");
    auto line = conn.prepare(
        "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) VALUES (?, "
        "'69001', 1, 4, 1, 0)");
    const QDateTime old(QDate(2024, 1, 1), QTime(0, 0, 0));
    for (int i = 0; i < g_orders; ++i) {
      // Seeded orders are one second apart, so 1,000,000 orders span about 11.6 days, all before
      // the measured time.
      const QDateTime when = old.addSecs(i);
      const std::string no = db::OrderNo(when);
      // send is 0 for the kUnsent rows that BM_UnsentOrdersFloor selects, and -1 for all others.
      // main keeps g_orders at kUnsent or more, so the divisor is at least 1.
      const int send = i % (g_orders / kUnsent) == 0 ? 0 : -1;
      // Only every third order (i % 3 == 0) carries a card, cycling through the members; the rest
      // bind an empty string.
      head.bindAll(no, i % 3 ? std::string() : CardId(1 + i % g_members),
                   when.toString("yyyy-MM-dd hh:mm:ss").toStdString(), send);
      head.exec();
      head.reset();
      // Three detail rows per order. Only order_id is bound, because the other columns are
      // literals in the SQL.
      for (int k = 0; k < 3; ++k) {
        line.bind(1, no);
        line.exec();
        line.reset();
      }
    }
    t.commit();

    std::vector<SaleLine> lines;
    for (int i = 0; i < kLines; ++i) {
      SaleLine l;
      l.barcode = "69" + std::to_string(100 + i);
      l.quantity = 1;
      l.subtotal = Money::FromYuan(4);
      l.costTotal = Money::FromYuan(1);
      l.goods_id = 1 + i;
      l.ticheng = Money::FromUnits(4000);
      l.giftUnits = i % 3 == 0 ? 1 : 0;
      lines.push_back(l);
    }
    OrderInput in;
    in.lines = lines;
    in.due = Money::FromYuan(40);
    in.stored = Money::FromYuan(10);
    in.mode = kModeBankCard;
    in.other = Money::FromYuan(5);
    // The same middle member as memberRowid, so the member update in the save finds its row.
    in.member = OrderMember{CardId(g_members / 2), memberRowid, 4, "95", 0};
    in.salesId = g_sales / 2;
    in.user = "收银员";
    in.time = at;
    // Built once, outside timing. Each iteration saves this same BuiltOrder and varies only the
    // time.
    order = BuildOrder(in);
  }
};

// Built on first call, inside whichever benchmark runs first but before its timed loop, so seeding
// is not measured.
Shop& TheShop() {
  static Shop* shop = new Shop;
  return *shop;
}

void BM_SaveOrder(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) {
    // Advancing before the save means no two iterations ask for an order number at the same
    // second.
    s.at = s.at.addSecs(1);
    benchmark::DoNotOptimize(SaveOrder(s.conn, s.order, s.at));
  }
}
BENCHMARK(BM_SaveOrder)->Unit(benchmark::kMicrosecond);

// The floor: the same statements, prepared once, in one immediate transaction.
void BM_SaveOrderFloor(benchmark::State& state) {
  Shop& s = TheShop();
  db::Connection& c = s.conn;
  const BuiltOrder& o = s.order;
  const OrderHeader& h = o.header;
  // Stepped for its cost only; its result is ignored.
  auto taken = c.prepare("SELECT 1 FROM orderlist WHERE order_id=? LIMIT 1");
  auto head = c.prepare(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, "
      "weixin, zhifb, wxtransfer, alitransfer, cash, send, ticheng) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, 0, ?)");
  auto line = c.prepare(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) VALUES (?, ?, ?, ?, "
      "?, ?)");
  auto gift = c.prepare(
      "INSERT INTO member_detail (card_id, goods_id, soldtime, seller, sold) VALUES (?, ?, ?, ?, ?)");
  auto member = c.prepare(
      "UPDATE member SET addup = round(ifnull(addup,0) + ?, 4), buy_times = ifnull(buy_times,0) + 1, "
      "balance = round(ifnull(balance,0) - ?, 4), count = ifnull(count,0) - ?, count_spent = "
      "ifnull(count_spent,0) + ?, "
      "discount = ? WHERE rowid = ? AND round(ifnull(balance,0),4) >= ? AND card_id = ? COLLATE NOCASE");
  auto sales = c.prepare(
      "UPDATE sales SET amount = round(ifnull(amount,0) + ?, 4), ticheng = round(ifnull(ticheng,0) + ?, 4) "
      "WHERE sales_id = ?");
  for (auto _ : state) {
    s.at = s.at.addSecs(1);
    // IMMEDIATE takes the write lock at BEGIN, before the first statement.
    c.execScript("BEGIN IMMEDIATE");
    const std::string no = db::OrderNo(s.at);
    taken.bind(1, no);
    (void)taken.step();
    taken.reset();
    // send is fixed at 0 in the SQL, so every floor order also counts as unsent for the reads
    // below.
    head.bindAll(no, h.card_id, h.total_cost.toDouble(), h.total_money.toDouble(), h.seller, h.sales_id,
                 h.order_date, h.yinlian.toDouble(), h.weixin.toDouble(), h.zhifb.toDouble(),
                 h.wxtransfer.toDouble(), h.alitransfer.toDouble(), h.cash.toDouble(), h.ticheng.toDouble());
    head.exec();
    head.reset();
    for (const auto& d : o.details) {
      line.bindAll(no, d.barcode, d.amount, d.subtotal.toDouble(), d.goods_id, d.ticheng.toDouble());
      line.exec();
      line.reset();
    }
    for (const auto& g : o.gifts) {
      // o.member is dereferenced without a check; the order built in Shop has in.member set.
      gift.bindAll(o.member->card_id, g.goods_id, o.soldtime, h.seller, g.sold);
      gift.exec();
      gift.reset();
    }
    const MemberUpdate& m = *o.member;
    // Gives stored for both the deduction and the guard round(balance,4) >= stored. With a balance
    // of 1e9 and 10 taken per save, the guard holds for 100,000,000 saves.
    member.bindAll(m.addup, m.stored.toDouble(), m.countUses, m.countUses, *m.discount, *m.rowid,
                   m.stored.toDouble(), m.card_id);
    member.exec();
    member.reset();
    // o.sales is dereferenced without a check; the order built in Shop has in.salesId set.
    sales.bindAll(o.sales->amount.toDouble(), o.sales->ticheng.toDouble(), o.sales->sales_id);
    sales.exec();
    sales.reset();
    c.execScript("COMMIT");
  }
}
BENCHMARK(BM_SaveOrderFloor)->Unit(benchmark::kMicrosecond);

void BM_UnsentOrders(benchmark::State& state) {
  Shop& s = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(UnsentOrders(s.conn, "s1"));
}
BENCHMARK(BM_UnsentOrders)->Unit(benchmark::kMicrosecond);

void BM_UnsentOrdersFloor(benchmark::State& state) {
  Shop& s = TheShop();
  // Reads only ten of the header columns.
  auto st = s.conn.prepare(
      "SELECT rowid, order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian, cash "
      "FROM orderlist WHERE send = 0");
  for (auto _ : state) {
    int n = 0;
    while (st.step()) n += static_cast<int>(st.getInt(0) & 1);
    st.reset();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_UnsentOrdersFloor)->Unit(benchmark::kMicrosecond);

// "--orders=N" and the like: true when arg is the size `name` (read into *v).
bool SizeArg(const char* arg, const char* name, int* v) {
  const size_t n = std::strlen(name);
  // This is a prefix match, so "--orders=" must be passed with its "=".
  if (std::strncmp(arg, name, n) != 0) return false;
  *v = std::atoi(arg + n);
  return true;
}

}  // namespace

// Size flags are removed and the rest of argv is compacted in place, so Google Benchmark never
// sees flags it does not know.
int main(int argc, char** argv) {
  // Our own size arguments first; the rest are Google Benchmark's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (SizeArg(argv[i], "--orders=", &g_orders) || SizeArg(argv[i], "--members=", &g_members) ||
        SizeArg(argv[i], "--sales=", &g_sales))
      continue;
    argv[kept++] = argv[i];
  }
  argc = kept;
  // These floors keep g_orders / kUnsent at 1 or more, and keep g_members / 2 and g_sales / 2
  // naming a seeded member and salesperson.
  if (g_orders < kUnsent) g_orders = kUnsent;
  if (g_members < 2) g_members = 2;
  if (g_sales < 2) g_sales = 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
