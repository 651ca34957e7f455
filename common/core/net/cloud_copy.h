#pragma once
// The cloud copy of the shop database: the temporary credentials the web API
// hands out per shop, the object's name, the till's upload of a verified copy
// and the download the back office's cloud restore verifies before it
// replaces anything. Plain functions over paths; no window, no UI thread.
#include <cstdint>
#include <optional>
#include <string>

#include "common/core/net/http.h"
#include "common/core/net/object_store.h"

namespace shop {

namespace db {
class Connection;
}

// A shop id as it may become part of an object or file name: [A-Za-z0-9_-]{1,64}.
bool ValidShopIdForName(const std::string& shopId);

// The shop id, the branch number left-padded with "0" to three characters
// ("000" when empty; a longer one unchanged), then ".db". None when the shop
// id is not fit for a name or the branch is outside [A-Za-z0-9]{0,16}.
std::optional<std::string> CloudBackupObject(const std::string& shopId, const std::string& fendian);

// POST /oss/sts/GetFederationToken with {"shop_id": siteCode}. The three
// values of the reply's "Credentials" object, or none: no reply, not JSON, no
// such object, a value missing, empty, not a text or with a control character.
// Never throws; the values are never logged.
std::optional<ObjectStoreCredentials> GetAuth(const std::string& siteCode, const HttpOptions& http = {});

// ---- the till's upload ----

// The local copy's name in the program folder while an upload runs.
inline constexpr const char* kCloudUploadTempName = "cloud_upload.db.tmp";

struct CloudUploadInput {
  std::string appPath;  // program folder, with the trailing separator
  std::string dbPath;   // the live dat.db
  std::string key;      // its key
  HttpOptions http;
  ObjectStoreConfig store = ObjectStoreConfigFromSettings();
};

enum class CloudUploadResult {
  Uploaded,
  AlreadyRunning,  // another upload of this program is under way
  NoShopId,        // no shop id, or one unfit for a name (or a bad branch)
  NoCredentials,
  CopyFailed,  // the copy could not be made, or failed its check
  UploadFailed,
};

// Makes the copy to upload from the shop file at dbPath: the one background
// copy (chunked under short read locks, checked, synced) at upFile, then the
// reads of goods and orderlist on a connection of its own. True when all
// passed; on false nothing is left at upFile.
[[nodiscard]] bool GetDatBakFile(const std::string& dbPath, const std::string& upFile,
                                 const std::string& key);

// Uploads filePath as object fileName. The local file is removed in every case.
[[nodiscard]] bool UploadDat(const ObjectStoreCredentials& credentials, const std::string& filePath,
                             const std::string& fileName, const ObjectStoreConfig& store);

// The whole upload, for one background task: reads the shop id and branch on
// a connection of its own, asks for credentials, copies and checks, uploads.
// One at a time per program; the local copy never outlives the call, and one
// left behind by a crash is removed first.
CloudUploadResult RunCloudUpload(const CloudUploadInput& in);

// ---- the back office's download ----

struct CloudDownloadOptions {
  std::uint64_t maxBytes = 4ull * 1024 * 1024 * 1024;  // a shop database is far smaller
  std::uint64_t spareBytes = 64ull * 1024 * 1024;      // left free on the disk beside the copy
  HttpOptions http;
  ObjectStoreConfig store = ObjectStoreConfigFromSettings();
};

struct CloudDownload {
  std::string file;    // the verified copy in the program folder (the caller removes it)
  std::string error;   // empty on success, else a short text for the log
  std::string reason;  // with error: why, in the user's words ("云端没有本店的备份")
  bool ok() const { return error.empty(); }
};

// PreDownLoad: credentials for the shop; none when offline (nothing is
// asked then) or when the reply brings no complete set.
std::optional<ObjectStoreCredentials> PreDownLoad(bool isOnline, const std::string& siteCode,
                                                  const HttpOptions& http = {});

// DownDat: downloads object fileName into a temporary file of the program
// folder: Head first (size within the cap and the free space), then Get and
// the length compared, then VerifyDatabaseFile and the reads of goods and
// orderlist. Only a verified file is handed back; dat.db is never written
// here. A failed or unverified download leaves no file.
CloudDownload DownDat(const ObjectStoreCredentials& credentials, const std::string& appPath,
                      const std::string& fileName, const std::string& key,
                      const CloudDownloadOptions& options = {});

// Everything before the replace: credentials, the object name from the shop
// id and branch, and DownDat. The cloud restore then calls
// db::ReplaceDatabaseVerified(result.file, dbPath, key) and removes the file.
CloudDownload DownloadCloudCopy(bool isOnline, const std::string& appPath, const std::string& shopId,
                                const std::string& fendian, const std::string& key,
                                const CloudDownloadOptions& options = {});

}  // namespace shop
