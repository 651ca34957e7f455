#pragma once
// The shop's switches of the online services (table services, one row per
// sername): isuse -1 on, 0 off; a missing row or value counts as off.
#include <QString>

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr const char* kCloudBackupService = "云备份";
// The maker's binding information page, stored with a row made here.
inline constexpr const char* kBindPagePath = "/info/wx_bind.html";

bool ServiceSwitchOn(db::Connection& conn, const QString& sername);
// One transaction: every row of the sername gets the state, or one row is
// inserted with it and the binding page's address.
void SetServiceSwitch(db::Connection& conn, const QString& sername, bool on);

}  // namespace shop::bo
