/*
 * Builds a temporary shop database, a fixed clock set to 2026-03-07 10:00 and a sale engine that
 * reads prices from that database, then gives tests helpers to insert member and goods rows, read
 * them back and scan codes into one shared sale. AddMember and AddGoods insert a row with fixed
 * defaults, then apply the caller's SET fragment to that row alone by its id. The fields depend on
 * their declaration order: shop_ must exist before members_ and pricing_ take its connection, and
 * pricing_ and settings_ before engine_ takes them.
 */
#pragma once
// A fresh shop with members written the way a test needs them, and the sale
// engine over it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cashier/member_card/db_member_data.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/sale_engine.h"
#include "common/core/db/connection.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"

namespace shop::till::test {

// Table rows print as their name in test output.
template <typename Row>
requires requires(const Row& r) { r.name; }
// The requires clause limits this overload to types with a name member, so every other type keeps
// gtest's default printing.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

inline QDateTime At(const char* isoLocal) {
  // A string that is not ISO 8601 yields an invalid QDateTime; nothing here checks for that.
  return QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
}

class MemberShop : public ::testing::Test {
 protected:
  db::Connection& conn() { return shop_.conn(); }

  // A valid points card without end trouble; `sets` adjusts columns ("balance = 50, status = 0").
  int64_t AddMember(const std::string& card, const std::string& name = "", const std::string& tel = "",
                    const std::string& sets = "") {
    // The card runs from 2026-01-05 to the last millisecond of 2031, so the fixture clock's
    // 2026-03-07 falls inside it.
    conn().exec(
        "INSERT INTO member (card_id, name, tel, status, cardtype, discount, addup, exchange, balance, "
        "fromdate, "
        "enddate) VALUES (?, ?, ?, -1, 0, 100, 0, 0, 0, '2026-01-05', '2031-12-31 23:59:59.999')",
        card, name, tel);
    const int64_t rowid = conn().lastInsertRowid();
    // The fragment goes into the SQL unquoted, so it must be a valid SET list: "balance = 50" on
    // row 7 runs UPDATE member SET balance = 50 WHERE rowid = 7.
    if (!sets.empty())
      conn().execScript("UPDATE member SET " + sets + " WHERE rowid = " + std::to_string(rowid));
    return rowid;
  }
  MemberRow Row(int64_t rowid) {
    auto r = members_.MemberByRowid(rowid);
    // A missing row fails the test but lets it go on with a default-built MemberRow.
    EXPECT_TRUE(r) << rowid;
    return r.value_or(MemberRow{});
  }
  std::string Col(int64_t rowid, const std::string& column) {
    // The column text is pasted into the query, so it may also be an SQL expression over the
    // member row.
    return conn().scalarText("SELECT " + column + " FROM member WHERE rowid = ?", rowid);
  }
  int64_t AddGoods(const std::string& barcode, const std::string& price, const std::string& sets = "") {
    conn().exec("INSERT INTO goods (barcode, name, price, costprice, addup_rate) VALUES (?, ?, ?, 0, 10)",
                barcode, "商品" + barcode, price);
    const int64_t id = conn().lastInsertRowid();
    if (!sets.empty())
      conn().execScript("UPDATE goods SET " + sets + " WHERE goods_id = " + std::to_string(id));
    return id;
  }
  void Scan(const std::string& code) { engine_.Scan(sale_, code, clock_.nowLocal()); }

  shop::test::TempShop shop_;
  // The window code reads this clock, so every scan is timed at 10:00 that day.
  shop::test::FixedClock clock_{At("2026-03-07T10:00:00")};
  DbMemberData members_{conn()};
  DbPricingData pricing_{conn()};
  TillSettings settings_;
  SaleEngine engine_{pricing_, settings_};
  Sale sale_;
};

}  // namespace shop::till::test
