#pragma once
// Salespeople at the till (table `sales`): the lookup that the salesperson
// box of the till window and the salesperson dialog share, and the names the
// dialog offers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop::db {
class Connection;
}

namespace shop::till {

inline constexpr const char* kNoSuchSalesPerson = "无此销售人员，请重新输入";

struct SalesPerson {
  int64_t sales_id = -1;
  std::string sales_No;  // the code typed at the till
  std::string sales_name;
};

// The trimmed text as a code first, then as a name (a code that is also
// another salesperson's name finds the one with that code); the first row in
// table order wins. None for an empty text or no match.
std::optional<SalesPerson> FindSalesPerson(db::Connection& conn, const std::string& text);

// The salesperson of that id (an order's sales_id), or none.
std::optional<SalesPerson> SalesPersonById(db::Connection& conn, int64_t salesId);

// Whether the shop has any salesperson.
bool AnySalesPerson(db::Connection& conn);

// Every sales_name, in table order.
std::vector<std::string> SalesNames(db::Connection& conn);

}  // namespace shop::till
