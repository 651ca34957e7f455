/*
 * Turns dates and moments into half-open order_date text ranges, builds and binds the matching
 * condition, and sums money columns as integer ten-thousandths read back as Money.
 */
#include "common/core/db/period.h"

#include "common/core/clock.h"
#include "common/core/db/connection.h"

namespace shop::db {
namespace {

std::string DayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

}  // namespace

Period DaysPeriod(const QDate& first, const QDate& last) {
  // A reversed range sets `to` equal to `from`, so the condition matches no row: first 2026-03-05
  // and last 2026-03-04 give "2026-03-05" to "2026-03-05".
  if (last < first) return {DayText(first), DayText(first)};
  // The end is the day after `last`, so every time on `last` falls inside: last 2026-03-31 gives
  // an end of "2026-04-01".
  return {DayText(first), DayText(last.addDays(1))};
}

Period DayPeriod(const QDate& day) { return DaysPeriod(day, day); }

Period MonthPeriod(const QDate& day) {
  const QDate first(day.year(), day.month(), 1);
  // The end is the next month's first day: any day of 2026-12 gives "2026-12-01" to "2027-01-01".
  return {DayText(first), DayText(first.addMonths(1))};
}

Period TodayPeriod(const Clock& clock) { return DayPeriod(clock.nowLocal().date()); }

Period MomentsPeriod(const QDateTime& from, const QDateTime& to) {
  const QString f = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  return {from.toString(f).toStdString(), to.toString(f).toStdString()};
}

std::string PeriodCondition(std::string_view column) {
  std::string c(column);
  return c + " >= ? AND " + c + " < ?";
}

int BindPeriod(Statement& st, int index, const Period& period) {
  st.bind(index, period.from);
  st.bind(index + 1, period.to);
  return index + 2;
}

std::string ExactSum(std::string_view expr) {
  return "sum(CAST(round(ifnull(" + std::string(expr) + ",0)*10000) AS INTEGER))";
}

Money ExactSumValue(const Statement& st, int col) {
  if (st.isNull(col)) return Money();
  return Money::FromUnits(st.getInt(col));
}

}  // namespace shop::db
