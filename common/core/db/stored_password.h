#pragma once
// Checking a typed password against a stored one (a hash, or the old
// scrambled form, which is rewritten as a hash once it has matched).
#include <cstdint>
#include <string>

namespace shop::db {

class Connection;

// table and column come from code, never from input. The rewrite replaces
// only the value that was checked, in its own transaction; a failed rewrite
// is logged and leaves the check passed.
[[nodiscard]] bool CheckAndUpgradePassword(Connection& conn, const char* table, const char* column,
                                           int64_t rowid, const std::string& stored,
                                           const std::string& typed);

}  // namespace shop::db
