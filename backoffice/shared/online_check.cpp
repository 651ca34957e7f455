/*
 * Gives the first reason the online services cannot be used, being offline before a missing shop
 * id, and shows it in an info box when required.
 */
#include "backoffice/shared/online_check.h"

#include "common/services/shared/state.h"
#include "common/ui/prompter.h"

namespace shop::bo {

std::optional<QString> OnlineRefusal(const BackOfficeState& s) {
  if (!s.IsOnline) return QString::fromUtf8(kOffline);
  if (s.ShopID.isEmpty()) return QString::fromUtf8(kNoShopId);
  return std::nullopt;
}

bool RequireOnlineShop(const BackOfficeState& s) {
  const std::optional<QString> why = OnlineRefusal(s);
  if (why) ui::ShowInfoBox(*why);
  return !why;
}

}  // namespace shop::bo
