#include "common/core/db/stored_password.h"

#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/text/password.h"

namespace shop::db {

bool CheckAndUpgradePassword(Connection& conn, const char* table, const char* column, int64_t rowid,
                             const std::string& stored, const std::string& typed) {
  bool legacy = false;
  if (!CheckPassword(typed, stored, &legacy)) return false;
  if (!legacy) return true;
  // Only over the value that was checked (NULL reads as the empty text): a
  // password changed meanwhile (the other program, another till) stays.
  try {
    Transaction t(conn);
    conn.exec(std::string("UPDATE ") + table + " SET " + column + "=? WHERE rowid=? AND CAST(ifnull(" +
                  column + ", '') AS TEXT)=?",
              HashPassword(typed), rowid, stored);
    t.commit();
  } catch (const DbError& e) {
    // The password was right; the rewrite is tried again at the next check.
    qCWarning(lcDb) << "password rewrite in" << table << "." << column << "failed:" << e.what();
  }
  return true;
}

}  // namespace shop::db
