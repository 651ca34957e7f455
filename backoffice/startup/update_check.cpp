/*
 * Turns the build's version macro into the short major.minor text sent to the update service,
 * builds that request body, and reads the reply. When the build defines no version, the macro
 * falls back to 0.0.0.0.
 */
#include "backoffice/startup/update_check.h"

#include <QStringList>
#include <QUrl>

#include "common/core/net/request_form.h"

#ifndef DUNMERE_VERSION
#define DUNMERE_VERSION "0.0.0.0"
#endif

namespace shop::bo {

QString VersionTextOf(const QString& version) {
  const QStringList parts = version.trimmed().split(u'.');
  if (parts.size() < 2) return {};
  bool okMajor = false, okMinor = false;
  const uint major = parts[0].toUInt(&okMajor);
  const uint minor = parts[1].toUInt(&okMinor);
  // Both parts must parse as unsigned numbers no larger than 0xFFFF. "3.70000" gives empty, as
  // does a one-part text like "3". Parts after the second are not checked.
  if (!okMajor || !okMinor || major > 0xFFFF || minor > 0xFFFF) return {};
  return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString ProgramVersionText() { return VersionTextOf(QStringLiteral(DUNMERE_VERSION)); }

std::string VersionRequestBody(const QString& versionText) {
  ApiJson body;
  body["product"] = "会员版";
  body["version"] = versionText.toStdString();
  return RequestBody(body);
}

std::optional<QString> DownloadUrlFromReply(const std::string& reply) {
  if (!ReplySucceeded(reply)) return std::nullopt;
  const auto json = ParseReply(reply);
  if (!json) return std::nullopt;
  const QString url = QString::fromStdString(ReplyField(*json, "download_url")).trimmed();
  const QUrl parsed(url);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
    return std::nullopt;
  return url;
}

bool VersionReplyAnswered(const std::string& reply) { return ParseReply(reply).has_value(); }

}  // namespace shop::bo
