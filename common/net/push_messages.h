#pragma once
// What a pushed message asks for, read and checked whole before anything is
// written. The push line has no authentication, so a message is taken only
// when every value it needs has the right form; a malformed one is dropped
// whole and silently. Both programs read their messages through here.
//
// A value is the text of a JSON string or number; any other JSON type makes
// the message malformed.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/net/push_client.h"
#include "common/net/request_form.h"

namespace shop {

// "pc_wx_member": a customer claimed a WeChat card.
struct WeChatMemberPush {
  bool isNew = false;  // "new" is "true"
  std::string cardId;
  std::string openid;
  std::string nickname;
  std::string headimgurl;  // empty, or an http(s) address
};

// "app_goods": goods for the sale on the till. Rows whose goods id or
// quantity is not a whole number above 0 (or a quantity above
// kMaxPushedQuantity) are left out; the others keep their order.
struct AppGoodsRow {
  int64_t goodsId = 0;
  int64_t quantity = 0;
};
struct AppGoodsPush {
  std::vector<AppGoodsRow> rows;
};

// "app_goods_add": one new goods item. Prices and stock that are texts but
// not numbers read 0.
struct AppGoodsAddPush {
  std::string barcode;
  std::string name;  // never empty
  std::string goodsNo;
  std::string guige;
  double price = 0;
  double price2 = 0;
  double amount = 0;
};

// "pc_check_goods": counted stock, applied all together or not at all.
struct StockCountRow {
  int64_t goodsId = 0;
  double amount = 0;
};
struct StockCountPush {
  std::vector<StockCountRow> rows;
};

using PushAction = std::variant<WeChatMemberPush, AppGoodsPush, AppGoodsAddPush, StockCountPush>;

inline constexpr int64_t kMaxPushedQuantity = 99999;
inline constexpr std::size_t kMaxPushedGoodsText = 100;  // characters
inline constexpr std::size_t kMaxPushedNickname = 64;

// The action of a message for this shop, validated; nothing for a malformed
// message or an action this program does not know.
std::optional<PushAction> ReadPushAction(const PushMessage& message);

// Each action from the parsed message on its own (the action itself is not
// checked again).
std::optional<WeChatMemberPush> ReadWeChatMemberPush(const ApiJson& body);
std::optional<AppGoodsPush> ReadAppGoodsPush(const ApiJson& body);
std::optional<AppGoodsAddPush> ReadAppGoodsAddPush(const ApiJson& body);
std::optional<StockCountPush> ReadStockCountPush(const ApiJson& body);

// Texts of a goods row by column name, as the shop database gives them.
struct GoodsRowTexts {
  std::vector<std::pair<std::string, std::string>> columns;
  std::string text(const std::string& column) const;
};

// The body of POST /common/goods/add_one_goods for a goods row added from the
// app: all values the row's texts, "fendian" "0", "ifaddup" as given ("0" at
// the till, the row's own in the back office).
std::string AddOneGoodsBody(const std::string& shopId, const GoodsRowTexts& row, const std::string& ifaddup);

}  // namespace shop
