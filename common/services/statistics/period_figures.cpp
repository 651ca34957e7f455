// The figures over a period that add up its days: the month page's grids,
// the top 100, the commissions, the year page and report. Each is summed
// from the days a DayReader gives (kept or read now, the same sums), or,
// where the period must be counted whole, from one count of it; both roads
// end in the same per-goods and per-day sums, so the figures are the same.
#include <algorithm>
#include <map>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/db/read_transaction.h"
#include "common/services/statistics/day_figures.h"
#include "common/services/statistics/kept_figures.h"
#include "common/services/statistics/statistics.h"

namespace shop::bo::stats {

namespace {

using DaysSales = std::vector<std::shared_ptr<const DaySales>>;

QString ToQ(const std::string& s) { return QString::fromStdString(s); }
QString ToQ(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// A figure read now, nothing kept: one read transaction, every day read.
template <typename Figure>
auto ReadNow(db::Connection& conn, Figure figure) {
  db::ReadTransaction read(conn);
  DayReader days(conn);
  return figure(days);
}

// Which of a day's sellers the filter takes ("" takes all).
std::vector<char> Taken(const DaySales& day, const std::string& filter) {
  std::vector<char> out(day.sellers.size(), 1);
  if (filter.empty()) return out;
  for (size_t i = 0; i < day.sellers.size(); ++i)
    out[i] = !day.sellers[i].isNull && day.sellers[i].name == filter;
  return out;
}

// The lines of the days that take(goods id, NULL, booking) takes, of the
// sellers the filter takes, per goods: the days' lines are in goods order,
// so one merge of them gives the goods in order.
template <typename Take>
std::vector<GoodsTotal> SumDays(const DaysSales& days, const std::string& filter, Take take) {
  struct Run {
    const DaySales::Lines* at;
    const DaySales::Lines* end;
    std::vector<char> taken;
  };
  std::vector<Run> runs;
  runs.reserve(days.size());
  for (const auto& day : days)
    if (!day->lines.empty())
      runs.push_back({day->lines.data(), day->lines.data() + day->lines.size(), Taken(*day, filter)});
  // (NULL first, id) of a run's next line.
  const auto key = [](const DaySales::Lines& l) { return std::make_pair(!l.goodsNull, l.goodsId); };
  const auto later = [&](size_t a, size_t b) { return key(*runs[b].at) < key(*runs[a].at); };
  std::vector<size_t> heap;
  for (size_t r = 0; r < runs.size(); ++r) heap.push_back(r);
  std::make_heap(heap.begin(), heap.end(), later);
  std::vector<GoodsTotal> out;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Run& run = runs[heap.back()];
    const DaySales::Lines& l = *run.at;
    if (take(l.goodsId, l.goodsNull, l.booking) && run.taken[l.seller]) {
      if (out.empty() || out.back().isNull != l.goodsNull || out.back().id != l.goodsId)
        out.push_back({l.goodsId, l.goodsNull, {}, {}, {}});
      GoodsTotal& t = out.back();
      t.amount += l.amount;
      t.subtotal += l.subtotal;
      t.ticheng += l.ticheng;
    }
    if (++run.at == run.end)
      heap.pop_back();
    else
      std::push_heap(heap.begin(), heap.end(), later);
  }
  return out;
}

// The same from one count of the period (its seller filter in `passes`).
template <typename Take>
std::vector<GoodsTotal> SumCount(const PeriodCount& count, Take take) {
  GoodsTotals t;
  count.forEachLine([&](const PeriodLine& l) {
    if (l.passes && take(l.goodsIdNull ? 0 : l.goodsId, l.goodsIdNull, l.isBooking()))
      t.add(l.goodsIdNull ? 0 : l.goodsId, l.goodsIdNull, ExactQuantity::Of(l.amount), l.subtotal, l.ticheng);
  });
  return t.sorted();
}

const auto kEveryLine = [](int64_t, bool, bool) { return true; };

std::vector<int64_t> IdsOf(const std::vector<GoodsTotal>& sums) {
  std::vector<int64_t> ids;
  ids.reserve(sums.size());
  for (const GoodsTotal& t : sums)
    if (!t.isNull) ids.push_back(t.id);
  return ids;
}

// The per-class list from the lines' per-goods sums.
ClassList ClassesOf(DayReader& days, const std::vector<GoodsTotal>& byGoods) {
  const GoodsFactsList goods = days.goods(IdsOf(byGoods), kGoodsClass);
  // NULL and empty class are one group, shown as kNoClass.
  struct Sum {
    ExactQuantity amount;
    Money subtotal;
  };
  std::map<std::string, Sum> byClass;
  size_t next = 0;
  for (const GoodsTotal& s : byGoods) {
    std::string cls;
    if (!s.isNull) {
      // Both walk the ids in ascending order.
      while (next < goods.ids.size() && goods.ids[next] < s.id) ++next;
      if (next < goods.ids.size() && goods.ids[next] == s.id)
        cls = goods.facts[next].className.value_or(std::string());
    }
    Sum& row = byClass[cls];
    row.amount += s.amount;
    row.subtotal += s.subtotal;
  }
  ClassList out;
  ExactQuantity total;
  for (const auto& [cls, sum] : byClass) {
    ClassRow row;
    row.className = cls.empty() ? QString::fromUtf8(kNoClass) : ToQ(cls);
    row.amount = sum.amount.toDouble();
    row.subtotal = sum.subtotal;
    total += sum.amount;
    out.totalSubtotal += row.subtotal;
    out.rows.push_back(std::move(row));
  }
  out.totalAmount = total.toDouble();
  std::sort(out.rows.begin(), out.rows.end(), [](const ClassRow& a, const ClassRow& b) {
    return a.subtotal != b.subtotal ? a.subtotal > b.subtotal : a.className < b.className;
  });
  return out;
}

ClassList ClassTotals(DayReader& days, const QDate& from, const QDate& to, const QString& seller) {
  const std::string filter = SellerFilterText(seller);
  if (const auto sales = days.sales(from, to)) return ClassesOf(days, SumDays(*sales, filter, kEveryLine));
  // Every user's lines need no orders; one user's are told by their orders.
  const CountScope scope = filter.empty() ? CountScope::LinesOnly : CountScope::OrdersAndLines;
  const PeriodCount count(days.conn(), db::DaysPeriod(from, to), seller, scope);
  return ClassesOf(days, SumCount(count, kEveryLine));
}

MonthDays DaysOf(std::map<std::string, MonthDayRow>& byDay) {
  MonthDays out;
  for (auto& [day, row] : byDay) {
    row.day = ToQ(day);
    out.totalMoney += row.totalMoney;
    out.totalProfit += row.profit;
    out.totalTicheng += row.ticheng;
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Per day (as order_date writes it), without card fees and recharges.
MonthDays SalesByDay(DayReader& days, const QDate& from, const QDate& to, const QString& seller) {
  std::map<std::string, MonthDayRow> byDay;
  if (const auto sales = days.sales(from, to)) {
    const std::string filter = SellerFilterText(seller);
    for (const auto& day : *sales) {
      const std::vector<char> taken = Taken(*day, filter);
      for (const DaySales::Sales& s : day->sales) {
        if (!taken[s.seller]) continue;
        MonthDayRow& d = byDay[s.day];
        d.totalMoney += s.total;
        d.profit += s.profit;
        d.ticheng += s.ticheng;
      }
    }
    return DaysOf(byDay);
  }
  const PeriodCount count(days.conn(), db::DaysPeriod(from, to), seller);
  for (const PeriodOrder& o : count.orders()) {
    if (!o.passes || o.booking) continue;
    MonthDayRow& d = byDay[std::string(o.day())];
    d.totalMoney += o.totalMoney;
    d.profit += o.profit();
    d.ticheng += o.ticheng;
  }
  return DaysOf(byDay);
}

// The first `limit` by quantity, the goods id breaking ties (NULL first, as
// the engine sorts).
void KeepBestSelling(std::vector<GoodsTotal>& ranked, size_t limit) {
  const auto before = [](const GoodsTotal& a, const GoodsTotal& b) {
    const double qa = a.amount.toDouble(), qb = b.amount.toDouble();
    if (qa != qb) return qa > qb;
    if (a.isNull != b.isNull) return a.isNull;
    return a.id < b.id;
  };
  const size_t n = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end(), before);
  ranked.resize(n);
}

// The list's rows of the ranked goods in rank order, their goods rows read
// once each; sum1 adds up their money, which is what the list shows.
void AddTopRows(DayReader& days, const std::vector<GoodsTotal>& ranked, TopReport& out) {
  const GoodsFactsList goods = days.goods(IdsOf(ranked), kGoodsAll);
  for (const GoodsTotal& k : ranked) {
    const GoodsFacts& g = k.isNull ? GoodsFacts() : goods.of(k.id);
    TopRow r;
    r.goodsId = k.isNull ? 0 : k.id;
    r.barcode = ToQ(g.barcode);
    r.name = ToQ(g.name);
    r.goodsNo = g.found ? ToQ(g.goodsNo) : QString();
    r.className = ToQ(g.className);
    r.price = g.price;
    r.sum3 = k.amount.toDouble();
    r.sum4 = k.subtotal;
    // 前100名销售额 is what the list shows.
    out.sum1 += r.sum4;
    out.rows.push_back(std::move(r));
  }
}

// Lines on goods and services only: card fees, recharges (ids -2, -3) and
// count-card uses (-1) earn no sale here.
const auto kGoodsLines = [](int64_t id, bool isNull, bool) { return !isNull && id > 0; };

}  // namespace

// ---- month page ------------------------------------------------------------

MonthPage MonthPageFigures(DayReader& days, const QDate& from, const QDate& to, const QString& seller) {
  MonthPage out;
  out.days = SalesByDay(days, from, to, seller);
  out.classes = ClassTotals(days, from, to, seller);
  return out;
}

MonthPage MonthPageFigures(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  return ReadNow(conn, [&](DayReader& days) { return MonthPageFigures(days, from, to, seller); });
}

MonthDays MonthByDay(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  return ReadNow(conn, [&](DayReader& days) { return SalesByDay(days, from, to, seller); });
}

ClassList MonthByClass(DayReader& days, const QDate& from, const QDate& to, const QString& seller) {
  return ClassTotals(days, from, to, seller);
}

ClassList MonthByClass(db::Connection& conn, const QDate& from, const QDate& to, const QString& seller) {
  return ReadNow(conn, [&](DayReader& days) { return ClassTotals(days, from, to, seller); });
}

// ---- top 100 -----------------------------------------------------------------

TopReport TopSellers(DayReader& days, const QDate& from, const QDate& to) {
  TopReport out;
  // sum2: every line, card fees and recharges included.
  GoodsTotals sold;
  if (const auto sales = days.sales(from, to)) {
    for (const auto& day : *sales)
      for (const DaySales::Lines& l : day->lines) {
        out.sum2 += l.subtotal;
        if (!l.booking) sold.add(l.goodsId, l.goodsNull, l.amount, l.subtotal, l.ticheng);
      }
  } else {
    const PeriodCount count(days.conn(), db::DaysPeriod(from, to), QString(), CountScope::LinesOnly);
    count.forEachLine([&](const PeriodLine& l) {
      out.sum2 += l.subtotal;
      if (!l.isBooking())
        sold.add(l.goodsIdNull ? 0 : l.goodsId, l.goodsIdNull, ExactQuantity::Of(l.amount), l.subtotal,
                 l.ticheng);
    });
  }
  std::vector<GoodsTotal> ranked = sold.sorted();
  KeepBestSelling(ranked, 100);
  AddTopRows(days, ranked, out);
  return out;
}

TopReport TopSellers(db::Connection& conn, const QDate& from, const QDate& to) {
  return ReadNow(conn, [&](DayReader& days) { return TopSellers(days, from, to); });
}

// ---- commission page -----------------------------------------------------------

CommissionList Commissions(DayReader& days, const QDate& from, const QDate& to) {
  std::vector<GoodsTotal> byGoods;
  if (const auto sales = days.sales(from, to)) {
    byGoods = SumDays(*sales, {}, kGoodsLines);
  } else {
    const PeriodCount count(days.conn(), db::DaysPeriod(from, to), QString(), CountScope::LinesOnly);
    byGoods = SumCount(count, kGoodsLines);
  }
  const GoodsFactsList goods = days.goods(IdsOf(byGoods), kGoodsNameBarcode);
  CommissionList out;
  out.rows.reserve(byGoods.size());
  ExactQuantity total;
  size_t next = 0;
  for (const GoodsTotal& s : byGoods) {
    // Both walk the ids in ascending order.
    while (next < goods.ids.size() && goods.ids[next] < s.id) ++next;
    const GoodsFacts& g =
        next < goods.ids.size() && goods.ids[next] == s.id ? goods.facts[next] : GoodsFacts();
    CommissionRow r;
    r.goodsId = s.id;
    r.name = ToQ(g.name);
    r.barcode = ToQ(g.barcode);
    r.tamount = s.amount.toDouble();
    r.salemoney = s.subtotal;
    r.tcmoney = s.ticheng;
    total += s.amount;
    out.totalSales += r.salemoney;
    out.totalCommission += r.tcmoney;
    out.rows.push_back(std::move(r));
  }
  out.totalAmount = total.toDouble();
  return out;
}

CommissionList Commissions(db::Connection& conn, const QDate& from, const QDate& to) {
  return ReadNow(conn, [&](DayReader& days) { return Commissions(days, from, to); });
}

// ---- year page and report ----------------------------------------------------

YearSummary YearFigures(DayReader& days, int year) {
  YearSummary out;
  for (const auto& day : days.totals(QDate(year, 1, 1), QDate(year, 12, 31))) {
    for (const DayTotals::Month& m : day->months) {
      out.orders += m.orders;
      out.totalMoney += m.total;
      out.profit += m.total - m.cost;
    }
    out.recharge += day->recharge;
    out.gifts += day->gifts;
  }
  out.members = days.members();
  return out;
}

YearSummary YearFigures(db::Connection& conn, int year) {
  return ReadNow(conn, [&](DayReader& days) { return YearFigures(days, year); });
}

YearReport YearReportData(DayReader& days, int year) {
  const QDate first(year, 1, 1), last(year, 12, 31);
  std::map<std::string, YearMonthRow> byMonth;
  for (const auto& day : days.totals(first, last))
    for (const DayTotals::Month& m : day->months) {
      YearMonthRow& row = byMonth[m.yue];
      row.sum1 += m.total;
      row.sum2 += m.cost;
    }
  YearReport out;
  for (auto& [yue, m] : byMonth) {
    m.yue = ToQ(yue);
    m.sum3 = m.sum1 - m.sum2;
    out.sum1 += m.sum1;
    out.sum2 += m.sum2;
    out.sum3 += m.sum3;
    out.months.push_back(std::move(m));
  }
  ExactQuantity amount;
  if (const auto sales = days.sales(first, last)) {
    for (const auto& day : *sales)
      for (const DaySales::Lines& l : day->lines) amount += l.amount;
  } else {
    const PeriodCount count(days.conn(), db::DaysPeriod(first, last), QString(), CountScope::LinesOnly);
    count.forEachLine([&](const PeriodLine& l) { amount += l.amount; });
  }
  out.totalAmount = amount.toDouble();
  return out;
}

YearReport YearReportData(db::Connection& conn, int year) {
  return ReadNow(conn, [&](DayReader& days) { return YearReportData(days, year); });
}

}  // namespace shop::bo::stats
