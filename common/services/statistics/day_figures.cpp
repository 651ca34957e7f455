/*
 * Totals orders and recharges per day, and breaks each day's sales down by seller and goods. Days
 * maps a date text to its day by a binary search over the texts that begin each day, so each query
 * reads the whole span once and sends every row to its day. ReadDayTotals fills orders per month
 * code and recharges; LastRows and AddRowsAfter then keep one day's totals current from rowids
 * already seen. ReadDaySales refuses a span where an order number does not name its day, otherwise
 * it groups sellers, sales and lines per day. ExactQuantity and GoodsTotals keep fixed-point sums.
 */
#include "common/services/statistics/day_figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/services/statistics/statistics.h"

namespace shop::bo::stats {

namespace {

using db::Statement;

// Quantities are held as integer units of quantity times this scale.
constexpr double kQuantityScale = 0x1p48;
// Beyond this a quantity is no quantity; held there so no sum can overflow.
constexpr double kQuantityHeld = 0x1p100;

// The days first..last as the texts that begin them, with the day after.
struct Days {
  std::vector<QDate> dates;
  std::vector<std::string> starts;  // dates.size() + 1

  Days(const QDate& first, const QDate& last) {
    for (QDate d = first; d <= last; d = d.addDays(1)) {
      dates.push_back(d);
      starts.push_back(db::DayPeriod(d).from);
    }
    starts.push_back(db::DayPeriod(last.addDays(1)).from);
  }
  size_t size() const { return dates.size(); }
  db::Period period() const { return {starts.front(), starts.back()}; }
  // The day whose range holds a date text of the period.
  size_t of(std::string_view text) const {
    // Searches every start but the last and returns the index of the last start not after the
    // text. With starts d0, d1, d2 and the end, a text within d1 finds d2 at index 2 and gives 1;
    // a text before d0 clamps to 0.
    const auto it = std::upper_bound(starts.begin(), starts.end() - 1, text,
                                     [](std::string_view t, const std::string& s) { return t < s; });
    return static_cast<size_t>(std::max<std::ptrdiff_t>(0, it - starts.begin() - 1));
  }
};

// The order number's "yMMdd": the day it was taken on, up to the decade.
std::string NumberDay(const QDate& d) {
  // The last five characters of "yyyyMMdd": the year's last digit and "MMdd".
  return d.toString(QStringLiteral("yyyyMMdd")).right(5).toStdString();
}

// An order number names the day only when it has 11 characters and its first five match.
bool NumberNamesDay(const std::string& orderId, const std::string& numberDay) {
  return orderId.size() == 11 && orderId.compare(0, 5, numberDay) == 0;
}

struct LineKey {
  int64_t goodsId;
  bool goodsNull;
  bool booking;
  uint32_t seller;
  bool operator==(const LineKey&) const = default;
};
// Mixes the fields by shifting the flags and seller before xor; equal keys hash equally, which is
// all the map needs.
struct LineKeyHash {
  size_t operator()(const LineKey& k) const {
    return std::hash<int64_t>{}(k.goodsId) ^ (static_cast<size_t>(k.seller) << 2) ^
           (static_cast<size_t>(k.goodsNull) << 1) ^ static_cast<size_t>(k.booking);
  }
};

void AddOrderRow(DayTotals& day, const std::string& date, Money total, Money cost) {
  std::vector<DayTotals::Month>& months = day.months;
  // Characters 5 and 6 of "yyyy-MM-…" are the month; a shorter text gives an empty month code.
  // Months are appended in the order first seen.
  const std::string yue = date.size() >= 7 ? date.substr(5, 2) : std::string();
  auto m =
      std::find_if(months.begin(), months.end(), [&](const DayTotals::Month& x) { return x.yue == yue; });
  if (m == months.end()) m = months.insert(months.end(), DayTotals::Month{yue, 0, {}, {}});
  ++m->orders;
  m->total += total;
  m->cost += cost;
}

// max(rowid) of an empty table is NULL, read as 0.
int64_t LastRowid(db::Connection& conn, const char* table) {
  Statement st = conn.prepare(std::string("SELECT max(rowid) FROM ") + table);
  return st.step() && !st.isNull(0) ? st.getInt(0) : 0;
}

}  // namespace

RowsSeen LastRows(db::Connection& conn) {
  return {LastRowid(conn, "orderlist"), LastRowid(conn, "recharge_his")};
}

// Reads every row after the rowids seen, in rowid order, advancing the returned rowids past rows
// of other days too, so the next call with the result starts after them; only rows dated in the
// day add to its totals.
RowsSeen AddRowsAfter(db::Connection& conn, const QDate& date, const RowsSeen& seen, DayTotals& day) {
  const db::Period p = db::DayPeriod(date);
  const auto inDay = [&](const std::string& text) { return text >= p.from && text < p.to; };
  RowsSeen now = seen;
  {
    Statement st = conn.prepare(
        "SELECT rowid, order_date, total_money, total_cost FROM orderlist WHERE rowid > ? ORDER BY rowid");
    st.bind(1, seen.order);
    while (st.step()) {
      now.order = st.getInt(0);
      const std::string text = st.getString(1);
      if (inDay(text)) AddOrderRow(day, text, ColumnUnits(st, 2), ColumnUnits(st, 3));
    }
  }
  Statement st = conn.prepare(
      "SELECT rowid, recharge_date, recharge, gifts FROM recharge_his WHERE rowid > ? ORDER BY rowid");
  st.bind(1, seen.recharge);
  while (st.step()) {
    now.recharge = st.getInt(0);
    if (!inDay(st.getString(1))) continue;
    day.recharge += ColumnUnits(st, 2);
    day.gifts += ColumnUnits(st, 3);
  }
  return now;
}

// A NaN or infinite quantity gives zero units; others are rounded to the nearest unit and clamped
// to ±kQuantityHeld before the cast.
ExactQuantity ExactQuantity::Of(double quantity) {
  ExactQuantity q;
  if (!std::isfinite(quantity)) return q;
  const double scaled = std::clamp(std::round(quantity * kQuantityScale), -kQuantityHeld, kQuantityHeld);
  q.units_ = static_cast<QuantityUnits>(scaled);
  return q;
}

double ExactQuantity::toDouble() const { return static_cast<double>(units_) / kQuantityScale; }

std::vector<DayTotals> ReadDayTotals(db::Connection& conn, const QDate& first, const QDate& last) {
  // An invalid or reversed range gives no days and runs no query.
  if (!first.isValid() || !last.isValid() || last < first) return {};
  const Days days(first, last);
  std::vector<DayTotals> out(days.size());
  {
    Statement st = conn.prepare(
        "SELECT order_date, total_money, total_cost FROM orderlist WHERE order_date >= ?1 AND order_date < "
        "?2");
    db::BindPeriod(st, 1, days.period());
    while (st.step()) {
      const std::string date = st.getString(0);
      AddOrderRow(out[days.of(date)], date, ColumnUnits(st, 1), ColumnUnits(st, 2));
    }
  }
  // One pass over the recharges for the whole range.
  Statement st = conn.prepare(
      "SELECT recharge_date, recharge, gifts FROM recharge_his WHERE recharge_date >= ?1 AND recharge_date < "
      "?2");
  db::BindPeriod(st, 1, days.period());
  while (st.step()) {
    DayTotals& d = out[days.of(st.getString(0))];
    d.recharge += ColumnUnits(st, 1);
    d.gifts += ColumnUnits(st, 2);
  }
  return out;
}

std::optional<std::vector<DaySales>> ReadDaySales(db::Connection& conn, const QDate& first, const QDate& last,
                                                  std::vector<QDate>* oddDays) {
  // An invalid range gives an empty list, not nullopt.
  if (!first.isValid() || !last.isValid() || last < first) return std::vector<DaySales>();
  const Days days(first, last);
  const PeriodCount count(conn, days.period(), QString());
  const std::vector<PeriodOrder>& orders = count.orders();

  std::vector<std::string> numberDays;
  numberDays.reserve(days.size());
  for (const QDate& d : days.dates) numberDays.push_back(NumberDay(d));
  std::vector<uint32_t> dayOf(orders.size());
  std::vector<char> odd(days.size(), 0);
  bool anyOdd = false;
  for (size_t i = 0; i < orders.size(); ++i) {
    const size_t day = days.of(orders[i].date());
    dayOf[i] = static_cast<uint32_t>(day);
    // Marks the day of every order whose number does not name that day.
    if (!NumberNamesDay(orders[i].orderId, numberDays[day])) odd[day] = anyOdd = true;
  }
  // One odd order anywhere refuses the whole span; the odd days are appended in ascending order
  // when oddDays is given.
  if (anyOdd) {
    if (oddDays)
      for (size_t d = 0; d < days.size(); ++d)
        if (odd[d]) oddDays->push_back(days.dates[d]);
    return std::nullopt;
  }

  std::vector<DaySales> out(days.size());
  // Sellers per day, and each order's.
  std::vector<std::map<std::pair<bool, std::string>, uint32_t>> sellerIndex(days.size());
  std::vector<uint32_t> sellerOf(orders.size());
  std::vector<std::map<std::pair<uint32_t, std::string>, DaySales::Sales>> sales(days.size());
  for (size_t i = 0; i < orders.size(); ++i) {
    const PeriodOrder& o = orders[i];
    const uint32_t day = dayOf[i];
    // Sellers are keyed by the null flag and name, so a NULL seller and an empty name stay apart;
    // each gets the next index in the day's sellers, in the order first seen.
    auto [it, added] = sellerIndex[day].try_emplace({o.sellerNull, o.sellerNull ? std::string() : o.seller},
                                                    static_cast<uint32_t>(out[day].sellers.size()));
    if (added) out[day].sellers.push_back({it->first.second, o.sellerNull});
    sellerOf[i] = it->second;
    // Bookings still register their seller, which their lines need, but add nothing to the sales.
    if (o.booking) continue;
    DaySales::Sales& s = sales[day][{it->second, std::string(o.day())}];
    s.total += o.totalMoney;
    s.profit += o.profit();
    s.ticheng += o.ticheng;
  }
  std::vector<std::unordered_map<LineKey, DaySales::Lines, LineKeyHash>> lines(days.size());
  count.forEachLine([&](const PeriodLine& l) {
    // The line's order lies in the orders vector, so the pointer difference is its index into
    // dayOf and sellerOf.
    const size_t oi = static_cast<size_t>(l.order - orders.data());
    const LineKey key{l.goodsIdNull ? 0 : l.goodsId, l.goodsIdNull, l.isBooking(), sellerOf[oi]};
    DaySales::Lines& s = lines[dayOf[oi]][key];
    s.amount += l.amount;
    s.subtotal += l.subtotal;
    s.ticheng += l.ticheng;
  });
  // Sales come out in map order (seller index, then day text); lines are sorted with the null
  // goods first, since !goodsNull is false for them, then by id, seller and booking.
  for (size_t d = 0; d < days.size(); ++d) {
    for (auto& [key, s] : sales[d]) {
      s.seller = key.first;
      s.day = key.second;
      out[d].sales.push_back(std::move(s));
    }
    std::vector<DaySales::Lines>& v = out[d].lines;
    v.reserve(lines[d].size());
    for (auto& [key, s] : lines[d]) {
      s.goodsId = key.goodsId;
      s.goodsNull = key.goodsNull;
      s.booking = key.booking;
      s.seller = key.seller;
      v.push_back(s);
    }
    std::sort(v.begin(), v.end(), [](const DaySales::Lines& a, const DaySales::Lines& b) {
      return std::make_tuple(!a.goodsNull, a.goodsId, a.seller, a.booking) <
             std::make_tuple(!b.goodsNull, b.goodsId, b.seller, b.booking);
    });
  }
  return out;
}

// The null bucket is created on first use with id 0; real ids get their own entry, which is given
// its id when first added.
void GoodsTotals::add(int64_t id, bool isNull, ExactQuantity amount, Money subtotal, Money ticheng) {
  GoodsTotal* t = nullptr;
  if (isNull) {
    if (!null_) null_ = GoodsTotal{0, true, {}, {}, {}};
    t = &*null_;
  } else {
    auto [it, added] = byId_.try_emplace(id);
    if (added) it->second.id = id;
    t = &it->second;
  }
  t->amount += amount;
  t->subtotal += subtotal;
  t->ticheng += ticheng;
}

// The null total comes first, then the real ids in ascending order.
std::vector<GoodsTotal> GoodsTotals::sorted() const {
  std::vector<GoodsTotal> out;
  out.reserve(byId_.size() + 1);
  if (null_) out.push_back(*null_);
  const size_t from = out.size();
  for (const auto& [id, t] : byId_) out.push_back(t);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
            [](const GoodsTotal& a, const GoodsTotal& b) { return a.id < b.id; });
  return out;
}

}  // namespace shop::bo::stats
