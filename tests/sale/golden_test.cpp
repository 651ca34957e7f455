// The whole-engine cases of tests/data/sale/cases, each over the in-memory
// tables and over a fresh installed dat.db.
#include <gtest/gtest.h>

#include "cashier/sale/db_pricing_data.h"
#include "common/db/connection.h"
#include "tests/sale/golden_case.h"
#include "tests/support/core/temp_shop.h"

namespace shop::till::test {
namespace {

// Each UsedBook receives a card, a goods id and a sold quantity. TableBook appends them to the
// in-memory used table; DbBook inserts a member_detail row with a fixed sold time.
class TableBook : public UsedBook {
 public:
  explicit TableBook(FakePricingData& d) : d_(d) {}
  void add(const std::string& card, int64_t goods, double sold) override {
    d_.t.used.push_back({card, goods, sold});
  }

 private:
  FakePricingData& d_;
};

class DbBook : public UsedBook {
 public:
  explicit DbBook(db::Connection& c) : c_(c) {}
  void add(const std::string& card, int64_t goods, double sold) override {
    c_.exec(
        "INSERT INTO member_detail (card_id, goods_id, soldtime, sold) VALUES (?,?,'2024-05-01 10:00:00',?)",
        card, goods, sold);
  }

 private:
  db::Connection& c_;
};

class GoldenSale : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenSale, OverTables) {
  FakePricingData data;
  data.t = CaseTables(GetParam().json);
  TableBook book(data);
  RunCase(GetParam(), data, book);
}

// The same case runs again over a freshly installed dat.db filled by WriteTables and read through
// DbPricingData, so both data sources must give the same results.
TEST_P(GoldenSale, OverDatabase) {
  shop::test::TempShop shop;
  WriteTables(shop.conn(), CaseTables(GetParam().json));
  DbPricingData data(shop.conn());
  DbBook book(shop.conn());
  RunCase(GetParam(), data, book);
}

// One test per case file, named after the case.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenSale, ::testing::ValuesIn(LoadGoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

// An empty case folder would instantiate no cases and pass without running any, so this test fails
// in that case.
TEST(GoldenSaleFiles, AreThere) {
  EXPECT_FALSE(LoadGoldenCases().empty()) << SHOP_TEST_DATA_DIR "/sale/cases";
}

}  // namespace
}  // namespace shop::till::test
