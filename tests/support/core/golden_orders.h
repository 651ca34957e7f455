#pragma once
// The golden shop of the statistics: every kind of order in December 2026,
// with the true figures of every page, report and the till's day figures
// written out by hand in the tests that use it.
//
// Goods: 红茶 T1 (10.00, cost 6, class 饮料, stock 20), 坚果 N1 (20.00, cost 12,
// no class, stock 5), 剪发 S1 (a service, 30.00). Salesperson 小王 (id 1).
// Members 8001 (stored value) and 8002 (count card).
//
// 2026-12-16, the day of the shared numbers (lines 50.00, 5 units in all):
//   A 61216100000 10:00 收银员  红茶 1 = 10.00  cost 6   commission 1
//   B 61216100000 10:00 收银员  红茶 2 = 20.00  cost 12  commission 1
//   C 61216110000 11:00 管理员  红茶 1 = 10.00  cost 6   commission 1
//   D 61216110000 11:00 card fee 10.00 (back office: no user, no card)
// 2026-12-17, one of each other kind:
//   E 61217090000 09:00 管理员  card 8001, 小王: 坚果 2 = 40.00 (commission 2),
//                               剪发 1 = 30.00 (commission 3); cost 24;
//                               bank card 20.00, cash 50.00; commission 5
//   F 61217100000 10:00 收银员  return 红茶 -1 = -10.00, cost -6
//   G 61217110000 11:00 recharge 100.00 of 8001, 20.00 given with it
//   H 61217120000 12:00 收银员  count card 8002: "次卡消费" 2 uses = 0.00,
//                               commission 4 (line and order)
//   I 61217130000 13:00 管理员  card 8001: 红茶 3 with one free = 20.00, cost 18,
//                               paid from the stored value (cash 0)
//   J 61217140000 14:00 card fee 15.00 at the till (card "0", no user)
//   K 61217235959 23:59:59 收银员 坚果 1 = 20.00, cost 12
// 2026-12-18:
//   L 61218000000 00:00:00 管理员 红茶 1 = 10.00, cost 6
// 2026-12-19, a shared number of two cashiers (each line is its own sale's):
//   P 61219100000 10:00 收银员  红茶 2 = 20.00  cost 12
//   Q 61219100000 10:00 管理员  坚果 1 = 20.00, 剪发 1 = 30.00; cost 12
// 2026-11-30:  M 61130150000 管理员 红茶 1 = 10.00, cost 6
// 2025-12-31:  N 51231100000 管理员 红茶 1 = 10.00, cost 6
#include <QDate>
#include <cstdint>

#include "common/core/db/connection.h"

namespace shop::test {

struct GoldenShop {
  int64_t tea = 0, nuts = 0, cut = 0;
  int64_t xiaoWang = 0;
};
GoldenShop AddGoldenOrders(db::Connection& conn);

inline const QDate kGoldenSharedDay(2026, 12, 16);
inline const QDate kGoldenKindsDay(2026, 12, 17);
inline const QDate kGoldenTwoCashiersDay(2026, 12, 19);
inline const QDate kGoldenMonthFrom(2026, 12, 1);
inline const QDate kGoldenMonthTo(2026, 12, 31);

}  // namespace shop::test
