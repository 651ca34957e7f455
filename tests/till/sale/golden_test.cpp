// The whole-engine cases of tests/data/sale/cases, each over the in-memory
// tables and over a fresh installed dat.db.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "cashier/sale/db_pricing_data.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"
#include "tests/till/sale/golden_case.h"

namespace shop::till::test {
namespace {

// Appends the booked units to the fake's used table, so later scans in the same case see them.
class TableBook : public UsedBook {
 public:
  explicit TableBook(FakePricingData& d) : d_(d) {}
  void add(const std::string& card, int64_t goods, double sold) override {
    d_.t.used.push_back({card, goods, sold});
  }

 private:
  FakePricingData& d_;
};

// Inserts real member_detail rows with a fixed sold time.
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

// Each case file runs twice: over the fake tables and over a fresh database.
class GoldenSale : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenSale, OverTables) {
  FakePricingData data;
  data.t = CaseTables(GetParam().json);
  TableBook book(data);
  RunCase(GetParam(), data, book);
}

TEST_P(GoldenSale, OverDatabase) {
  shop::test::TempShop shop;
  // The tables are written before DbPricingData is built over the same connection.
  WriteTables(shop.conn(), CaseTables(GetParam().json));
  DbPricingData data(shop.conn());
  DbBook book(shop.conn());
  RunCase(GetParam(), data, book);
}

// Tests are named after the file stems, so each stem must be a name gtest accepts: non-empty, with
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenSale, ::testing::ValuesIn(LoadGoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

// Fails when the directory yields no cases, rather than letting the suite pass by running none.
TEST(GoldenSaleFiles, AreThere) {
  EXPECT_FALSE(LoadGoldenCases().empty()) << SHOP_TEST_DATA_DIR "/sale/cases";
}

// A misspelt case must fail, not pass by checking nothing.
struct BadCaseRow {
  const char* name;
  const char* json;
  const char* failure;
};
// Each row holds a malformed case and the text its failure message must contain.
const BadCaseRow kBadCases[] = {
    {"unknown_step_key", R"({"steps": [{"scna": "1"}], "expect": {"lines": []}})", "unknown step key scna"},
    {"two_actions_in_a_step", R"({"steps": [{"recount": 1, "delete": 0}], "expect": {"lines": []}})",
     "a second action"},
    {"unknown_expect_key", R"({"steps": [], "expect": {"line": []}})", "unknown expect key line"},
    {"unknown_total", R"({"steps": [], "expect": {"totals": {"dew": "0.00"}}})", "unknown total dew"},
    {"unknown_line_key",
     R"({"lines": [{"quantity": "1", "qty": "1"}], "steps": [], "expect": {"lines": [{}]}})",
     "unknown line key qty"},
    {"empty_expect", R"({"steps": [], "expect": {}})", "the case expects nothing"},
    {"no_expect", R"({"steps": []})", "the case expects nothing"},
};
// EXPECT_NONFATAL_FAILURE's statement cannot use local variables, so the case text is passed
// through this global.
const char* g_badCase = nullptr;

void RunBadCase() {
  GoldenCase gc;
  gc.name = "bad";
  gc.json = nlohmann::ordered_json::parse(g_badCase);
  FakePricingData data;
  TableBook book(data);
  RunCase(gc, data, book);
}

TEST(GoldenRunner, FailsOnWhatItDoesNotKnow) {
  for (const BadCaseRow& r : kBadCases) {
    SCOPED_TRACE(r.name);
    g_badCase = r.json;
    // Passes only when RunBadCase raises exactly one non-fatal failure whose message contains
    // r.failure.
    EXPECT_NONFATAL_FAILURE(RunBadCase(), r.failure);
  }
}

}  // namespace
}  // namespace shop::till::test
