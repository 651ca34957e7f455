/*
 * Ends only a transaction this object began itself; owns_ records that, so inside a caller's
 * transaction neither the constructor nor end() touches it.
 */
#include "common/core/db/read_transaction.h"

#include "common/core/logging.h"

namespace shop::db {

ReadTransaction::ReadTransaction(Connection& conn) : conn_(conn) {
  if (conn_.inTransaction()) return;
  conn_.execScript("BEGIN");
  owns_ = true;
}

ReadTransaction::~ReadTransaction() {
  if (!owns_) return;
  owns_ = false;
  try {
    // A failure is logged rather than thrown, since this runs in a destructor.
    if (conn_.inTransaction()) conn_.execScript("ROLLBACK");
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "ending a read transaction failed:" << e.what();
  }
}

void ReadTransaction::end() {
  if (!owns_) return;
  owns_ = false;
  try {
    // If COMMIT fails, ROLLBACK follows below, so the connection is not left inside the
    // transaction.
    conn_.execScript("COMMIT");
    return;
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "ending a read transaction failed:" << e.what();
  }
  try {
    if (conn_.inTransaction()) conn_.execScript("ROLLBACK");
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "rolling back a read transaction failed:" << e.what();
  }
}

}  // namespace shop::db
