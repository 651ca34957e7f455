#pragma once
// The common form of the web API's requests and replies. A body is a JSON
// object whose values are all strings (numbers as their decimal text), written
// with every non-ASCII character as a \u escape. Replies are JSON objects with
// a "success" member.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/text/money.h"

namespace shop {

using ApiJson = nlohmann::ordered_json;  // keeps members in the order they were added

// Numbers in 15 significant digits, trailing zeros trimmed, "." as separator
// (0.1 + 0.2 gives "0.3").
void AddNumber(ApiJson& body, const std::string& key, double value);
void AddWhole(ApiJson& body, const std::string& key, int64_t value);
void AddMoney(ApiJson& body, const std::string& key, Money value);

// The common fields: "shopid", "fendian" (always "0", the only branch) and
// "seller" (the logged-in user).
void AddShopId(ApiJson& body, const std::string& shopId);
void AddBranch(ApiJson& body);
void AddSeller(ApiJson& body, const std::string& user);
// A new body that starts with "shopid".
ApiJson NewRequest(const std::string& shopId);

// The text to post: compact, non-ASCII as \uXXXX, member order kept. Invalid
// UTF-8 in a value is replaced rather than thrown about.
std::string RequestBody(const ApiJson& body);

// The reply as a JSON object; empty when it has no ":" or is no JSON object.
std::optional<ApiJson> ParseReply(const std::string& reply);
// The usual test: a JSON object whose "success" is "true" or the literal true.
bool ReplySucceeded(const std::string& reply);
// The loose tests some requests use.
bool ReplyContains(const std::string& reply, std::string_view text);
bool ReplyContainsFalse(const std::string& reply);
// A member of a parsed reply as text: a string as it is, a number or a literal
// as JSON writes it, anything missing or null as "".
std::string ReplyField(const ApiJson& reply, const std::string& key);

}  // namespace shop
