#pragma once
// The rows pushed messages write: a member who claimed a WeChat card, a goods
// item added in the phone app, and counted stock. Each write is one
// transaction with every value bound; times come from the Clock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/net/push_messages.h"

namespace shop::db {

// Whether a member row has this card number (letter case aside, as the card
// look-up compares).
bool MemberExists(Connection& conn, const std::string& cardId);

struct WeChatMemberRow {
  std::string cardId;
  std::string openid;
  std::string nickname;
  std::optional<Blob> headPicture;  // the 32 x 32 BMP; none stores NULL
};

// Inserts the member (valid from today for 730 days, no points, no uses)
// unless a member with that card number exists: a card claimed twice never
// makes two rows. True when a row was inserted.
[[nodiscard]] bool InsertWeChatMember(Connection& conn, const WeChatMemberRow& member);

// Inserts the goods item unless a visible goods row already has its (non-empty)
// barcode. ifaddup is written when given (the till writes none). The new
// goods_id, or none when it was ignored.
[[nodiscard]] std::optional<int64_t> InsertAppGoods(Connection& conn, const AppGoodsAddPush& goods,
                                                    std::optional<int> ifaddup = std::nullopt);

// Every column of a goods row as text; none when there is no such row.
std::optional<GoodsRowTexts> ReadGoodsRowTexts(Connection& conn, int64_t goodsId);

// Sets the stock of every row, all or none. Returns the goods rows changed
// (ids without a row change nothing; *unmatched gets their places in "rows",
// from 1).
int UpdateStockFromApp(Connection& conn, const StockCountPush& count,
                       std::vector<std::size_t>* unmatched = nullptr);

}  // namespace shop::db
