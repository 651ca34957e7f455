#pragma once
// The switches of the online services (table services, one row per service
// found by sername; isuse -1 on, 0 off) that both programs read.
#include <QString>
#include <vector>

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The cloud copy's switch (the shop-analysis window's services page).
inline constexpr const char* kCloudBackupService = "云备份";

struct ServiceSwitch {
  const char* objectName;  // the check box
  const char* caption;
  const char* sername;
};
// The seven of the settings page: the four payment switches, then the three
// WeChat notices.
const std::vector<ServiceSwitch>& PaymentSwitches();
const std::vector<ServiceSwitch>& NoticeSwitches();

// The first row of that service is on (the till reads the first).
bool ReadServiceSwitch(db::Connection& conn, const QString& sername);
// One transaction: every row of that service takes the state; without one,
// a row is added with the binding page's address.
void SetServiceSwitch(db::Connection& conn, const QString& sername, bool on);
// The maker's binding information page, written with every new row.
QString BindingPageUrl();

}  // namespace shop::bo
