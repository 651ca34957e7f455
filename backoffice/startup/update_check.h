#pragma once
// The back office's version and the check for a newer one.
#include <QString>
#include <optional>
#include <string>

namespace shop::bo {

inline constexpr const char* kVersionPath = "/ver/version/query_version_number";
// The updater in the program folder; it gets the download address as its one argument.
inline constexpr const char* kUpdaterName = "Quenbright";

// "major.minor" of a version "a.b.c.d" ("3.8.0.0" gives "3.8"); empty when
// the text is no version.
QString VersionTextOf(const QString& version);
// The program's own version text.
QString ProgramVersionText();

std::string VersionRequestBody(const QString& versionText);
// The download address when the reply says a newer version exists. The
// address goes to the updater, so only an http or https address counts.
std::optional<QString> DownloadUrlFromReply(const std::string& reply);
// Whether a reply answered the question at all: an object the server sent,
// saying newer or not. A failed request or an unreadable reply checked nothing.
bool VersionReplyAnswered(const std::string& reply);

}  // namespace shop::bo
