#include "common/services/statistics/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"

namespace shop::bo::stats {

namespace {

using db::Statement;

// How well an order fits a "bk"/"cz" line of its number: a booking carries the
// line's amount, no user, card "0" or none, and no cost.
int BookingFit(const PeriodOrder& o, Money lineAmount) {
  int fit = 0;
  if (o.totalMoney == lineAmount) fit += 8;
  if (o.sellerNull) fit += 4;
  if (o.cardIdNull || o.cardId == "0") fit += 2;
  if (o.totalCost.isZero()) fit += 1;
  return fit;
}

// Order numbers to a value (an order's index, a row): an open-addressing
// table, since a node per order costs more than reading a year of them.
class NumberIndex {
 public:
  // The value kept for number: the given one when it is new.
  int64_t insert(std::string_view number, int64_t value, bool* added = nullptr) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t h = std::hash<std::string_view>{}(number);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const int32_t e = slots_[i];
      if (e < 0) {
        slots_[i] = static_cast<int32_t>(entries_.size());
        entries_.push_back({h, std::string(number), value});
        if (added) *added = true;
        return value;
      }
      const Entry& x = entries_[static_cast<size_t>(e)];
      if (x.hash == h && x.number == number) {
        if (added) *added = false;
        return x.value;
      }
    }
  }
  std::optional<int64_t> find(std::string_view number) const {
    if (slots_.empty()) return std::nullopt;
    const uint64_t h = std::hash<std::string_view>{}(number);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const int32_t e = slots_[i];
      if (e < 0) return std::nullopt;
      const Entry& x = entries_[static_cast<size_t>(e)];
      if (x.hash == h && x.number == number) return x.value;
    }
  }

 private:
  struct Entry {
    uint64_t hash;
    std::string number;
    int64_t value;
  };
  void grow() {
    const size_t n = std::max<size_t>(1024, slots_.size() * 2);
    slots_.assign(n, -1);
    mask_ = n - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      size_t i = entries_[e].hash & mask_;
      while (slots_[i] >= 0) i = (i + 1) & mask_;
      slots_[i] = static_cast<int32_t>(e);
    }
  }
  std::vector<int32_t> slots_;
  std::vector<Entry> entries_;
  size_t mask_ = 0;
};

}  // namespace

// As ExactSum's CAST(round(ifnull(x, 0) * 10000) AS INTEGER) rounds (halves
// away from zero), here instead of in the statement, which would evaluate it
// per column.
Money ColumnUnits(const Statement& st, int col) {
  const double scaled = st.getDouble(col) * 10000;  // NULL reads 0
  if (!std::isfinite(scaled)) return Money();
  if (scaled >= 9.2e18) return Money::FromUnits(INT64_MAX);
  if (scaled <= -9.2e18) return Money::FromUnits(-INT64_MAX);
  return Money::FromUnits(std::llround(scaled));
}

int BestBookingFit(const std::vector<const PeriodOrder*>& members, Money lineAmount) {
  // The order that fits the line best, an unmarked one first; more such
  // lines than orders all fall on bookings.
  int best = -1, bestFit = -1;
  for (const bool unmarkedOnly : {true, false}) {
    for (size_t m = 0; m < members.size(); ++m) {
      if (unmarkedOnly && members[m]->booking) continue;
      const int fit = BookingFit(*members[m], lineAmount);
      if (fit > bestFit) {
        best = static_cast<int>(m);
        bestFit = fit;
      }
    }
    if (best >= 0) break;
  }
  return best;
}

std::vector<int> SplitLinesAmongSales(const std::vector<Money>& lineAmounts,
                                      const std::vector<Money>& saleTotals) {
  const size_t n = lineAmounts.size(), m = saleTotals.size();
  std::vector<int> owner(n, 0);
  if (n == 0 || m <= 1) return owner;
  // A number holds a handful of lines; a file far off that (an import that
  // gave one number to a day) keeps them on its first sale.
  if (static_cast<double>(n + 1) * static_cast<double>(n + 1) * static_cast<double>(m) > 2e7) return owner;
  // Amounts held to a hundred million yuan and sums held below kBig, so no
  // file's values overflow the arithmetic.
  static constexpr int64_t kHold = int64_t{1'000'000'000'000};
  constexpr int64_t kBig = int64_t{4'000'000'000'000'000'000};
  const auto held = [](Money v) { return std::clamp<int64_t>(v.units(), -kHold, kHold); };
  std::vector<int64_t> prefix(n + 1, 0);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + held(lineAmounts[i]);
  constexpr int64_t kNone = INT64_MAX;
  // cost[k][j]: the least difference with the first j lines on the first k sales.
  std::vector<std::vector<int64_t>> cost(m + 1, std::vector<int64_t>(n + 1, kNone));
  std::vector<std::vector<size_t>> from(m + 1, std::vector<size_t>(n + 1, 0));
  cost[0][0] = 0;
  for (size_t k = 1; k <= m; ++k) {
    const int64_t total = held(saleTotals[k - 1]);
    for (size_t j = 0; j <= n; ++j) {
      for (size_t i = 0; i <= j; ++i) {
        if (cost[k - 1][i] == kNone) continue;
        const int64_t run = prefix[j] - prefix[i];
        const int64_t c = std::min(kBig, cost[k - 1][i] + (run > total ? run - total : total - run));
        if (c < cost[k][j]) {
          cost[k][j] = c;
          from[k][j] = i;
        }
      }
    }
  }
  size_t j = n;
  for (size_t k = m; k >= 1; --k) {
    const size_t i = from[k][j];
    for (size_t l = i; l < j; ++l) owner[l] = static_cast<int>(k - 1);
    j = i;
  }
  return owner;
}

std::string SellerFilterText(const QString& seller) {
  const QString s = seller.trimmed();
  return s == QString::fromUtf8(kAllSellers) ? std::string() : s.toStdString();
}

std::string PeriodCount::OrdersSql() {
  return "SELECT o.rowid, o.order_id, o.order_date, o.total_money, o.total_cost, o.ticheng, o.cash, "
         "o.yinlian, "
         "o.weixin, o.zhifb, o.wxtransfer, o.alitransfer, o.card_id, o.seller, o.sales_id FROM orderlist o "
         "WHERE o.order_date >= ?1 AND o.order_date < ?2";
}

std::string PeriodCount::BookingLinesSql() {
  // The numbers of a period lie in one text range; the few bookings in it are
  // matched to the period's orders in code.
  return "SELECT d.order_id, d.detail_id, d.subtotal FROM order_detail d "
         "WHERE d.barcode IN ('bk', 'cz') AND d.order_id >= ?1 AND d.order_id <= ?2";
}

std::string PeriodCount::NumberLinesSql() {
  return "SELECT d.detail_id, d.barcode, d.subtotal FROM order_detail d WHERE d.order_id = ?1 ORDER BY "
         "d.detail_id";
}

std::string PeriodCount::LinesSql() {
  return "SELECT o.rowid, d.detail_id, d.barcode, d.goods_id, d.amount, d.subtotal, d.ticheng, d.order_id, "
         "o.order_date "
         "FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id "
         "WHERE o.order_date >= ?1 AND o.order_date < ?2";
}

PeriodCount::PeriodCount(db::Connection& conn, const db::Period& period, const QString& seller,
                         CountScope scope)
    : conn_(conn), period_(period), seller_(SellerFilterText(seller)), scope_(scope) {
  if (scope_ == CountScope::LinesOnly) return;
  readOrders();
  markBookings();
  placeSharedLines();
}

void PeriodCount::readOrders() {
  {
    // The count from the date index alone: the list is made once, never
    // moved while it grows (a year holds some hundred thousand orders).
    Statement n = conn_.prepare("SELECT count(*) FROM orderlist WHERE " + db::PeriodCondition());
    db::BindPeriod(n, 1, period_);
    if (n.step()) orders_.reserve(static_cast<size_t>(std::max<int64_t>(0, n.getInt(0))));
  }
  Statement st = conn_.prepare(OrdersSql());
  db::BindPeriod(st, 1, period_);
  while (st.step()) {
    PeriodOrder o;
    o.rowid = st.getInt(0);
    o.orderId = st.getString(1);
    o.orderDate.assign(st.getString(2));
    o.totalMoney = ColumnUnits(st, 3);
    o.totalCost = ColumnUnits(st, 4);
    o.ticheng = ColumnUnits(st, 5);
    o.cash = ColumnUnits(st, 6);
    o.yinlian = ColumnUnits(st, 7);
    o.weixin = ColumnUnits(st, 8);
    o.zhifb = ColumnUnits(st, 9);
    o.wxtransfer = ColumnUnits(st, 10);
    o.alitransfer = ColumnUnits(st, 11);
    o.cardIdNull = st.isNull(12);
    o.cardId = st.getString(12);
    o.sellerNull = st.isNull(13);
    o.seller = st.getString(13);
    o.salesIdNull = st.isNull(14);
    o.salesId = st.getInt(14);
    o.passes = seller_.empty() || (!o.sellerNull && o.seller == seller_);
    orders_.push_back(std::move(o));
  }
}

void PeriodCount::markBookings() {
  const int n = static_cast<int>(orders_.size());
  firstOfNumber_.assign(orders_.size(), 0);
  groupOf_.assign(orders_.size(), -1);
  if (n == 0) return;
  // Which orders share a number.
  NumberIndex first;
  const std::string* low = &orders_[0].orderId;
  const std::string* high = low;
  for (int i = 0; i < n; ++i) {
    const std::string& id = orders_[i].orderId;
    if (id < *low) low = &id;
    if (*high < id) high = &id;
    bool added = false;
    const int f = static_cast<int>(first.insert(id, i, &added));
    if (added) {
      firstOfNumber_[i] = 1;
      continue;
    }
    int& g = groupOf_[f];
    if (g < 0) {
      g = static_cast<int>(groups_.size());
      groups_.push_back({{f}});
    }
    groups_[g].members.push_back(i);
    groupOf_[i] = g;
  }

  struct BookingLine {
    int order;  // first order of the number
    int64_t detailId;
    Money amount;
  };
  std::vector<BookingLine> lines;
  {
    Statement st = conn_.prepare(BookingLinesSql());
    st.bind(1, *low).bind(2, *high);
    while (st.step()) {
      const std::optional<int64_t> f = first.find(st.getString(0));
      if (!f) continue;  // an order of another period
      lines.push_back({static_cast<int>(*f), st.getInt(1), ColumnUnits(st, 2)});
    }
  }
  std::sort(lines.begin(), lines.end(), [](const BookingLine& a, const BookingLine& b) {
    return a.order != b.order ? a.order < b.order : a.detailId < b.detailId;
  });
  for (const BookingLine& l : lines) {
    const int g = groupOf_[l.order];
    if (g < 0) {
      orders_[l.order].booking = true;
      continue;
    }
    std::vector<const PeriodOrder*> members;
    for (const int m : groups_[g].members) members.push_back(&orders_[m]);
    const int best = groups_[g].members[static_cast<size_t>(BestBookingFit(members, l.amount))];
    orders_[best].booking = true;
    lineOwner_[l.detailId] = best;
  }
}

void PeriodCount::placeSharedLines() {
  if (groups_.empty()) return;
  Statement st = conn_.prepare(NumberLinesSql());
  for (Group& g : groups_) {
    std::sort(g.members.begin(), g.members.end(),
              [this](int a, int b) { return orders_[a].rowid < orders_[b].rowid; });
    std::vector<int> sales;
    std::vector<Money> totals;
    for (const int m : g.members) {
      if (orders_[m].booking) continue;
      sales.push_back(m);
      totals.push_back(orders_[m].totalMoney);
    }
    // The number's lines that no booking took, in the order they were saved.
    std::vector<int64_t> ids;
    std::vector<Money> amounts;
    st.bind(1, orders_[g.members.front()].orderId);
    while (st.step()) {
      const int64_t id = st.getInt(0);
      if (lineOwner_.count(id)) continue;
      ids.push_back(id);
      amounts.push_back(ColumnUnits(st, 2));
    }
    st.reset();
    // Without a sale (bookings only), a stray line stays on the number's first order.
    if (sales.empty()) {
      for (const int64_t id : ids) lineOwner_[id] = g.members.front();
      continue;
    }
    const std::vector<int> owner = SplitLinesAmongSales(amounts, totals);
    for (size_t i = 0; i < ids.size(); ++i) lineOwner_[ids[i]] = sales[static_cast<size_t>(owner[i])];
  }
}

int PeriodCount::indexOfRowid(int64_t rowid) const {
  if (rowidIndex_.empty()) {
    rowidIndex_.reserve(orders_.size());
    for (size_t i = 0; i < orders_.size(); ++i) rowidIndex_.emplace(orders_[i].rowid, static_cast<int>(i));
  }
  const auto it = rowidIndex_.find(rowid);
  return it == rowidIndex_.end() ? -1 : it->second;
}

namespace {

void ReadLine(const Statement& st, PeriodLine& line, std::string& barcode) {
  line.detailId = st.getInt(1);
  line.barcodeNull = st.isNull(2);
  barcode = st.getString(2);
  line.barcode = barcode;
  line.goodsIdNull = st.isNull(3);
  line.goodsId = st.getInt(3);
  line.amount = st.getDouble(4);
  line.subtotal = ColumnUnits(st, 5);
  line.ticheng = ColumnUnits(st, 6);
}

}  // namespace

void PeriodCount::forEachLineAlone(const std::function<void(const PeriodLine&)>& visit) const {
  Statement st = conn_.prepare(LinesSql());
  db::BindPeriod(st, 1, period_);
  // A number's lines come once with each of its orders: the first order of
  // the number seen takes them.
  NumberIndex first;
  int64_t lastRowid = 0;
  bool started = false, take = false;
  PeriodLine line;
  std::string barcode, orderDate;
  while (st.step()) {
    const int64_t rowid = st.getInt(0);
    if (!started || rowid != lastRowid) {
      started = true;
      lastRowid = rowid;
      take = first.insert(st.getString(7), rowid) == rowid;
      orderDate = st.getString(8);
    }
    if (!take) continue;
    ReadLine(st, line, barcode);
    line.orderDate = orderDate;
    visit(line);
  }
}

void PeriodCount::forEachLine(const std::function<void(const PeriodLine&)>& visit) const {
  if (scope_ == CountScope::LinesOnly) {
    forEachLineAlone(visit);
    return;
  }
  Statement st = conn_.prepare(LinesSql());
  db::BindPeriod(st, 1, period_);
  // The join walks the orders in the order they were read; the cursor
  // follows it and falls back to a look-up should the two ever differ.
  size_t cursor = 0;
  bool lookUp = false;
  int64_t lastRowid = 0;
  int current = -1;
  bool started = false;
  PeriodLine line;
  std::string barcode, orderDate;
  while (st.step()) {
    const int64_t rowid = st.getInt(0);
    if (!started || rowid != lastRowid) {
      started = true;
      lastRowid = rowid;
      if (!lookUp) {
        while (cursor < orders_.size() && orders_[cursor].rowid != rowid) ++cursor;
        lookUp = cursor == orders_.size();
      }
      current = lookUp ? indexOfRowid(rowid) : static_cast<int>(cursor);
      orderDate = st.getString(8);
    }
    // A number's lines come once with each of its orders: the first takes them.
    if (current < 0 || !firstOfNumber_[static_cast<size_t>(current)]) continue;
    ReadLine(st, line, barcode);
    line.orderDate = orderDate;
    int owner = current;
    if (groupOf_[static_cast<size_t>(current)] >= 0) {
      // Placed by placeSharedLines; the read transaction keeps out a line saved since.
      const auto it = lineOwner_.find(line.detailId);
      if (it != lineOwner_.end()) owner = it->second;
    }
    line.order = &orders_[static_cast<size_t>(owner)];
    line.passes = line.order->passes;
    visit(line);
  }
}

const GoodsFacts& GoodsFactsList::of(int64_t id) const {
  static const GoodsFacts kNone;
  const auto it = std::lower_bound(ids.begin(), ids.end(), id);
  if (it == ids.end() || *it != id) return kNone;
  return facts[static_cast<size_t>(it - ids.begin())];
}

GoodsFactsList ReadGoods(db::Connection& conn, std::vector<int64_t> goodsIds, unsigned columns) {
  std::sort(goodsIds.begin(), goodsIds.end());
  goodsIds.erase(std::unique(goodsIds.begin(), goodsIds.end()), goodsIds.end());
  GoodsFactsList out;
  out.facts.resize(goodsIds.size());
  out.ids = std::move(goodsIds);
  const std::vector<int64_t>& ids = out.ids;
  if (ids.empty()) return out;
  // Only the columns asked for; the others read as NULL and cost nothing.
  auto column = [columns](unsigned kind, const char* name) {
    return std::string(columns & kind ? name : "NULL");
  };
  const std::string select =
      "SELECT goods_id, " + column(kGoodsNameBarcode, "barcode") + ", " + column(kGoodsNameBarcode, "name") +
      ", " + column(kGoodsClass, "class_name") + ", " + column(kGoodsDetails, "guige") + ", " +
      column(kGoodsDetails, "goods_no") + ", " + column(kGoodsDetails, "price") + " FROM goods ";
  auto read = [](const Statement& st, GoodsFacts& g) {
    auto optionalText = [&st](int col) -> std::optional<std::string> {
      if (st.isNull(col)) return std::nullopt;
      return st.getString(col);
    };
    g.found = true;
    g.barcode = optionalText(1);
    g.name = optionalText(2);
    g.className = optionalText(3);
    g.guige = st.getString(4);
    g.goodsNo = st.getString(5);
    g.price = ColumnUnits(st, 6);
  };
  // Where the ids sold cover much of their range (a month of a big shop),
  // one walk over the range costs less than a look-up each.
  const uint64_t span = static_cast<uint64_t>(ids.back()) - static_cast<uint64_t>(ids.front());
  if (ids.size() >= 64 && span / 4 <= ids.size()) {
    Statement st = conn.prepare(select + "WHERE goods_id >= ?1 AND goods_id <= ?2 ORDER BY goods_id");
    st.bind(1, ids.front()).bind(2, ids.back());
    size_t next = 0;
    while (st.step() && next < ids.size()) {
      const int64_t id = st.getInt(0);
      // Rows come in id order: step through the ids alongside.
      while (next < ids.size() && ids[next] < id) ++next;
      if (next < ids.size() && ids[next] == id) read(st, out.facts[next]);
    }
  } else {
    // In id order the look-ups walk the table's pages once, front to back.
    Statement st = conn.prepare(select + "WHERE goods_id = ?");
    for (size_t i = 0; i < ids.size(); ++i) {
      st.bind(1, ids[i]);
      if (st.step()) read(st, out.facts[i]);
      st.reset();
    }
  }
  return out;
}

// ---- small shared texts ------------------------------------------------------

QString MonthPeriodText(const QDate& from, const QDate& to) {
  const QString f = QStringLiteral("yyyy年MM月");
  if (from.year() != to.year() || from.month() != to.month())
    return from.toString(f) + QStringLiteral("-") + to.toString(f);
  return to.toString(f);
}

std::optional<int> ParseYearText(const QString& text, int currentYear) {
  const QString t = text.trimmed();
  if (t == QStringLiteral("本年度")) return currentYear;
  const std::optional<int64_t> n = ParseWholeNumber(t.toStdString());
  if (!n || *n < 1 || *n > 9999) return std::nullopt;
  return static_cast<int>(*n);
}

QString ProfitRateText(Money profit, Money sales) {
  if (sales.isZero()) return QStringLiteral("0.00");
  return QString::fromStdString(MoneyText(profit.toDouble() / sales.toDouble() * 100));
}

QStringList YearChoices(int currentYear) {
  QStringList out{QStringLiteral("本年度")};
  for (int y = 2014; y <= std::max(currentYear, 2014); ++y) out << QString::number(y);
  return out;
}

double MarginRate(Money gain, Money sale) {
  return sale.isZero() ? 0 : gain.toDouble() / sale.toDouble() * 100;
}

QString RateText(const QVariant& rate) {
  if (!rate.isValid() || rate.isNull()) return QStringLiteral("100.00%");
  return QString::fromStdString(MoneyText(rate.toDouble())) + QStringLiteral("%");
}

QStringList SellerChoices(db::Connection& conn) {
  QStringList out{QString::fromUtf8(kAllSellers)};
  Statement st = conn.prepare("SELECT seller FROM seller ORDER BY rowid");
  while (st.step()) out << QString::fromStdString(st.text(0));
  return out;
}

QString QuantityText(double amount) {
  const std::optional<int64_t> tenths = RoundToScaled(amount, 1);
  if (!tenths) return QStringLiteral("0.0");
  const int64_t v = *tenths;
  const int64_t a = v < 0 ? -v : v;
  return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(a / 10).arg(a % 10);
}

}  // namespace shop::bo::stats
