#pragma once
// How values are stored in the shop database and how they are read back.
#include <QDateTime>
#include <QString>
#include <string>

#include "common/core/text/money.h"

namespace shop::db {

class Connection;

// A card number is at most this many characters.
inline constexpr int kMaxCardNumberLength = 20;

// Flags are -1 for yes; NULL, empty, 0, 1 or any other text is no.
bool FlagIsYes(const std::string& columnText);
inline int FlagValue(bool yes) { return yes ? -1 : 0; }

// Available points are what was earned less what was used; points used are
// whole (the column is an integer), so a stray fraction is cut toward zero.
double AvailablePoints(double addup, double exchange);

// The part of an order paid from stored value is not stored: it is the total
// less every other means.
Money StoredValuePart(Money total, Money cash, Money yinlian, Money weixin, Money zhifb, Money wxtransfer,
                      Money alitransfer);

// Birthday text: month and day without leading zeros, "3月7日".
QString BirthdayText(int month, int day);

// Time of day in UTC+8, "hh:mm:ss", whatever the PC's time zone.
QString TimeSlotNow(const QDateTime& utcNow);
// A slot applies from its start through its end, both included, compared as text.
bool InTimeSlot(const QString& from, const QString& to, const QString& timeOfDay);

// While a shop has fewer than 4 orders it counts as new: both logins then
// show the initial password of the installed accounts.
bool ShopIsNew(Connection& conn);

// The order number: the last 11 characters of "yyyyMMddhhmmss" of the local time.
std::string OrderNo(const QDateTime& localTime);
// Inside the saving transaction: the first number from localTime on, moving on
// one second at a time, that no order has yet.
std::string TakeOrderNo(Connection& conn, QDateTime localTime);

}  // namespace shop::db
