#pragma once
// Small builders shared by the settle tests: sale lines, an order input over
// the sample shop, and a text picture of a whole database for "unchanged".
#include <string>
#include <vector>

#include "cashier/settle/order_save.h"
#include "common/core/db/connection.h"

namespace shop::till::test {

struct LineSpec {
  const char* barcode = "6901234567892";
  const char* quantity = "1";
  const char* subtotal = "2.00";
  const char* costTotal = "0.80";
  const char* goodsId = "1";
  const char* ticheng = "0.00";
  const char* gift = "0";
};

inline Money Yuan(const char* text) { return Money::FromDouble(std::stod(text)); }

inline SaleLine Line(const LineSpec& s) {
  SaleLine l;
  l.barcode = s.barcode;
  l.name = "x";
  l.quantity = std::stod(s.quantity);
  l.subtotal = Yuan(s.subtotal);
  l.costTotal = Yuan(s.costTotal);
  l.goods_id = std::stoll(s.goodsId);
  l.ticheng = Yuan(s.ticheng);
  l.giftUnits = std::stod(s.gift);
  return l;
}

inline OrderInput CashSale(Money due, std::vector<SaleLine> lines) {
  OrderInput in;
  in.lines = std::move(lines);
  in.due = due;
  in.user = "收银员";
  in.time = QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30));
  return in;
}

inline OrderMember Member(const char* card) {
  OrderMember m;
  m.card_id = card;
  return m;
}

// Every table's rows in rowid order, as text: equal pictures mean nothing changed.
inline std::string DatabasePicture(db::Connection& conn) {
  std::string out;
  std::vector<std::string> tables;
  auto names = conn.prepare("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
  while (names.step()) tables.push_back(names.getString(0));
  for (const auto& t : tables) {
    out += "[" + t + "]\n";
    auto rows = conn.prepare("SELECT * FROM \"" + t + "\" ORDER BY rowid");
    while (rows.step()) {
      for (int c = 0; c < rows.columnCount(); ++c) out += rows.text(c) + "|";
      out += "\n";
    }
  }
  return out;
}

}  // namespace shop::till::test
