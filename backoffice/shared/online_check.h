#pragma once
// The answer of a button that needs the online services when they cannot be
// reached: it says why, so no button is silent.
#include <QString>
#include <optional>

namespace shop::bo {

struct BackOfficeState;

inline constexpr const char* kOffline = "网络未连接，请联网后再试";
inline constexpr const char* kNoShopId = "未能获取店铺ID，请检查网络后重新启动程序";

// Why the online services cannot be used now; none when they can.
[[nodiscard]] std::optional<QString> OnlineRefusal(const BackOfficeState& s);
// True online with a shop id; otherwise shows the reason and returns false.
bool RequireOnlineShop(const BackOfficeState& s);

}  // namespace shop::bo
