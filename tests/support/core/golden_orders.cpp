/*
 * Builds the golden shop in a database through the order fixture helpers: three goods, a
 * salesperson and two members, then orders, a recharge and card fees on a few days. Every row is
 * written with fixed numbers so tests can compare the statistics with hand-worked figures, and the
 * returned ids let them refer to goods without knowing generated keys. Raw SQL adds what the
 * helpers do not set: the members, a stored-value payment, a member_detail row and a card fee
 * taken at the till.
 */
#include "tests/support/core/golden_orders.h"

#include "tests/support/core/order_fixture.h"

namespace shop::test {

GoldenShop AddGoldenOrders(db::Connection& c) {
  GoldenShop g;
  g.xiaoWang = AddSalesperson(c, "小王");
  // nuts have nullClass set so a goods item without a class is covered; cut has gType 2.
  g.tea = AddGoods(c, {.barcode = "T1",
                       .name = "红茶",
                       .price = 10,
                       .costprice = 6,
                       .className = "饮料",
                       .guige = "500ml",
                       .amount = 20});
  g.nuts = AddGoods(
      c, {.barcode = "N1", .name = "坚果", .price = 20, .costprice = 12, .nullClass = true, .amount = 5});
  g.cut = AddGoods(c, {.barcode = "S1", .name = "剪发", .price = 30, .className = "美发", .gType = 2});
  // Member 8001 holds a balance of 80 and buy_times 2; member 8002 has cardtype -1 with count 8
  // and count_spent 2, bound to the cut's id through goods_id.
  c.exec("INSERT INTO member (card_id, name, balance, addup, buy_times) VALUES ('8001', '张三', 80, 0, 2)");
  c.exec(
      "INSERT INTO member (card_id, name, balance, addup, buy_times, cardtype, count, count_spent, goods_id) "
      "VALUES ('8002', '李四', 0, 0, 1, -1, 8, 2, ?)",
      g.cut);

  // The shared numbers of 2026-12-16.
  AddOrder(c, {.orderId = "61216100000",
               .date = "2026-12-16 10:00:00",
               .seller = "收银员",
               .totalCost = 6,
               .ticheng = 1,
               .lines = {{g.tea, "T1", 1, 10, 1}}});
  // Same order id as the order before: two rows share one number, so figures keyed by the number
  // and figures keyed by the row differ.
  AddOrder(c, {.orderId = "61216100000",
               .date = "2026-12-16 10:00:00",
               .seller = "收银员",
               .totalCost = 12,
               .ticheng = 1,
               .lines = {{g.tea, "T1", 2, 20, 1}}});
  AddOrder(c, {.orderId = "61216110000",
               .date = "2026-12-16 11:00:00",
               .seller = "管理员",
               .totalCost = 6,
               .ticheng = 1,
               .lines = {{g.tea, "T1", 1, 10, 1}}});
  // The card fee shares the number of the order before it.
  AddCardFee(c, "61216110000", "2026-12-16 11:00:00", 10);

  // One of each other kind on 2026-12-17.
  AddOrder(c, {.orderId = "61217090000",
               .date = "2026-12-17 09:00:00",
               .seller = "管理员",
               .cardId = "8001",
               .salesId = g.xiaoWang,
               .totalCost = 24,
               .ticheng = 5,
               .yinlian = 20,
               .lines = {{g.nuts, "N1", 2, 40, 2}, {g.cut, "S1", 1, 30, 3}}});
  // A return is written with negative quantity, amount and cost, so it lowers the day's sums.
  AddOrder(c, {.orderId = "61217100000",
               .date = "2026-12-17 10:00:00",
               .seller = "收银员",
               .totalCost = -6,
               .lines = {{g.tea, "T1", -1, -10}}});
  // A recharge of 100 for member 8001, with 20 given alongside.
  AddRecharge(c, "61217110000", "2026-12-17 11:00:00", "8001", 100, 20, "收银员");
  // This line has goods id -1 and amount 0: two uses carry ticheng 4 but no money.
  AddOrder(c, {.orderId = "61217120000",
               .date = "2026-12-17 12:00:00",
               .seller = "收银员",
               .cardId = "8002",
               .ticheng = 4,
               .lines = {{-1, "次卡消费", 2, 0, 4}}});
  AddOrder(c, {.orderId = "61217130000",
               .date = "2026-12-17 13:00:00",
               .seller = "管理员",
               .cardId = "8001",
               .totalCost = 18,
               .lines = {{g.tea, "T1", 3, 20}}});
  // Sets cash to 0 after the helper wrote the order, so this sale counts as paid from the stored
  // value.
  c.exec("UPDATE orderlist SET cash = 0 WHERE order_id = '61217130000'");
  c.exec(
      "INSERT INTO member_detail (card_id, goods_id, soldtime, seller, sold) VALUES ('8001', ?, "
      "'2026-12-17', "
      "'管理员', 1)",
      g.tea);
  AddCardFee(c, "61217140000", "2026-12-17 14:00:00", 15);
  // Setting card id "0" after the helper's insert marks this fee as taken at the till.
  c.exec("UPDATE orderlist SET card_id = '0' WHERE order_id = '61217140000'");
  // The last second of that day; the next order below sits on the first second of the following
  // day, to test day boundaries.
  AddOrder(c, {.orderId = "61217235959",
               .date = "2026-12-17 23:59:59",
               .seller = "收银员",
               .totalCost = 12,
               .lines = {{g.nuts, "N1", 1, 20}}});

  // One number, two cashiers' sales.
  AddOrder(c, {.orderId = "61219100000",
               .date = "2026-12-19 10:00:00",
               .seller = "收银员",
               .totalCost = 12,
               .lines = {{g.tea, "T1", 2, 20}}});
  // A second sale by another seller under the same number; each line belongs to its own row's
  // seller.
  AddOrder(c, {.orderId = "61219100000",
               .date = "2026-12-19 10:00:00",
               .seller = "管理员",
               .totalCost = 12,
               .lines = {{g.nuts, "N1", 1, 20}, {g.cut, "S1", 1, 30}}});

  // Around the month and the year.
  AddOrder(c, {.orderId = "61218000000",
               .date = "2026-12-18 00:00:00",
               .seller = "管理员",
               .totalCost = 6,
               .lines = {{g.tea, "T1", 1, 10}}});
  // One order in the previous month and one in the previous year fall just outside the month
  // range.
  AddOrder(c, {.orderId = "61130150000",
               .date = "2026-11-30 15:00:00",
               .seller = "管理员",
               .totalCost = 6,
               .lines = {{g.tea, "T1", 1, 10}}});
  AddOrder(c, {.orderId = "51231100000",
               .date = "2025-12-31 10:00:00",
               .seller = "管理员",
               .totalCost = 6,
               .lines = {{g.tea, "T1", 1, 10}}});
  // The returned ids stand in for keys the database generated.
  return g;
}

}  // namespace shop::test
