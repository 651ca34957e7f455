#pragma once
// Whole-engine cases kept as JSON files in tests/data/sale/cases/: the shop's
// tables, the till's settings and member, a list of steps (scans, dialogs,
// recomputations) and the lines and totals expected at the end. The same
// file runs over the in-memory tables and over a real dat.db.
#include <QDateTime>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cashier/sale/sale_engine.h"
#include "tests/support/till/fake_pricing_data.h"

namespace shop::db {
class Connection;
}

namespace shop::till::test {

struct GoldenCase {
  std::string name;  // file stem
  nlohmann::ordered_json json;
};

inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Every *.json file of tests/data/sale/cases, sorted by name.
std::vector<GoldenCase> LoadGoldenCases();

// The case's settings and tables.
TillSettings CaseSettings(const nlohmann::ordered_json& c);
PricingTables CaseTables(const nlohmann::ordered_json& c);
// Writes the tables into an installed dat.db.
void WriteTables(db::Connection& conn, const PricingTables& t);

// Where a "save" step books the free units used (member_detail).
class UsedBook {
 public:
  virtual ~UsedBook() = default;
  virtual void add(const std::string& cardId, int64_t goodsId, double sold) = 0;
};

// Runs the steps; every mismatch with "expect" is reported as a test failure.
void RunCase(const GoldenCase& gc, PricingData& data, UsedBook& book);

}  // namespace shop::till::test
