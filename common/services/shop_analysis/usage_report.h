#pragma once
// The usage report: once per start, online with a shop id, the back office
// tells the maker's API the shop's key figures and which online services are
// on. Nothing depends on the answer.
#include <QString>
#include <string>

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr const char* kUsageReportPath = "/common/reg/add";

struct UsageReportInputs {
  QString shopId;
  QString shopName;
  QString versionText;
  QString appPath;  // where the till's settings file lives
};

// The request body: the 19 members in their order, every value a string.
std::string UsageReportBody(db::Connection& conn, const UsageReportInputs& in);

// Reads the figures through conn, posts them and ignores the reply. Any
// failure ends it silently (it is logged, never shown).
void ReportUsage(db::Connection& conn, const UsageReportInputs& in);

}  // namespace shop::bo
