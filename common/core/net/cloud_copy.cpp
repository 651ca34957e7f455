/*
 * Backs up the shop database to an object store and fetches it back. An upload reads the shop id
 * and branch from shop_info and derives the object name. It then gets temporary credentials from
 * the web API, makes a checked copy of the database and puts that copy. A download derives the
 * same name and gets credentials. It then checks the object's size and the free disk space,
 * downloads into a temporary file and checks that the file opens as a shop database. An atomic
 * flag lets only one upload run at a time in the process.
 */
#include "common/core/net/cloud_copy.h"

#include <atomic>
#include <filesystem>
#include <regex>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop {

namespace {

namespace fs = std::filesystem;

// A file and whatever a look at it in the write-ahead log left beside it.
void RemoveQuietly(const std::string& path) {
  // Errors are ignored, so a missing file is not a failure.
  std::error_code ec;
  for (const std::string& p : {path, db::LogPathFor(path), db::LogIndexPathFor(path)}) fs::remove(p, ec);
}

// The reads the copy must answer before it counts as a copy of the shop.
bool CopyAnswers(const std::string& file, const std::string& key) {
  try {
    // The open uses the given key, and the two reads must touch both tables; a copy that cannot do
    // this is refused.
    db::Connection check(file, key, {.readOnly = true});
    // A read that throws is the answer; the rows themselves are not needed.
    (void)check.scalar("Select * From MAIN.[goods] Limit 1");
    (void)check.scalar("Select * From MAIN.[orderlist] Limit 1");
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcCloud) << "the copy does not read:" << e.what();
    return false;
  }
}

std::atomic<bool> gUploadRunning{false};

}  // namespace

bool ValidShopIdForName(const std::string& shopId) {
  // An id must be 1 to 64 letters, digits, underscores or hyphens. Anything else, including an
  // empty id, is refused before it can go into an object name.
  static const std::regex re("[A-Za-z0-9_-]{1,64}");
  return std::regex_match(shopId, re);
}

std::optional<std::string> CloudBackupObject(const std::string& shopId, const std::string& fendian) {
  static const std::regex branch("[A-Za-z0-9]{0,16}");
  if (!ValidShopIdForName(shopId) || !std::regex_match(fendian, branch)) return std::nullopt;
  std::string b = fendian;
  // The branch is zero-padded on the left to three characters: shop "s1" with branch "7" gives
  // "s1007.db", and an empty branch gives "s1000.db". Longer branches are kept as they are.
  if (b.size() < 3) b.insert(0, 3 - b.size(), '0');
  return shopId + b + ".db";
}

std::optional<ObjectStoreCredentials> GetAuth(const std::string& siteCode, const HttpOptions& http) {
  try {
    ApiJson body;
    body["shop_id"] = siteCode;
    // Any throw from building, sending or parsing the request ends in the catch below and returns
    // nullopt.
    const std::string reply = HttpPost(ApiUrl("/oss/sts/GetFederationToken"), RequestBody(body), http);
    const auto parsed = ParseReply(reply);
    if (!parsed) return std::nullopt;
    const auto it = parsed->find("Credentials");
    if (it == parsed->end() || !it->is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::string {
      const auto v = it->find(key);
      // A missing or non-string field becomes an empty string, and valid() then judges the whole
      // set.
      return v != it->end() && v->is_string() ? v->get<std::string>() : std::string();
    };
    ObjectStoreCredentials c{text("AccessKeyId"), text("AccessKeySecret"), text("SecurityToken")};
    if (!c.valid()) {
      qCInfo(lcCloud) << "the credential reply brought no usable set";
      return std::nullopt;
    }
    return c;
  } catch (const std::exception& e) {
    qCWarning(lcCloud) << "credential request failed:" << e.what();
    return std::nullopt;
  }
}

// ---- upload ----

bool GetDatBakFile(const std::string& dbPath, const std::string& upFile, const std::string& key) {
  // CopyShopFile returns an empty text on success and the reason otherwise.
  const std::string error = db::CopyShopFile(dbPath, upFile, key);
  if (!error.empty()) {
    qCWarning(lcCloud) << "no copy for the cloud:" << QString::fromStdString(error);
    RemoveQuietly(upFile);
    return false;
  }
  // A copy that was made but does not answer both reads is removed too, so it is never uploaded.
  if (!CopyAnswers(upFile, key)) {
    RemoveQuietly(upFile);
    return false;
  }
  return true;
}

bool UploadDat(const ObjectStoreCredentials& credentials, const std::string& filePath,
               const std::string& fileName, const ObjectStoreConfig& store) {
  std::error_code ec;
  if (!fs::exists(filePath, ec)) return false;
  bool ok = false;
  {
    ObjectStoreClient client(store, credentials);
    // The client is scoped so it is destroyed before the file it sent is removed.
    ok = client.valid() && client.Put(fileName, filePath);
  }
  // The local copy is removed whether or not the put succeeded.
  RemoveQuietly(filePath);
  return ok;
}

CloudUploadResult RunCloudUpload(const CloudUploadInput& in) {
  bool expected = false;
  // The flag is set only when it was false. A second caller finds it true and returns at once,
  // before touching the temporary file.
  if (!gUploadRunning.compare_exchange_strong(expected, true)) return CloudUploadResult::AlreadyRunning;
  struct Release {
    ~Release() { gUploadRunning = false; }
  } release;
  const std::string upFile = in.appPath + kCloudUploadTempName;
  RemoveQuietly(upFile);  // left by an upload that never finished
  try {
    std::string shopId, fendian;
    {
      db::Connection conn(in.dbPath, in.key, {.sharedLock = true});
      db::Statement st = conn.prepare("SELECT shopid, fendian FROM shop_info LIMIT 1");
      // With no row in shop_info, both texts stay empty. CloudBackupObject refuses that, which
      // gives NoShopId.
      if (st.step()) {
        shopId = st.text(0);
        fendian = st.text(1);
      }
    }
    const auto object = CloudBackupObject(shopId, fendian);
    if (!object) return CloudUploadResult::NoShopId;
    // No connection is held while the web API answers: a restore must not
    // find the file in use because of a slow reply.
    const auto credentials = GetAuth(shopId, in.http);
    if (!credentials) return CloudUploadResult::NoCredentials;
    if (!GetDatBakFile(in.dbPath, upFile, in.key)) return CloudUploadResult::CopyFailed;
    if (!UploadDat(*credentials, upFile, *object, in.store)) return CloudUploadResult::UploadFailed;
    return CloudUploadResult::Uploaded;
  } catch (const std::exception& e) {
    qCWarning(lcCloud) << "cloud upload failed:" << e.what();
    RemoveQuietly(upFile);
    return CloudUploadResult::CopyFailed;
  }
}

// ---- download ----

namespace {

// Why the object store would not hand the copy over, by its answer's status.
std::string StoreRefusal(long status) {
  if (status == 404) return "云端没有本店的备份";
  if (status == 401 || status == 403) return "云端拒绝了下载";
  // Status 0 is taken as no answer from the store at all.
  if (status == 0) return "无法连接云端存储";
  return "云端存储出错（" + std::to_string(status) + "）";
}

}  // namespace

std::optional<ObjectStoreCredentials> PreDownLoad(bool isOnline, const std::string& siteCode,
                                                  const HttpOptions& http) {
  if (!isOnline || !ValidShopIdForName(siteCode)) return std::nullopt;
  return GetAuth(siteCode, http);
}

CloudDownload DownDat(const ObjectStoreCredentials& credentials, const std::string& appPath,
                      const std::string& fileName, const std::string& key,
                      const CloudDownloadOptions& options) {
  CloudDownload out;
  ObjectStoreClient client(options.store, credentials);
  // The object name is checked before any request is made.
  if (!client.valid() || !ValidObjectName(fileName)) {
    out.error = "the object store cannot be used";
    out.reason = "云端存储无法使用";
    return out;
  }
  const auto size = client.Head(fileName);
  if (!size) {
    out.error = "no cloud copy (status " + std::to_string(client.lastStatus()) + ")";
    out.reason = StoreRefusal(client.lastStatus());
    return out;
  }
  // Head gives the object's size. An empty object, or one over maxBytes, is refused before
  // anything is downloaded.
  if (*size == 0 || *size > options.maxBytes) {
    out.error = "the cloud copy has an unlikely size: " + std::to_string(*size);
    out.reason = "云端备份的大小不正常";
    return out;
  }
  std::error_code ec;
  const fs::space_info space = fs::space(appPath, ec);
  // The disk needs the size plus spareBytes free. When the free space cannot be read, the download
  // is refused as well.
  if (ec || space.available < *size + options.spareBytes) {
    out.error = "not enough free disk space for the cloud copy";
    out.reason = "磁盘空间不足";
    return out;
  }
  // The download has a fixed name under appPath, and any leftover file of that name is removed
  // first.
  const std::string tmp = appPath + "cloud_download.db.tmp";
  RemoveQuietly(tmp);
  if (!client.Get(fileName, tmp, *size)) {
    out.error = "the download failed (status " + std::to_string(client.lastStatus()) + ")";
    // A failed get with status 0 or 200 is treated as a broken transfer. Any other status is
    // reported as the store's refusal.
    out.reason = client.lastStatus() == 0 || client.lastStatus() == 200 ? "下载中断，请检查网络后再试"
                                                                        : StoreRefusal(client.lastStatus());
    RemoveQuietly(tmp);
    return out;
  }
  // The bytes on disk must match Head's size exactly. A failed file_size sets ec and is refused as
  // well.
  if (fs::file_size(tmp, ec) != *size || ec) {
    out.error = "the download is shorter than the cloud copy";
    out.reason = "下载中断，请检查网络后再试";
    RemoveQuietly(tmp);
    return out;
  }
  const std::string verify = db::VerifyDatabaseFile(tmp, key);
  if (!verify.empty() || !CopyAnswers(tmp, key)) {
    // The verifier's own text is kept as the error when it gave one.
    out.error = verify.empty() ? "the download does not read as a shop database" : verify;
    out.reason = "下载的备份无法打开或已损坏";
    RemoveQuietly(tmp);
    return out;
  }
  // On success the temporary file stays in place for the caller to use.
  out.file = tmp;
  return out;
}

CloudDownload DownloadCloudCopy(bool isOnline, const std::string& appPath, const std::string& shopId,
                                const std::string& fendian, const std::string& key,
                                const CloudDownloadOptions& options) {
  CloudDownload out;
  const auto object = CloudBackupObject(shopId, fendian);
  if (!object) {
    out.error = "no shop id fit for the cloud copy";
    out.reason = "店铺编号不正确";
    return out;
  }
  const auto credentials = PreDownLoad(isOnline, shopId, options.http);
  if (!credentials) {
    // Only isOnline tells an offline machine from a failed credential request. A bad shop id
    // cannot reach this point, because CloudBackupObject has already refused it.
    out.error = isOnline ? "no credentials for the cloud copy" : "offline";
    out.reason = isOnline ? "未能取得云端授权" : "网络未连接";
    return out;
  }
  return DownDat(*credentials, appPath, *object, key, options);
}

}  // namespace shop
