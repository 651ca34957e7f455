/*
 * Builds and posts the JSON body that uploads every member row. A fixed field order names the
 * columns. MembersUploadBody selects those columns from member in rowid order inside a read
 * transaction and writes {"shopid":..., "rows":[{field:value,...}]}, with every value as a JSON
 * string. AppendJsonString escapes text itself and hands invalid UTF-8 to RequestBody.
 * UploadMembersJson only posts a body that is already built.
 */
#include "common/services/members/member_upload.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/core/db/connection.h"
#include "common/core/db/read_transaction.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop::bo {

namespace {

// Both lists hold the same 17 columns. Their order sets the key order in every row object, and the
// members-page order puts addup last.
constexpr const char* kConversionFields[] = {
    "name",     "card_id", "addup",  "tel",    "email",     "addr",     "birthday",      "lunar",  "mtype",
    "discount", "enddate", "remark", "status", "buy_times", "exchange", "totalrecharge", "balance"};
constexpr const char* kMembersPageFields[] = {
    "name",    "card_id", "tel",    "email",     "addr",     "birthday",      "lunar",   "mtype", "discount",
    "enddate", "remark",  "status", "buy_times", "exchange", "totalrecharge", "balance", "addup"};

// The next code point of valid UTF-8 (shortest form, no surrogates), or
// nullopt; i moves past it.
std::optional<uint32_t> NextCodePoint(std::string_view s, size_t& i) {
  // 0xC0, 0xC1 and lead bytes above 0xF4 are refused. The second-byte limits reject overlong forms
  // (E0, F0), surrogates (ED) and code points past 0x10FFFF (F4). For example, C3 A9 gives (0x03
  // << 6) | 0x29 = 0xE9.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  uint32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the text is refused before its bytes are read.
  if (i + static_cast<size_t>(len) > s.size()) return std::nullopt;
  for (int k = 1; k < len; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(len);
  return cp;
}

void AppendEscape(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
}

// A JSON string as the request writer writes it (RequestBody): the short
// escapes, everything else below 0x20 or from 0x7F up as \u (surrogate
// pairs above the BMP). Invalid UTF-8 goes through the writer itself, which
// replaces it.
void AppendJsonString(std::string& out, std::string_view s) {
  // Remembered so the fallback can erase anything this call has already written.
  const size_t start = out.size();
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Printable ASCII other than the quote and backslash is copied unchanged.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const auto cp = NextCodePoint(s, i);
    if (!cp) {
      out.resize(start);
      out += RequestBody(ApiJson(std::string(s)));
      return;
    }
    switch (*cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (*cp <= 0xFFFF) {
          AppendEscape(out, *cp);
        } else {
          const uint32_t v = *cp - 0x10000;
          AppendEscape(out, 0xD800 + (v >> 10));
          AppendEscape(out, 0xDC00 + (v & 0x3FF));
        }
    }
  }
  out += '"';
}

}  // namespace

const MemberUploadOrder kConversionMemberOrder{kConversionFields};
const MemberUploadOrder kMembersPageMemberOrder{kMembersPageFields};

// Column names are double-quoted in the SQL. Each row object lists the fields in the order given.
std::string MembersUploadBody(db::Connection& conn, const std::string& shopId, MemberUploadOrder fields) {
  std::string sql = "SELECT ";
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) sql += ", ";
    sql += '"';
    sql += fields[k];
    sql += '"';
  }
  sql += " FROM member ORDER BY rowid";

  // Keys are written once, already quoted: each row repeats them.
  std::vector<std::string> keys;
  keys.reserve(fields.size());
  for (const char* f : fields) {
    std::string k;
    AppendJsonString(k, f);
    k += ':';
    keys.push_back(std::move(k));
  }

  std::string out = "{";
  AppendJsonString(out, "shopid");
  out += ':';
  AppendJsonString(out, shopId);
  out += ',';
  AppendJsonString(out, "rows");
  out += ":[";
  // All rows are stepped inside the read transaction, which is ended once the last row has been
  // read.
  db::ReadTransaction read(conn);
  db::Statement st = conn.prepare(sql);
  const int n = static_cast<int>(fields.size());
  bool first = true;
  while (st.step()) {
    out += first ? "{" : ",{";
    first = false;
    for (int c = 0; c < n; ++c) {
      if (c) out += ',';
      out += keys[static_cast<size_t>(c)];
      // Every value is written as a JSON string, numbers included.
      AppendJsonString(out, st.text(c));
    }
    out += '}';
  }
  read.end();
  out += "]}";
  return out;
}

// Posts the prepared body to the member upload path and returns what HttpPost returns.
std::string UploadMembersJson(const std::string& body, const HttpOptions& options) {
  return HttpPost(ApiUrl(kMemberUploadPath), body, options);
}

}  // namespace shop::bo
