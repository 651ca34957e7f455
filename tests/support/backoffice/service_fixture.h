#pragma once
// A fresh shop for the service tests, with a few goods and classes and the
// small reads the tests compare.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/core/temp_shop.h"

namespace shop::test {

// Rows of a query as their column texts (100.0 as "100"), joined as "a,b;c,d;".
inline std::string RowsText(db::Connection& conn, const std::string& sql) {
  std::string out;
  auto st = conn.prepare(sql);
  while (st.step()) {
    for (int i = 0; i < st.columnCount(); ++i) out += (i ? "," : "") + st.text(i);
    out += ";";
  }
  return out;
}

class CardServiceTest : public ::testing::Test {
 protected:
  db::Connection& c() { return shop.conn(); }

  int64_t addGoods(const char* barcode, const char* name, int hide = 0, const char* goodsNo = "") {
    c().exec(
        "INSERT INTO goods (barcode, goods_no, name, price, price2, hide, g_type) VALUES (?, ?, ?, 10, 9, ?, "
        "1)",
        barcode, goodsNo, name, hide);
    return c().lastInsertRowid();
  }
  int64_t addClass(const char* name, int rate = 100) {
    c().exec("INSERT INTO mtype (mtype, mrate) VALUES (?, ?)", name, rate);
    return c().lastInsertRowid();
  }
  // Rows of a query joined as "a,b;c,d;".
  std::string rows(const std::string& sql) { return RowsText(c(), sql); }
  int64_t count(const std::string& sql) { return std::get<int64_t>(*c().scalar(sql)); }

  TempShop shop;
};

}  // namespace shop::test
