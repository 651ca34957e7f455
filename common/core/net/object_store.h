#pragma once
// The object store that keeps the shops' cloud copies, spoken over its HTTP
// interface with libcurl: PUT from a file, HEAD, GET into a file, each signed
// in the store's header form with temporary credentials (the security token
// travels as x-oss-security-token). Peer and host are verified; the only
// plain-HTTP endpoint taken is one on 127.0.0.1 (tests). A client may be
// used from one thread at a time; abort() may be called from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop {

// Temporary credentials of one transfer. They go into headers and live only
// in memory: never logged, shown or stored.
struct ObjectStoreCredentials {
  std::string accessKeyId;
  std::string accessKeySecret;
  std::string securityToken;
  // All three non-empty and free of control characters.
  bool valid() const;
};

struct ObjectStoreConfig {
  // The region's host ("oss-cn-hangzhou.aliyuncs.com", "https://..." also
  // taken) or, for tests only, "http://127.0.0.1:<port>".
  std::string endpoint;
  std::string bucket;
  std::chrono::milliseconds connectTimeout{15000};
  // A transfer slower than lowSpeedBytes per second for this long ends.
  std::chrono::seconds lowSpeedTime{30};
  long lowSpeedBytes = 1;
};

// Endpoint and bucket from the build settings (SHOP_OSS_ENDPOINT, SHOP_OSS_BUCKET).
ObjectStoreConfig ObjectStoreConfigFromSettings();

// Object names this program uses: 1..255 of [A-Za-z0-9._-], without "..".
bool ValidObjectName(const std::string& object);

// The header signature: base64 of HMAC-SHA1 with the secret over
// verb, Content-MD5, Content-Type, Date (each followed by a line end), the
// x-oss-* headers lower-cased and sorted ("name:value\n" each), and
// "/bucket/object".
std::string ObjectStoreSignature(const std::string& secret, const std::string& verb,
                                 const std::string& contentMd5, const std::string& contentType,
                                 const std::string& date,
                                 std::vector<std::pair<std::string, std::string>> ossHeaders,
                                 const std::string& resource);
// RFC 1123 date in GMT ("Wed, 16 Dec 2026 15:00:00 GMT") of the Clock's now.
std::string ObjectStoreDate();
// Base64 of the MD5 of a file's bytes; none when it cannot be read.
std::optional<std::string> FileContentMd5(const std::string& path);

// Quitting: every transfer under way ends with false, and no new one starts.
void AbortObjectStoreTransfers();

class ObjectStoreClient {
 public:
  ObjectStoreClient(ObjectStoreConfig config, ObjectStoreCredentials credentials);
  ~ObjectStoreClient();
  ObjectStoreClient(const ObjectStoreClient&) = delete;
  ObjectStoreClient& operator=(const ObjectStoreClient&) = delete;

  // The endpoint, bucket and credentials can be used (nothing is sent).
  bool valid() const;

  // Uploads a file as the object, with its Content-MD5 (the store checks it).
  [[nodiscard]] bool Put(const std::string& object, const std::string& file);
  // The object's size, none when it is missing or the store refused.
  [[nodiscard]] std::optional<std::uint64_t> Head(const std::string& object);
  // Downloads the object into file (created or overwritten); more than
  // maxBytes, a reply shorter than announced or any error gives false and
  // removes the file.
  [[nodiscard]] bool Get(const std::string& object, const std::string& file, std::uint64_t maxBytes);

  // Ends a transfer under way (and every later one) with false.
  void abort() { aborted_ = true; }
  // HTTP status of the last reply (0: none came).
  long lastStatus() const { return lastStatus_; }

  // The address of an object: virtual-host style over HTTPS, path style for
  // the loopback endpoint; the object name percent-encoded.
  std::string objectUrl(const std::string& object) const;

  struct Transfer;  // one request's state, for the transfer's callbacks

 private:
  bool perform(Transfer& t);

  ObjectStoreConfig config_;
  ObjectStoreCredentials credentials_;
  std::string scheme_, host_;  // from the endpoint
  bool pathStyle_ = false;
  std::atomic<bool> aborted_{false};
  long lastStatus_ = 0;
};

}  // namespace shop
