#pragma once
// The settings page's requests to the maker's online services: the notice QR
// code, the WeChat accounts bound to the shop and their unbinding, the
// shop's member-card QR code and the cloud back office's password. Bodies
// and replies only; the pages run them on the task pool.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shop::bo::online {

inline constexpr const char* kNoticeQrPath = "/wx/msg/image";
inline constexpr const char* kBindingsPath = "/wx/company/lists";
inline constexpr const char* kUnbindPath = "/wx/company/cancel_bind";
inline constexpr const char* kMemberQrPath = "/wx/shop/member_qrcode";
// The member-card QR code's copy in the program folder (BMP data).
inline constexpr const char* kMemberQrFile = "zsqrcode.jpg";

// {"shopid"}.
std::string ShopBody(const QString& shopId);
// The "url" of a successful notice QR reply (":" and "success" "true").
std::optional<QString> NoticeQrUrl(const std::string& reply);
// The "url" of a member QR reply that contains "true".
std::optional<QString> MemberQrUrl(const std::string& reply);

struct Binding {
  QString nickname;
  QString sex;
  QString address;  // country, province, city joined
  QString openid;
  std::string headimgurl;
  std::optional<QByteArray> headBmp;  // fetched with the list
};
// A reply without "true" holds no binding (empty list); one that cannot be
// read is none at all.
std::optional<std::vector<Binding>> ParseBindings(const std::string& reply);
// The list of a reply with each head picture fetched by headPicture (the
// window side's head-picture unit; none leaves that account without one).
using HeadPictureFetch = std::function<std::optional<QByteArray>(const std::string& url)>;
std::optional<std::vector<Binding>> FetchBindings(const QString& shopId, const HeadPictureFetch& headPicture);

std::string UnbindBody(const QString& shopId, const QString& openid);
bool UnbindSucceeded(const std::string& reply);

// Cloud back office password: MD5 of the UTF-8 text, 32 upper-case hex digits.
QString PasswordDigest(const QString& password);
std::string CloudPasswordBody(const QString& shopId, const QString& password);
// The password endpoint of the build.
std::string CloudPasswordUrl();
// The two boxes' checks: the refusal's text, none when they may be sent.
[[nodiscard]] std::optional<QString> CheckCloudPassword(const QString& first, const QString& second);

}  // namespace shop::bo::online
