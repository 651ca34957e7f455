#pragma once
// Build settings with their run-time overrides: each value comes from the
// environment variable SHOP_<NAME> when it is set, else from the build.
#include <string>

namespace shop {

enum class BuildSetting {
  ApiBase,             // SHOP_API_BASE
  ApiCheckBase,        // SHOP_API_CHECK_BASE
  WebBase,             // SHOP_WEB_BASE
  PushHost,            // SHOP_PUSH_HOST
  PushPort,            // SHOP_PUSH_PORT
  SmsGateway,          // SHOP_SMS_GATEWAY
  OssEndpoint,         // SHOP_OSS_ENDPOINT
  OssBucket,           // SHOP_OSS_BUCKET
  DbKey,               // SHOP_DB_KEY
  ScrambleByte,        // SHOP_SCRAMBLE_BYTE
  InitialPassword,     // SHOP_INITIAL_PASSWORD
  PrintFormLib,        // SHOP_PRINTFORM_LIB
  CloudPasswordValue,  // SHOP_CLOUD_PASSWORD_VALUE
  CloudPasswordPath    // SHOP_CLOUD_PASSWORD_PATH
};

std::string Setting(BuildSetting which);
// The environment variable that overrides a setting ("SHOP_API_BASE").
const char* SettingEnvName(BuildSetting which);

// Convenience: the web API base address followed by a path ("/common/order/add").
std::string ApiUrl(const std::string& path);

}  // namespace shop
