#pragma once
// The shop database file: the base tables of an installed file, the tables the
// upgrade creates, and the installer that writes a new dat.db.
#include <string>

namespace shop::db {

class Connection;

inline constexpr const char* kSchemaMarker = "20160525";

// Declarations of the tables the upgrade creates, exactly as shipped.
extern const char* const kCreateServices;
extern const char* const kCreateGoodsPrice;
extern const char* const kCreateExtrapay;
extern const char* const kCreateMemberDetail;
extern const char* const kCreateCardBatch;
extern const char* const kCreateCardGift;
extern const char* const kCreateTejia;

// The tables of every installed file that the upgrade cannot make from
// nothing: a file without one of them is not a shop database.
const char* const* BaseTableNames(int* count);

// Base tables as an old installed file has them (old tejia included), first rows included.
void CreateBaseTables(Connection& conn);
// Indexes the till's look-ups rely on (idempotent).
void CreateLookupIndexes(Connection& conn);
// Every index of that list is there.
bool LookupIndexesPresent(Connection& conn);
// A small catalogue, a card class and two members, so a demo can sell at once.
void AddSampleData(Connection& conn);

struct InstallOptions {
  bool oldLayoutOnly = false;  // base layout only, no upgrade (the upgrade test fixture)
  bool sample = false;
  bool overwrite = false;
  std::string key{};  // empty: the build's database key
};

// Writes an installed dat.db at path: temporary file first, then rename.
// Throws DbError when path exists and overwrite is off, or on any failure.
void CreateInstalledDatabase(const std::string& path, const InstallOptions& opts = {});

}  // namespace shop::db
