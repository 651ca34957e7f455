/*
 * Reads and writes a service's on/off flag in the services table: a value of -1 counts as on, and
 * setting the flag updates every row of the sername or inserts one that also stores the binding
 * page's address.
 */
#include "common/backoffice/service_switches.h"

#include "common/db/connection.h"
#include "common/settings.h"

namespace shop::bo {

bool ServiceSwitchOn(db::Connection& conn, const QString& sername) {
  auto v = conn.scalar("SELECT isuse FROM services WHERE sername = ? ORDER BY rowid LIMIT 1", sername.toStdString());
  return v && std::holds_alternative<int64_t>(*v) && std::get<int64_t>(*v) == -1;
}

void SetServiceSwitch(db::Connection& conn, const QString& sername, bool on) {
  const std::string name = sername.toStdString();
  const int64_t isuse = on ? -1 : 0;
  db::Transaction tx(conn);
  // exec returns the number of changed rows; zero means the sername has no row yet, so one is
  // inserted inside the same transaction.
  if (conn.exec("UPDATE services SET isuse = ? WHERE sername = ?", isuse, name) == 0)
    conn.exec("INSERT INTO services (sername, isuse, url) VALUES (?, ?, ?)", name, isuse,
              Setting(BuildSetting::WebBase) + kBindPagePath);
  tx.commit();
}

}  // namespace shop::bo
