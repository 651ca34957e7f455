#pragma once
// Orders written the way the till and the back office store them: a sale or
// a return (negative quantities and amounts) with its lines, a card fee on
// the built-in "bk" row, a recharge on "cz" with its recharge_his row.
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/db/connection.h"

namespace shop::test {

struct GoodsSpec {
  std::string barcode{};
  std::string name{};
  double price = 0;
  double costprice = 0;
  // NULL when nullClass is set.
  std::string className{};
  bool nullClass = false;
  std::string guige{};
  double amount = 0;  // stock
  int gType = 1;
  int hide = 0;
  double sold = 0;
  std::string goodsNo{};
};
// Inserts a goods row; returns its goods_id.
int64_t AddGoods(db::Connection& conn, const GoodsSpec& g);

// A salesperson; returns its sales_id.
int64_t AddSalesperson(db::Connection& conn, const std::string& name);

struct LineSpec {
  int64_t goodsId = 0;
  std::string barcode{};
  double amount = 1;
  double subtotal = 0;
  double ticheng = 0;
};
struct OrderSpec {
  std::string orderId{};
  std::string date{};  // "yyyy-MM-dd hh:mm:ss"
  std::string seller{};
  std::string cardId{};
  int64_t salesId = 0;
  double totalCost = 0;
  double ticheng = 0;
  double yinlian = 0;
  std::vector<LineSpec> lines{};
  // The total is the sum of the line amounts; cash is the total less yinlian.
};
// A sale or, with negative amounts, a return (lines and header in one transaction).
void AddOrder(db::Connection& conn, const OrderSpec& o);
// A card issue fee booked by the back office (card_id NULL, seller NULL).
void AddCardFee(db::Connection& conn, const std::string& orderId, const std::string& date, double amount);
// A recharge: the recharge_his row and its "cz" order (card_id "0" on the order).
void AddRecharge(db::Connection& conn, const std::string& orderId, const std::string& date,
                 const std::string& cardId, double amount, double gifts = 0,
                 const std::string& seller = "admin");

}  // namespace shop::test
