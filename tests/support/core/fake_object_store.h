#pragma once
// An object store on 127.0.0.1 (a free port, path-style addresses), served
// from its own thread. It keeps objects in memory and checks every request
// as the real store does: a Date header, the security token it issued, the
// header signature made with the issued secret (403 otherwise) and, for a
// PUT, the Content-MD5 of the body. It can cut a download short, stall it
// until stop(), or serve garbage in place of the object.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shop::test {

struct StoreRequest {
  std::string method;
  std::string object;  // decoded, without the bucket
  int status = 0;      // what the fake answered
};

class FakeObjectStore {
 public:
  explicit FakeObjectStore(std::string bucket = "zt-db-backup");
  ~FakeObjectStore();
  FakeObjectStore(const FakeObjectStore&) = delete;
  FakeObjectStore& operator=(const FakeObjectStore&) = delete;

  int port() const;
  std::string endpoint() const;  // "http://127.0.0.1:<port>"
  const std::string& bucket() const;
  // Points SHOP_OSS_ENDPOINT and SHOP_OSS_BUCKET here until the fake goes.
  void useAsStore();

  // The credentials it accepts (the ones the fake web API hands out).
  void issue(std::string accessKeyId, std::string secret, std::string token);
  std::string accessKeyId() const;
  std::string secret() const;
  std::string token() const;
  // The reply of /oss/sts/GetFederationToken that hands these out.
  std::string credentialReply() const;

  enum class Serve { Whole, Truncated, Stall, Garbage };
  void setServe(Serve how);

  void putObject(const std::string& name, std::string bytes);
  std::optional<std::string> object(const std::string& name) const;
  std::size_t objectCount() const;
  std::vector<StoreRequest> requests() const;

  void stop();  // ends stalls, joins the thread; idempotent

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shop::test
