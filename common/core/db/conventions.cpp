/*
 * Implements the shop database's storage conventions on plain values, except for the order-count
 * and order-number lookups, which read orderlist through a Connection. OrderNo formats a time, and
 * TakeOrderNo advances that time until the number is free.
 */
#include "common/core/db/conventions.h"

#include <QTimeZone>
#include <cmath>
#include <cstdlib>

#include "common/core/db/connection.h"

namespace shop::db {

bool FlagIsYes(const std::string& text) {
  // A whole-number conversion with default 0: only a clean "-1" is yes.
  std::string t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  t = t.substr(i);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtol must consume the whole trimmed text: " -1 " and "-01" are yes, while "-1.0" stops at
  // '.' and "1" parses to 1, so both are no.
  long v = std::strtol(t.c_str(), &end, 10);
  return end && *end == '\0' && v == -1;
}

// Example: addup 100 and exchange 20.7 give 100 - 20 = 80.
double AvailablePoints(double addup, double exchange) { return addup - std::trunc(exchange); }

Money StoredValuePart(Money total, Money cash, Money yinlian, Money weixin, Money zhifb, Money wxtransfer,
                      Money alitransfer) {
  return total - cash - yinlian - weixin - zhifb - wxtransfer - alitransfer;
}

QString BirthdayText(int month, int day) { return QString("%1月%2日").arg(month).arg(day); }

QString TimeSlotNow(const QDateTime& utcNow) {
  return utcNow.toUTC().toTimeZone(QTimeZone(8 * 3600)).toString("hh:mm:ss");
}

bool InTimeSlot(const QString& from, const QString& to, const QString& timeOfDay) {
  return from <= timeOfDay && timeOfDay <= to;
}

bool ShopIsNew(Connection& conn) {
  // LIMIT 4 stops the count at four rows, so a large orderlist is never fully scanned; 3 orders
  // give 3 < 4, so the shop is new.
  auto v = conn.scalar("SELECT count(*) FROM (SELECT 1 FROM orderlist LIMIT 4)");
  return !v || std::get<int64_t>(*v) < 4;
}

std::string OrderNo(const QDateTime& localTime) {
  // The formatted text is 14 characters, so right(11) drops the first three year digits.
  return localTime.toString("yyyyMMddhhmmss").right(11).toStdString();
}

std::string TakeOrderNo(Connection& conn, QDateTime localTime) {
  for (;;) {
    std::string no = OrderNo(localTime);
    if (!conn.scalar("SELECT 1 FROM orderlist WHERE order_id=? LIMIT 1", no)) return no;
    // Each retry moves one second later, so the number stays close to the real time.
    localTime = localTime.addSecs(1);
  }
}

}  // namespace shop::db
