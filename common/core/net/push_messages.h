#pragma once
// What a pushed message asks for, read and checked whole before anything is
// written. The push line has no authentication, so a message is taken only
// when it carries this shop's id and every value it needs has the right
// form; anything else is dropped whole, and every drop leaves one line under
// the push log category saying why. Both programs read their messages
// through here.
//
// A value is the text of a JSON string or number; any other JSON type makes
// the message malformed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/core/net/request_form.h"

namespace shop {

// One message of the server that is for this shop.
struct PushMessage {
  std::string action;  // "pc_wx_member", "app_goods", ...
  std::string text;    // the raw message, as received
  ApiJson body;        // the parsed object
};

// Why a message was not taken, for its log line: the reason and the action
// the message named (empty when it named none).
struct PushDrop {
  std::string action;
  std::string reason;
};

// Whether a message is for this shop. A message with a shop-id member
// (IsShopIdMember) is ours only when every such member is exactly shopId.
// One without keeps the older rule: some top-level member, whatever its name,
// has exactly shopId as its value. A value is a string, or a number whose
// text is the id; a value that only contains the id, or an id inside a nested
// object, does not count.
bool CarriesShopId(const ApiJson& message, const std::string& shopId);
// "shopid", "shop_id" or "shopId", in any letter case.
bool IsShopIdMember(std::string_view name);

// The message when it is a JSON object for this shop with an "action";
// nothing for anything else (then *dropped says why), or when shopId is
// empty.
std::optional<PushMessage> ParsePushMessage(const std::string& text, const std::string& shopId,
                                            PushDrop* dropped = nullptr);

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
  std::size_t position = 0;  // its place in "rows", from 1, for the log
};
// A row left out of a message that was taken otherwise, and why.
struct RefusedPushRow {
  std::size_t position = 0;  // from 1
  std::string reason;
};
struct AppGoodsPush {
  std::vector<AppGoodsRow> rows;
  std::size_t refused = 0;  // rows left out
  std::vector<RefusedPushRow> refusedRows;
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
// message, rows refused or an action this program does not know (then
// *dropped says why). An "app_goods" keeps the rows that can be taken and
// counts the others (the till says when none was left).
std::optional<PushAction> ReadPushAction(const PushMessage& message, PushDrop* dropped = nullptr);

// The one log line of a message not taken or not applied (push category):
// the reason and the action's name, never a value the message carries (names,
// phone numbers, pictures). Dropped is info; failed (a write or a download
// went wrong) is a warning.
void LogPushDropped(const PushDrop& drop);
void LogPushDropped(std::string_view action, std::string_view reason);
void LogPushFailed(std::string_view action, std::string_view reason);
// The log line of one row left out of a message that was taken (info): its
// place in "rows" and the reason, never its values.
void LogPushRowRefused(std::string_view action, std::size_t position, std::string_view reason);
void LogPushRowsRefused(std::string_view action, const std::vector<RefusedPushRow>& rows);
// The action's name as the log shows it: the characters an action name is
// made of, at most 40 of them; anything else shows as "?".
std::string PushActionForLog(std::string_view action);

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
