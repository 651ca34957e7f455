#pragma once
// Day and period ranges of the sales queries, and exact sums of money columns.
// A range is bound as `order_date >= ? AND order_date < ?`: the index on
// order_date serves it (date(order_date) would read every row) and the end
// texts come from the Clock, so tests pin them. Sums are taken as whole
// ten-thousandths, so adding many REAL amounts drifts by no fraction of a fen.
#include <QDate>
#include <QDateTime>
#include <string>
#include <string_view>

#include "common/core/text/money.h"

namespace shop {
class Clock;
}

namespace shop::db {

class Statement;

// From `from` (included) up to `to` (not included), as order_date texts.
// Day texts "yyyy-MM-dd" take in every time of that day, because
// "2026-12-16 23:59:59" sorts before "2026-12-17".
struct Period {
  std::string from;
  std::string to;
  bool operator==(const Period&) const = default;
};

// The whole days `first` through `last` (an empty range when last < first).
Period DaysPeriod(const QDate& first, const QDate& last);
Period DayPeriod(const QDate& day);
// The calendar month of `day`.
Period MonthPeriod(const QDate& day);
// Today of the clock.
Period TodayPeriod(const Clock& clock);
// From one moment up to another, "yyyy-MM-dd hh:mm:ss" texts.
Period MomentsPeriod(const QDateTime& from, const QDateTime& to);

// "<column> >= ? AND <column> < ?"; the column name is the program's own.
std::string PeriodCondition(std::string_view column = "order_date");
// Binds the range at `index` and `index + 1`; returns the next free index.
int BindPeriod(Statement& st, int index, const Period& period);

// "sum(CAST(round(ifnull(<expr>,0)*10000) AS INTEGER))": the exact sum of a
// money column (or expression of the program's own) in ten-thousandths.
std::string ExactSum(std::string_view expr);
// Reads an ExactSum column: NULL (no rows) is zero.
Money ExactSumValue(const Statement& st, int col);

}  // namespace shop::db
