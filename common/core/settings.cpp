/*
 * Maps each BuildSetting to its environment variable and its build-time value. Setting prefers the
 * variable whenever it is set, over the value compiled in, and ApiUrl joins the API base with a
 * path.
 */
#include "common/core/settings.h"

#include <cstdlib>

#include "buildsettings.h"

namespace shop {
namespace {
struct Entry {
  const char* env;
  const char* value;
};

Entry EntryOf(BuildSetting which) {
  switch (which) {
    case BuildSetting::ApiBase:
      return {"SHOP_API_BASE", build::kApiBase};
    case BuildSetting::ApiCheckBase:
      return {"SHOP_API_CHECK_BASE", build::kApiCheckBase};
    case BuildSetting::WebBase:
      return {"SHOP_WEB_BASE", build::kWebBase};
    case BuildSetting::PushHost:
      return {"SHOP_PUSH_HOST", build::kPushHost};
    case BuildSetting::PushPort:
      return {"SHOP_PUSH_PORT", build::kPushPort};
    case BuildSetting::SmsGateway:
      return {"SHOP_SMS_GATEWAY", build::kSmsGateway};
    case BuildSetting::OssEndpoint:
      return {"SHOP_OSS_ENDPOINT", build::kOssEndpoint};
    case BuildSetting::OssBucket:
      return {"SHOP_OSS_BUCKET", build::kOssBucket};
    case BuildSetting::DbKey:
      return {"SHOP_DB_KEY", build::kDbKey};
    case BuildSetting::ScrambleByte:
      return {"SHOP_SCRAMBLE_BYTE", build::kScrambleByte};
    case BuildSetting::InitialPassword:
      return {"SHOP_INITIAL_PASSWORD", build::kInitialPassword};
    case BuildSetting::PrintFormLib:
      return {"SHOP_PRINTFORM_LIB", build::kPrintFormLib};
    case BuildSetting::CloudPasswordValue:
      return {"SHOP_CLOUD_PASSWORD_VALUE", build::kCloudPasswordValue};
    case BuildSetting::CloudPasswordPath:
      return {"SHOP_CLOUD_PASSWORD_PATH", build::kCloudPasswordPath};
  }
  // Reached only for a value outside the listed enumerators, which gets an entry with empty texts.
  return {"", ""};
}
}  // namespace

std::string Setting(BuildSetting which) {
  const Entry e = EntryOf(which);
  // The environment is read on every call, so a change made while running shows at the next call.
  // A variable that is set but empty overrides the build value with "".
  if (const char* v = std::getenv(e.env)) return v;
  return e.value;
}

// The name is a string literal, so the pointer stays valid for the whole run.
const char* SettingEnvName(BuildSetting which) { return EntryOf(which).env; }

// The base is used as it stands and no '/' is inserted, so the path must bring its own leading
// slash.
std::string ApiUrl(const std::string& path) { return Setting(BuildSetting::ApiBase) + path; }

}  // namespace shop
