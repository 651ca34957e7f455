#pragma once
// The goods query of the till: visible goods by barcode, then goods number,
// then name; containing the text (fuzzy) or equal to it without regard to
// letter case. The first field that finds rows gives the answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop::db {
class Connection;
}

namespace shop::till {

struct GoodsQueryRow {
  int64_t goods_id = 0;
  std::string barcode, goods_no, name, guige, class_name;
  double amount = 0;  // stock
  double sold = 0;
  double price2 = 0;
  double price = 0;
  std::string ifdis;    // "-1" special
  std::string ifaddup;  // "-1" / "0"
  std::string in_date;
};

// Nothing for an empty (blank) text.
std::vector<GoodsQueryRow> QueryGoods(db::Connection& conn, const std::string& text, bool fuzzy);

}  // namespace shop::till
