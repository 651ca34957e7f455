/*
 * Builds request bodies for the online pages and reads their replies. NoticeQrUrl needs
 * ReplySucceeded, while MemberQrUrl, ParseBindings and UnbindSucceeded only look for "true" in the
 * reply. FetchBindings posts, parses, then asks the callback for each head picture in turn. The
 * cloud password is sent as an upper-case MD5 digest together with the build's password value.
 */
#include "common/services/online/online_services.h"

#include <QCryptographicHash>

#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop::bo::online {

namespace {
// ReplyField gives a std::string; fromStdString reads it as UTF-8.
QString Field(const ApiJson& j, const char* key) { return QString::fromStdString(ReplyField(j, key)); }
}  // namespace

std::string ShopBody(const QString& shopId) { return RequestBody(NewRequest(shopId.toStdString())); }

std::optional<QString> NoticeQrUrl(const std::string& reply) {
  if (!ReplySucceeded(reply)) return std::nullopt;
  const auto r = ParseReply(reply);
  if (!r) return std::nullopt;
  const QString url = Field(*r, "url");
  // An empty url counts as no url, so a caller never gets an empty address.
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::optional<QString> MemberQrUrl(const std::string& reply) {
  if (!ReplyContains(reply, "true")) return std::nullopt;
  const auto r = ParseReply(reply);
  if (!r) return std::nullopt;
  const QString url = Field(*r, "url");
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::optional<std::vector<Binding>> ParseBindings(const std::string& reply) {
  // A reply without "true" gives an empty list, not nullopt; nullopt is kept for a reply that
  // cannot be parsed.
  if (!ReplyContains(reply, "true")) return std::vector<Binding>{};
  const auto r = ParseReply(reply);
  if (!r) return std::nullopt;
  std::vector<Binding> out;
  const auto rows = r->find("rows");
  // A missing or non-array "rows" also gives an empty list, and rows that are not objects are
  // skipped.
  if (rows == r->end() || !rows->is_array()) return out;
  for (const ApiJson& row : *rows) {
    if (!row.is_object()) continue;
    Binding b;
    b.nickname = Field(row, "nickname");
    b.sex = Field(row, "sex");
    // The parts are joined with no separator: country "A", province "B" and city "C" give "ABC".
    b.address = Field(row, "country") + Field(row, "province") + Field(row, "city");
    b.openid = Field(row, "openid");
    b.headimgurl = ReplyField(row, "headimgurl");
    out.push_back(std::move(b));
  }
  return out;
}

std::optional<std::vector<Binding>> FetchBindings(const QString& shopId,
                                                  const HeadPictureFetch& headPicture) {
  const std::string reply = HttpPost(ApiUrl(kBindingsPath), ShopBody(shopId));
  std::optional<std::vector<Binding>> list = ParseBindings(reply);
  // An unreadable reply is passed on as nullopt, and no pictures are fetched.
  if (!list) return list;
  for (Binding& b : *list) {
    // Accounts without a picture address, or calls without a callback, keep headBmp empty.
    if (b.headimgurl.empty()) continue;
    // Each picture stays with its own account; one that fails leaves a blank.
    if (headPicture) b.headBmp = headPicture(b.headimgurl);
  }
  return list;
}

std::string UnbindBody(const QString& shopId, const QString& openid) {
  ApiJson body = NewRequest(shopId.toStdString());
  body["openid"] = openid.toStdString();
  return RequestBody(body);
}

bool UnbindSucceeded(const std::string& reply) { return ReplyContains(reply, "true"); }

QString PasswordDigest(const QString& password) {
  // toHex gives lower-case digits; toUpper turns them into the 32 upper-case digits.
  return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex())
      .toUpper();
}

std::string CloudPasswordBody(const QString& shopId, const QString& password) {
  ApiJson body = NewRequest(shopId.toStdString());
  body["psw"] = Setting(BuildSetting::CloudPasswordValue);
  body["pass"] = PasswordDigest(password).toStdString();
  AddBranch(body);
  return RequestBody(body);
}

std::string CloudPasswordUrl() { return ApiUrl(Setting(BuildSetting::CloudPasswordPath)); }

std::optional<QString> CheckCloudPassword(const QString& first, const QString& second) {
  // Mismatch is checked first, so two different boxes where one is empty get the mismatch text.
  // Only two empty boxes get the empty text.
  if (first != second) return QStringLiteral("密码不一致，请重新输入");
  if (first.isEmpty()) return QStringLiteral("密码不能为空");
  return std::nullopt;
}

}  // namespace shop::bo::online
