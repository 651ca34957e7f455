/*
 * Checks a typed password against the stored form. When that form is the legacy one, the row is
 * rewritten with a fresh hash of the typed text.
 */
#include "common/db/stored_password.h"

#include "common/db/connection.h"
#include "common/text/password.h"

namespace shop::db {

bool CheckAndUpgradePassword(Connection& conn, const char* table, const char* column, int64_t rowid,
                             const std::string& stored, const std::string& typed) {
  bool legacy = false;
  if (!CheckPassword(typed, stored, &legacy)) return false;
  // The rewrite comes only after a match, so a wrong password never changes the row.
  if (legacy) {
    conn.exec(std::string("UPDATE ") + table + " SET " + column + "=? WHERE rowid=?", HashPassword(typed),
              rowid);
  }
  return true;
}

}  // namespace shop::db
