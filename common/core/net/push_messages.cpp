/*
 * Turns a raw push text into a checked action in two stages. ParsePushMessage() parses the JSON,
 * decides through CarriesShopId() whether it is for this shop, and keeps the action name.
 * ReadPushAction() then dispatches on that name to one reader per action, each built on
 * ReadField() and small validators that count code points. Every refusal returns nothing and fills
 * a PushDrop, which LogPushDropped() turns into one line naming only the action and the reason.
 * The file also builds the add-one-goods request body from a goods row's texts.
 */
#include "common/core/net/push_messages.h"

#include <cmath>
#include <regex>

#include "common/core/logging.h"
#include "common/core/text/money.h"
#include "common/core/text/numbers.h"

namespace shop {

namespace {

// A member's value: absent, its text, or malformed (another JSON type).
struct Field {
  bool present = false;
  bool malformed = false;
  std::string text;
  const ApiJson* json = nullptr;
};

// An absent key leaves present false and text empty, so readers that need a value reject it
// through their own checks (an empty card id, an empty name). A number's text is its JSON form: 12
// gives "12" and 1.5 gives "1.5". json points into object and is valid only while object lives.
Field ReadField(const ApiJson& object, const char* key) {
  Field f;
  const auto it = object.find(key);
  if (it == object.end()) return f;
  f.present = true;
  f.json = &*it;
  if (it->is_string()) {
    f.text = it->get<std::string>();
  } else if (it->is_number()) {
    f.text = it->dump();
  } else {
    f.malformed = true;
  }
  return f;
}

// Code points of a valid UTF-8 text (the parser has checked it).
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four. Each continuation byte then adds six bits.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool IsBlank(char32_t c) { return c == U' ' || c == U'\u3000' || c == U'\u00A0'; }

bool CardIdOk(const std::string& id) {
  const auto cps = CodePoints(id);
  if (cps.empty() || cps.size() > 20) return false;
  for (char32_t c : cps)
    if (IsControl(c)) return false;
  // The limit is 20 code points, not bytes. A leading or trailing space, ideographic space or
  // no-break space is refused, while inner ones are kept.
  return !IsBlank(cps.front()) && !IsBlank(cps.back());
}

bool OpenidOk(const std::string& id) {
  // The {0,64} bound lets an empty or absent openid through.
  static const std::regex re("[A-Za-z0-9_-]{0,64}");
  return std::regex_match(id, re);
}

bool HttpAddress(const std::string& url) {
  auto starts = [&](const char* prefix) {
    const std::string p(prefix);
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (char32_t c : CodePoints(url))
    if (IsControl(c) || c == U' ') return false;
  return true;
}

// A whole number above 0 from a value's text, else nothing.
std::optional<int64_t> PositiveWhole(const Field& f) {
  if (!f.present || f.malformed) return std::nullopt;
  const auto v = ParseWholeNumber(f.text);
  // Zero and negatives give nothing, as does a text that ParseWholeNumber does not read.
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

// A number from a JSON number, or from a text that reads as one.
std::optional<double> NumberOf(const Field& f) {
  if (f.json && f.json->is_number()) return f.json->get<double>();
  return ParseDecimal(f.text);
}

// A price or stock of a new goods item: a text that is not a number reads 0;
// negative, non-finite or beyond what money can hold is malformed.
std::optional<double> GoodsNumber(const Field& f) {
  if (!f.present) return 0.0;
  if (f.malformed) return std::nullopt;
  const double v = NumberOf(f).value_or(0.0);
  // For example, an absent price gives 0 and "abc" gives 0 through value_or. Minus one, or a value
  // above kMaxMoney, gives nothing and so drops the whole item.
  if (!std::isfinite(v) || v < 0 || v > kMaxMoney.toDouble()) return std::nullopt;
  return v;
}

// Length counts code points, so 100 CJK characters pass even though they take 300 bytes. An absent
// text is empty and passes.
bool GoodsTextOk(const Field& f) { return !f.malformed && CodePoints(f.text).size() <= kMaxPushedGoodsText; }

}  // namespace

std::optional<WeChatMemberPush> ReadWeChatMemberPush(const ApiJson& body) {
  const Field isNew = ReadField(body, "new"), card = ReadField(body, "card_id"),
              openid = ReadField(body, "openid"), nick = ReadField(body, "nickname"),
              pic = ReadField(body, "headimgurl");
  for (const Field* f : {&isNew, &card, &openid, &nick, &pic})
    if (f->malformed) return std::nullopt;
  // card_id must be present and non-empty, while openid may be absent.
  if (!CardIdOk(card.text) || !OpenidOk(openid.text)) return std::nullopt;
  if (CodePoints(nick.text).size() > kMaxPushedNickname) return std::nullopt;
  if (!pic.text.empty() && !HttpAddress(pic.text)) return std::nullopt;
  WeChatMemberPush m;
  // Only the string "true" counts. A JSON boolean is already malformed by ReadField and dropped
  // the message above.
  m.isNew = isNew.text == "true";
  m.cardId = card.text;
  m.openid = openid.text;
  m.nickname = nick.text;
  m.headimgurl = pic.text;
  return m;
}

std::optional<AppGoodsPush> ReadAppGoodsPush(const ApiJson& body) {
  const auto rows = body.find("rows");
  if (rows == body.end() || !rows->is_array()) return std::nullopt;
  AppGoodsPush out;
  std::size_t position = 0;
  for (const ApiJson& row : *rows) {
    // The position is counted before any check. So for rows [good, {"goods_id":"x"}, good], the
    // taken rows carry 1 and 3 and the refused one carries 2.
    ++position;
    // A row that is not an object, or one with a malformed id or amount, drops the whole message
    // rather than just that row.
    if (!row.is_object()) return std::nullopt;
    const Field id = ReadField(row, "goods_id"), amount = ReadField(row, "amount");
    if (id.malformed || amount.malformed) return std::nullopt;
    const auto goodsId = PositiveWhole(id);
    const auto quantity = PositiveWhole(amount);
    // Such rows are skipped; the others are still taken.
    const char* why = !goodsId                         ? "goods id not a whole number above 0"
                      : !quantity                      ? "quantity not a whole number above 0"
                      : *quantity > kMaxPushedQuantity ? "quantity above 99999"
                                                       : nullptr;
    if (why) {
      ++out.refused;
      out.refusedRows.push_back({position, why});
      continue;
    }
    out.rows.push_back({*goodsId, *quantity, position});
  }
  return out;
}

std::optional<AppGoodsAddPush> ReadAppGoodsAddPush(const ApiJson& body) {
  const auto rows = body.find("rows");
  if (rows == body.end() || !rows->is_object()) return std::nullopt;
  const ApiJson& r = *rows;
  const Field barcode = ReadField(r, "barcode"), name = ReadField(r, "name"),
              goodsNo = ReadField(r, "goods_no"), guige = ReadField(r, "guige");
  for (const Field* f : {&barcode, &name, &goodsNo, &guige})
    if (!GoodsTextOk(*f)) return std::nullopt;
  if (name.text.empty()) return std::nullopt;
  const auto price = GoodsNumber(ReadField(r, "price"));
  const auto price2 = GoodsNumber(ReadField(r, "price2"));
  const auto amount = GoodsNumber(ReadField(r, "amount"));
  if (!price || !price2 || !amount) return std::nullopt;
  AppGoodsAddPush g;
  g.barcode = barcode.text;
  g.name = name.text;
  g.goodsNo = goodsNo.text;
  g.guige = guige.text;
  g.price = *price;
  g.price2 = *price2;
  g.amount = *amount;
  return g;
}

std::optional<StockCountPush> ReadStockCountPush(const ApiJson& body) {
  const auto rows = body.find("rows");
  if (rows == body.end() || !rows->is_array()) return std::nullopt;
  StockCountPush out;
  for (const ApiJson& row : *rows) {
    if (!row.is_object()) return std::nullopt;
    const auto goodsId = PositiveWhole(ReadField(row, "goods_id"));
    const Field amount = ReadField(row, "amount");
    if (!goodsId || !amount.present || amount.malformed) return std::nullopt;
    const auto value = NumberOf(amount);
    // A stock count as one could be typed: fractions kept, never negative
    // nor beyond eight digits.
    constexpr double kMaxPushedStock = 99'999'999;
    // Unlike app_goods, one bad row drops the whole count. An amount text that ParseDecimal does
    // not read gives nothing here, rather than 0.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > kMaxPushedStock) return std::nullopt;
    out.rows.push_back({*goodsId, *value});
  }
  return out;
}

std::optional<PushAction> ReadPushAction(const PushMessage& message, PushDrop* dropped) {
  auto drop = [&](const char* reason) -> std::optional<PushAction> {
    if (dropped) *dropped = {message.action, reason};
    return std::nullopt;
  };
  const ApiJson& body = message.body;
  if (!body.is_object()) return drop("not a JSON object");
  if (message.action == "pc_wx_member") {
    if (auto m = ReadWeChatMemberPush(body)) return PushAction(std::move(*m));
    return drop("malformed member");
  }
  if (message.action == "app_goods") {
    if (auto m = ReadAppGoodsPush(body)) return PushAction(std::move(*m));
    return drop("malformed rows");
  }
  if (message.action == "app_goods_add") {
    if (auto m = ReadAppGoodsAddPush(body)) return PushAction(std::move(*m));
    return drop("malformed goods");
  }
  if (message.action == "pc_check_goods") {
    if (auto m = ReadStockCountPush(body)) return PushAction(std::move(*m));
    // A count is applied all together or not at all.
    const auto rows = body.find("rows");
    const bool rowsList = rows != body.end() && rows->is_array();
    return drop(rowsList ? "a row refused; a count is taken whole" : "malformed rows");
  }
  return drop("unknown action");
}

namespace {

// The value as the id it would be: a string as it is, a number as JSON writes it.
bool ValueIsId(const ApiJson& v, const std::string& shopId) {
  // A whole value only: another shop whose id merely contains ours must not
  // reach us.
  if (v.is_string()) return v.get_ref<const std::string&>() == shopId;
  // A number matches only through its JSON text, so 12 matches the id "12".
  if (v.is_number()) return v.dump() == shopId;
  return false;
}

}  // namespace

bool IsShopIdMember(std::string_view name) {
  std::string key;
  // Only ASCII letters are lowered, so "ShopId" and "SHOP_ID" match and no other spelling does.
  for (char c : name) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return key == "shopid" || key == "shop_id";
}

bool CarriesShopId(const ApiJson& message, const std::string& shopId) {
  if (shopId.empty() || !message.is_object()) return false;
  // A message that names its shop is for that shop alone: our id elsewhere
  // (a card number, a phone number) does not make it ours.
  bool named = false;
  // Every shop-id member must match. {"shopid":"12","shop_id":"13"} is not for shop 12, and
  // neither is {"shopid":"13","phone":"12"}, though one of its values equals 12.
  for (const auto& member : message.items()) {
    if (!IsShopIdMember(member.key())) continue;
    named = true;
    if (!ValueIsId(member.value(), shopId)) return false;
  }
  if (named) return true;
  // This fallback serves only messages that name no shop: the first top-level value equal to the
  // id accepts the message. Nested objects are not searched.
  for (const auto& member : message.items())
    if (ValueIsId(member.value(), shopId)) return true;
  return false;
}

namespace {

// For the log only: whether the message names a shop, so "another shop" can
// be told from "no id at all".
bool NamesSomeShop(const ApiJson& message) {
  for (const auto& member : message.items())
    if (IsShopIdMember(member.key())) return true;
  return false;
}

// The action's text: a string as it is, a number as JSON writes it.
std::string ActionOf(const ApiJson& message) {
  const auto it = message.find("action");
  if (it == message.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

}  // namespace

std::optional<PushMessage> ParsePushMessage(const std::string& text, const std::string& shopId,
                                            PushDrop* dropped) {
  auto drop = [&](std::string action, const char* reason) -> std::optional<PushMessage> {
    if (dropped) *dropped = {std::move(action), reason};
    return std::nullopt;
  };
  // Parsing with exceptions off returns a discarded value on bad input instead of throwing.
  ApiJson parsed = ApiJson::parse(text, nullptr, false);
  if (parsed.is_discarded()) return drop({}, "not JSON");
  if (!parsed.is_object()) return drop({}, "not a JSON object");
  // The action is read before the shop check so that drop lines can name it. The empty-action
  // check comes after, so a foreign message without an action is still logged as foreign.
  std::string action = ActionOf(parsed);
  if (shopId.empty()) return drop(std::move(action), "this program has no shop id");
  if (!CarriesShopId(parsed, shopId))
    return drop(std::move(action),
                NamesSomeShop(parsed) ? "for another shop" : "no member carries this shop's id");
  if (action.empty()) return drop({}, "an action is needed");
  PushMessage m;
  m.action = std::move(action);
  m.text = text;
  m.body = std::move(parsed);
  return m;
}

std::string PushActionForLog(std::string_view action) {
  constexpr std::size_t kMax = 40;
  std::string out;
  // Each byte is checked on its own, so a multi-byte character shows as several "?". "pc wx" logs
  // as "pc?wx", and a 45-character name logs as its first 40 plus "...".
  for (std::size_t i = 0; i < action.size() && i < kMax; ++i) {
    const char c = action[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    out += plain ? c : '?';
  }
  if (action.size() > kMax) out += "...";
  return out;
}

namespace {

// Shared by the info and warning lines so that both read the same way.
QString DropLine(std::string_view action, std::string_view reason) {
  const QString name = action.empty()
                           ? QStringLiteral("without an action")
                           : QStringLiteral("action ") + QString::fromStdString(PushActionForLog(action));
  return QStringLiteral("push message dropped (%1): %2")
      .arg(name, QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())));
}

}  // namespace

void LogPushDropped(std::string_view action, std::string_view reason) {
  qCInfo(lcPush).noquote() << DropLine(action, reason);
}

void LogPushDropped(const PushDrop& drop) { LogPushDropped(drop.action, drop.reason); }

void LogPushFailed(std::string_view action, std::string_view reason) {
  qCWarning(lcPush).noquote() << DropLine(action, reason);
}

void LogPushRowRefused(std::string_view action, std::size_t position, std::string_view reason) {
  qCInfo(lcPush).noquote() << QStringLiteral("push message (action %1): row %2 left out: %3")
                                  .arg(QString::fromStdString(PushActionForLog(action)))
                                  .arg(position)
                                  .arg(QString::fromUtf8(reason.data(),
                                                         static_cast<qsizetype>(reason.size())));
}

void LogPushRowsRefused(std::string_view action, const std::vector<RefusedPushRow>& rows) {
  for (const RefusedPushRow& r : rows) LogPushRowRefused(action, r.position, r.reason);
}

// The first column with the name wins. A missing column gives an empty text, which then goes into
// the body as "".
std::string GoodsRowTexts::text(const std::string& column) const {
  for (const auto& [name, value] : columns)
    if (name == column) return value;
  return {};
}

std::string AddOneGoodsBody(const std::string& shopId, const GoodsRowTexts& row, const std::string& ifaddup) {
  ApiJson b = NewRequest(shopId);
  AddBranch(b);
  // Every listed column is sent, empty when the row lacks it. ifaddup goes between the two groups
  // and is the caller's value, not the row's.
  for (const char* c : {"goods_id", "barcode", "goods_no", "name", "costprice", "price", "guige", "amount",
                        "class_name", "price2", "sold"})
    b[c] = row.text(c);
  b["ifaddup"] = ifaddup;
  for (const char* c : {"ifdis", "in_date", "hide"}) b[c] = row.text(c);
  return RequestBody(b);
}

}  // namespace shop
