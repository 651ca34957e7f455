/*
 * Writes goods, salespeople and order rows straight into a shop database with SQL, for tests that
 * need data in place. AddGoods and AddSalesperson return the new row id, which callers pass as
 * goodsId or salesId to AddOrder. AddOrder, AddCardFee and AddRecharge each do all their inserts
 * inside one transaction and reach commit only after the last one.
 */
#include "tests/support/core/order_fixture.h"

namespace shop::test {

int64_t AddGoods(db::Connection& conn, const GoodsSpec& g) {
  db::Statement st = conn.prepare(
      "INSERT INTO goods (barcode, goods_no, name, guige, class_name, costprice, price, price2, amount, "
      "sold, "
      "hide, g_type, in_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01 08:00:00')");
  // An empty goodsNo falls back to the barcode, so goods_no is empty only when the barcode is.
  st.bind(1, g.barcode).bind(2, g.goodsNo.empty() ? g.barcode : g.goodsNo).bind(3, g.name).bind(4, g.guige);
  if (g.nullClass)
    st.bindNull(5);
  else
    st.bind(5, g.className);
  // price is bound twice, so price2 always equals price here.
  st.bind(6, g.costprice).bind(7, g.price).bind(8, g.price).bind(9, g.amount).bind(10, g.sold);
  st.bind(11, g.hide).bind(12, g.gType);
  st.exec();
  // Read on the same connection right after the insert, so it is this row's id.
  return conn.lastInsertRowid();
}

int64_t AddSalesperson(db::Connection& conn, const std::string& name) {
  conn.exec("INSERT INTO sales (sales_No, sales_name, amount, remark) VALUES ('', ?, 0, '')", name);
  return conn.lastInsertRowid();
}

void AddOrder(db::Connection& conn, const OrderSpec& o) {
  db::Transaction t(conn);
  double total = 0;
  // total sums the line subtotals; amount is the quantity and is not used. Subtotals 12.5 and 7.5
  // give total_money 20, and with yinlian 5, cash is 15.
  for (const LineSpec& l : o.lines) {
    total += l.subtotal;
    conn.exec(
        "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        o.orderId, l.barcode, l.amount, l.subtotal, l.goodsId, l.ticheng);
  }
  // send is fixed at -1 and weixin, zhifb and the transfers at 0, so the total is split between
  // yinlian and cash only. A return with negative subtotals gives a negative total and cash.
  conn.exec(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date, "
      "yinlian, cash, send, weixin, zhifb, ticheng, wxtransfer, alitransfer) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, -1, 0, 0, ?, 0, 0)",
      o.orderId, o.cardId, o.totalCost, total, o.seller, o.salesId, o.date, o.yinlian, total - o.yinlian,
      o.ticheng);
  t.commit();
}

void AddCardFee(db::Connection& conn, const std::string& orderId, const std::string& date, double amount) {
  db::Transaction t(conn);
  // card_id and seller are left out, so they take the column default; the whole amount is booked
  // as cash.
  conn.exec(
      "INSERT INTO orderlist (order_id, total_cost, total_money, sales_id, order_date, yinlian, cash, send, "
      "weixin, zhifb) VALUES (?, 0, ?, 0, ?, 0, ?, 0, 0, 0)",
      orderId, amount, date, amount);
  conn.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES (?, 'bk', 1, ?, -2)",
      orderId, amount);
  t.commit();
}

void AddRecharge(db::Connection& conn, const std::string& orderId, const std::string& date,
                 const std::string& cardId, double amount, double gifts, const std::string& seller) {
  db::Transaction t(conn);
  conn.exec(
      "INSERT INTO recharge_his (card_id, recharge, seller, recharge_date, remark, gifts) "
      "VALUES (?, ?, ?, ?, '', ?)",
      cardId, amount, seller, date, gifts);
  // The order carries card_id '0', and gifts go only to recharge_his; the order's total and cash
  // are the paid amount.
  conn.exec(
      "INSERT INTO orderlist (order_id, card_id, total_cost, total_money, sales_id, order_date, yinlian, "
      "cash, send, weixin, zhifb) VALUES (?, '0', 0, ?, 0, ?, 0, ?, 0, 0, 0)",
      orderId, amount, date, amount);
  conn.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES (?, 'cz', 1, ?, -3)",
      orderId, amount);
  t.commit();
}

}  // namespace shop::test
