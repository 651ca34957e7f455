#pragma once
// The second process of the crash and two-program tests: this same test
// program started again with SHOP_SETTLE_CHILD set runs one of the loops
// below instead of the tests, and ends without unwinding.
#include <QDateTime>
#include <QProcess>
#include <QString>

#include "cashier/settle/order_save.h"

namespace shop::till::test {

inline constexpr int kChildLines = 200;
inline constexpr int kChildGiftEvery = 4;  // every fourth line has a gift unit
inline constexpr const char* kChildStored = "1.10";
inline constexpr const char* kChildDue = "401.30";
inline constexpr const char* kChildRecharge = "10.25";

// The order the saving child writes again and again: a member sale with
// gifts, stored value and a salesperson.
OrderInput ChildOrder(int64_t memberRowid);
// The time every child and test order starts numbering from.
QDateTime ChildBaseTime();

struct ChildRun {
  const char* mode;  // "save" or "recharge"
  QString dbPath;
  int count = 0;            // orders (or recharges) to write
  int killAtStatement = 0;  // the child kills itself when this statement starts; 0 never
};
// Starts the child; its stdout carries one line per committed order.
void StartChild(QProcess& p, const ChildRun& run);

}  // namespace shop::till::test
