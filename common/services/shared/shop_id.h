#pragma once
// The shop's id at the online services: fetched once, when the back office
// starts online without one, and stored in shop_info and setting.
#include <QString>
#include <string>

namespace shop::db {
class Connection;
}

namespace shop::bo {

// Where the id is issued, relative to the web API's base.
inline constexpr const char* kShopIdPath = "/common/shop/get_shop_id";

// An id becomes part of paths and object names: only [A-Za-z0-9_-]{1,64}.
bool IsValidShopId(const QString& id);

struct [[nodiscard]] ShopIdResult {
  bool stored = false;
  QString shopId;     // the id stored, when stored
  QString setupDate;  // "yyyy-MM-dd", when stored
};

// Reads a reply of the id request and, when it is a success with a sound id
// and a date in "from", writes both in one transaction on conn. Anything else
// (no JSON object, success not true, a bad id, a "from" that is no date, a
// database error) stores nothing. Never throws.
ShopIdResult StoreShopIdReply(db::Connection& conn, const std::string& reply);

// getShopID: posts {"ver":"mem"} to the id address and stores the answer as
// above. Runs in a background task, on that task's own connection.
ShopIdResult getShopID(db::Connection& taskConn);

}  // namespace shop::bo
