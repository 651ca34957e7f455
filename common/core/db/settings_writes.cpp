/*
 * Sets setting.newsms in a transaction, touching only rows whose value differs, NULL counting as
 * 0.
 */
#include "common/core/db/settings_writes.h"

#include "common/core/db/connection.h"

namespace shop::db {

void SaveSmsGatewayFlag(Connection& conn, int newsms) {
  Transaction t(conn);
  conn.exec("UPDATE setting SET newsms=? WHERE ifnull(newsms, 0) <> ?", newsms, newsms);
  t.commit();
}

}  // namespace shop::db
