/*
 * Builds web API request bodies as ordered JSON objects and reads replies back. NewRequest starts
 * a body with "shopid", and the Add helpers put each field as a string in call order. RequestBody
 * then writes the body as ASCII-escaped text. ParseReply is the common gate for replies:
 * ReplySucceeded parses the raw text again on its own, while ReplyField works on an object already
 * parsed.
 */
#include "common/core/net/request_form.h"

#include "common/core/logging.h"
#include "common/core/text/numbers.h"

namespace shop {

void AddNumber(ApiJson& body, const std::string& key, double value) { body[key] = ApiNumberText(value); }

// Whole numbers go through std::to_string rather than the double path, so every digit of a large
// value is kept.
void AddWhole(ApiJson& body, const std::string& key, int64_t value) { body[key] = std::to_string(value); }

void AddMoney(ApiJson& body, const std::string& key, Money value) {
  body[key] = ApiNumberText(value.toDouble());
}

void AddShopId(ApiJson& body, const std::string& shopId) { body["shopid"] = shopId; }
void AddBranch(ApiJson& body) { body["fendian"] = "0"; }
void AddSeller(ApiJson& body, const std::string& user) { body["seller"] = user; }

ApiJson NewRequest(const std::string& shopId) {
  ApiJson body = ApiJson::object();
  AddShopId(body, shopId);
  return body;
}

std::string RequestBody(const ApiJson& body) {
  // Indent -1 gives compact text, and ensure_ascii true escapes non-ASCII. The replace handler
  // puts U+FFFD for invalid UTF-8 instead of throwing.
  return body.dump(-1, ' ', true, ApiJson::error_handler_t::replace);
}

std::optional<ApiJson> ParseReply(const std::string& reply) {
  // Text without ':' can hold no member, so it is refused before any parse; this refuses "{}" as
  // well.
  if (reply.find(':') == std::string::npos) return std::nullopt;
  try {
    // With allow_exceptions false, malformed text gives a discarded value rather than a throw; the
    // catch is for anything else thrown.
    ApiJson parsed = ApiJson::parse(reply, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
  } catch (...) {
    qCWarning(lcNet) << "reply not read:" << CurrentExceptionText();
    return std::nullopt;
  }
}

bool ReplySucceeded(const std::string& reply) {
  const auto parsed = ParseReply(reply);
  if (!parsed) return false;
  const auto it = parsed->find("success");
  if (it == parsed->end()) return false;
  return (it->is_string() && it->get_ref<const std::string&>() == "true") ||
         (it->is_boolean() && it->get<bool>());
}

bool ReplyContains(const std::string& reply, std::string_view text) {
  return reply.find(text) != std::string::npos;
}

bool ReplyContainsFalse(const std::string& reply) { return ReplyContains(reply, "false"); }

std::string ReplyField(const ApiJson& reply, const std::string& key) {
  if (!reply.is_object()) return {};
  const auto it = reply.find(key);
  if (it == reply.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // Other kinds come back as compact JSON text: 12.5 gives "12.5", true gives "true", an array
  // gives "[1,2]".
  return it->dump(-1, ' ', false, ApiJson::error_handler_t::replace);
}

}  // namespace shop
