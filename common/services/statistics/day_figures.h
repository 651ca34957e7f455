#pragma once
// The statistics of a period as the sum of its days. A figure over many
// days is added up from what each day holds (its orders' sums per seller,
// its lines' sums per goods), so the days a reader keeps (kept_figures.h)
// and the days it reads now give one and the same figure. Quantities are
// added exactly (ExactQuantity), so the order of the terms never shows.
//
// Days are the text ranges of db::DayPeriod: an order belongs to the day
// whose range holds its order_date, a recharge likewise by recharge_date.
#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo::stats {

class PeriodCount;

__extension__ typedef __int128 QuantityUnits;

// A sum of quantities that does not depend on the order of its terms: each
// quantity is taken to the nearest 2^-48 (far finer than any quantity a shop
// types) and the units are added exactly.
class ExactQuantity {
 public:
  ExactQuantity() = default;
  static ExactQuantity Of(double quantity);
  ExactQuantity& operator+=(ExactQuantity o) {
    units_ += o.units_;
    return *this;
  }
  ExactQuantity& operator+=(double quantity) { return *this += Of(quantity); }
  double toDouble() const;
  bool operator==(const ExactQuantity&) const = default;

 private:
  QuantityUnits units_ = 0;
};

// Every order and recharge of one day, card fees and recharges included.
struct DayTotals {
  // By the month of order_date as written (characters 6 and 7), as the year
  // report groups them; one entry on any sound day.
  struct Month {
    std::string yue;
    int64_t orders = 0;
    Money total, cost;
  };
  std::vector<Month> months;
  Money recharge, gifts;
};

// What the sales figures need of one day: its count (PeriodCount) summed.
struct DaySales {
  struct Seller {
    std::string name;
    bool isNull = false;
  };
  std::vector<Seller> sellers;  // of the day's orders, each once
  // Orders without card fees and recharges, per seller and date text (the
  // first ten characters of order_date: the month page's rows).
  struct Sales {
    uint32_t seller = 0;
    std::string day;
    Money total, profit, ticheng;
  };
  std::vector<Sales> sales;
  // Line sums per goods, seller (of the order the line counts for) and kind;
  // ordered NULL goods first, then by goods id, seller, kind.
  struct Lines {
    int64_t goodsId = 0;
    bool goodsNull = false;
    bool booking = false;  // on "bk" or "cz"
    uint32_t seller = 0;
    ExactQuantity amount;
    Money subtotal, ticheng;
  };
  std::vector<Lines> lines;
};

// The days first..last (both included), one entry per day.
std::vector<DayTotals> ReadDayTotals(db::Connection& conn, const QDate& first, const QDate& last);

// How far a read of orderlist and recharge_his went: the last rowid of each.
struct RowsSeen {
  int64_t order = 0, recharge = 0;
};
RowsSeen LastRows(db::Connection& conn);
// Adds to `day`, the totals of `date`, the rows of that day after `seen`
// (rows are added at the end, their change marks say when not); returns
// how far it read.
RowsSeen AddRowsAfter(db::Connection& conn, const QDate& date, const RowsSeen& seen, DayTotals& day);

// The days first..last from one count of the whole range, split by day. A
// day stands alone only where every order's number names its own day (the
// number is the time it was taken, its first digit the year's last): then
// no number is shared across days and each day's sums equal a count of that
// day alone. Otherwise nullopt, with the days that hold such an order in
// `oddDays`: the period must be counted whole.
std::optional<std::vector<DaySales>> ReadDaySales(db::Connection& conn, const QDate& first, const QDate& last,
                                                  std::vector<QDate>* oddDays = nullptr);

// Sums per goods, from days or from a count: what a goods-based figure adds
// up, whichever way it was read. Costs nothing per goods id no line names.
struct GoodsTotal {
  int64_t id = 0;
  bool isNull = false;
  ExactQuantity amount;
  Money subtotal, ticheng;
};
class GoodsTotals {
 public:
  void add(int64_t id, bool isNull, ExactQuantity amount, Money subtotal, Money ticheng);
  // NULL first, then by id.
  std::vector<GoodsTotal> sorted() const;
  bool empty() const { return byId_.empty() && !null_; }

 private:
  std::unordered_map<int64_t, GoodsTotal> byId_;
  std::optional<GoodsTotal> null_;
};

}  // namespace shop::bo::stats
