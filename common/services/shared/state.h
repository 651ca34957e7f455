#pragma once
// Run-time state of the back office: one object, owned by the data module and
// handed to every window that needs it.
#include <QString>

namespace shop::bo {

struct BackOfficeState {
  QString AppPath;   // program folder with a trailing separator
  QString ShopID;    // the shop's id at the online services
  QString ShopName;  // shop_info.shop_name
  QString CurrentUser;
  bool IsLoggedIn = false;
  bool IsFullAdmin = false;  // the user has level 2
  bool IsOnline = false;     // the reachability check at start answered
  bool IsSplashDone = false;
  bool SmsGatewayReady = false;
  // The stock-in and service dialogs: the typed code belongs to an existing row.
  bool IsExistingItem = false;
  QString ExistingGoodsID;

  // Online functions need both the network and a shop id.
  bool onlineWithShop() const { return IsOnline && !ShopID.isEmpty(); }
};

}  // namespace shop::bo
