/*
 * Serves an in-memory bucket over HTTP for tests. The constructor binds a cpp-httplib server to a
 * free loopback port, runs its loop on a thread and routes every GET and PUT to Impl::handle.
 * handle holds the shared mutex for the whole request: it checks the signature headers with
 * check(), stores or looks up the object, logs a StoreRequest and shapes the reply by the current
 * Serve mode. The public setters and getters take the same mutex, so a test can change
 * credentials, objects or mode while the server runs. stop() must wake stalled handlers before the
 * server thread can be joined.
 */
#include "tests/support/core/fake_object_store.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/core/env_guard.h"

namespace shop::test {
namespace {

// The fake's own signing, written apart from the client's so that a mistake
// in one does not hide in the other.
std::string B64(const unsigned char* d, std::size_t n) {
  // Sizes the buffer for base64's four characters per started three bytes, e.g. 16 MD5 bytes need
  // 4*6 = 24; EVP_EncodeBlock returns the count it wrote, which trims the string to fit.
  std::string out(4 * ((n + 2) / 3), '\0');
  out.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d, static_cast<int>(n))));
  return out;
}

std::string Md5Base64(const std::string& body) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The base64 of this digest is what a PUT must carry as Content-MD5, compared in check().
  EVP_Digest(body.data(), body.size(), md, &len, EVP_md5(), nullptr);
  return B64(md, len);
}

std::string HmacSha1Base64(const std::string& key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The HMAC-SHA1 of the string to sign, keyed by the issued secret and then base64-encoded, is
  // what must follow the key id in Authorization.
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len);
  return B64(mac, len);
}

bool Rfc1123(const std::string& date) {
  std::tm tm{};
  // Only the full form with a literal GMT and nothing after it passes; trailing text leaves end
  // short of the terminator, and a missing header gives an empty string that fails to parse.
  const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return end && *end == '\0';
}

std::string Header(const httplib::Request& req, const char* name) {
  // Names match without regard to case and the first match wins; a missing header comes back
  // empty, which then fails whatever comparison it feeds.
  for (const auto& [k, v] : req.headers)
    if (strcasecmp(k.c_str(), name) == 0) return v;
  return {};
}

}  // namespace

// Shared by the server thread and the test's thread; the credentials, serve mode, objects, log and
// stop flags are read and written only under mu.
struct FakeObjectStore::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string bucket;
  mutable std::mutex mu;
  std::condition_variable changed;
  bool stopping = false;
  bool stopped = false;
  std::string id = "STS.fake-id", secret = "fake-secret", token = "fake-token";
  Serve serve = Serve::Whole;
  std::map<std::string, std::string> objects;
  std::vector<StoreRequest> log;
  EnvGuard env;

  // The status the request earns by its headers alone (0: fine).
  int check(const httplib::Request& req, const std::string& object) {
    // The order of the checks decides the status: a bad or missing Date gives 403 before anything
    // else, and a body MD5 mismatch shows as 400 only once the signature has passed.
    const std::string date = Header(req, "Date");
    if (!Rfc1123(date)) return 403;
    // Every x-oss- header, lower-cased and sorted by name then value, forms the canonical block of
    // the string to sign; the security token is one of them.
    std::vector<std::pair<std::string, std::string>> oss;
    for (const auto& [k, v] : req.headers) {
      std::string lower = k;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      if (lower.rfind("x-oss-", 0) == 0) oss.emplace_back(lower, v);
    }
    std::sort(oss.begin(), oss.end());
    if (Header(req, "x-oss-security-token") != token) return 403;
    // E.g. a PUT of a.db to bucket b with Content-MD5 m, Content-Type t, Date d and only the token
    // header signs "PUT\nm\nt\nd\nx-oss-security-token:tok\n/b/a.db"; a GET has two empty lines
    // there instead.
    std::string toSign = req.method + "\n" + Header(req, "Content-MD5") + "\n" + Header(req, "Content-Type") +
                         "\n" + date + "\n";
    for (const auto& [k, v] : oss) toSign += k + ":" + v + "\n";
    toSign += "/" + bucket + "/" + object;
    if (Header(req, "Authorization") != "OSS " + id + ":" + HmacSha1Base64(secret, toSign)) return 403;
    // Only a PUT is checked against its body; a missing Content-MD5 reads as empty and so never
    // matches.
    if (req.method == "PUT" && Header(req, "Content-MD5") != Md5Base64(req.body)) return 400;
    return 0;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    // Holding the mutex for the whole request answers requests one at a time, so objects and log
    // change together.
    const std::string prefix = "/" + bucket + "/";
    std::unique_lock lock(mu);
    // Paths under the bucket are logged by object name; any other path keeps its full text and
    // gets 404 without a header check.
    StoreRequest rec{req.method, req.path.rfind(prefix, 0) == 0 ? req.path.substr(prefix.size()) : req.path,
                     0};
    int status = req.path.rfind(prefix, 0) == 0 ? check(req, rec.object) : 404;
    std::string body;
    if (status == 0) {
      if (req.method == "PUT") {
        // A PUT that passes replaces any object of that name.
        objects[rec.object] = req.body;
        status = 200;
      } else {
        const auto it = objects.find(rec.object);
        if (it == objects.end()) {
          status = 404;
        } else {
          status = 200;
          // Garbage keeps the length but not the bytes, so only a check of the content can tell.
          body = serve == Serve::Garbage ? std::string(it->second.size(), 'x') : it->second;
        }
      }
    }
    rec.status = status;
    // Every request is logged, refused ones included, with the status decided above.
    log.push_back(rec);
    res.status = status;
    // Errors and PUTs carry no body; the serve modes below shape only a successful download.
    if (status != 200 || req.method == "PUT") return;
    // HEAD returns before the serve modes, so a stall or a cut never applies to it.
    if (req.method == "HEAD") {
      res.set_content(body, "application/octet-stream");
      return;
    }
    if (serve == Serve::Stall) {
      // wait releases mu while blocked, so stop() can set stopping; the handler then returns with
      // status 200 and no content.
      changed.wait(lock, [&] { return stopping; });
      return;
    }
    if (serve == Serve::Truncated) {
      auto data = std::make_shared<std::string>(body);
      // The provider announces the full length but writes only half, e.g. 5 of 10 bytes, then
      // fails on the next call, so the client sees the connection close short of Content-Length.
      res.set_content_provider(data->size(), "application/octet-stream",
                               [data](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Half of it, then the line goes dead.
                                 if (offset > 0) return false;
                                 sink.write(data->data(), data->size() / 2);
                                 return true;
                               });
      return;
    }
    res.set_content(body, "application/octet-stream");
  }
};

// The handler reaches Impl through a raw pointer; stop() joins the server thread before the
// destructor frees Impl.
FakeObjectStore::FakeObjectStore(std::string bucket) : impl_(std::make_unique<Impl>()) {
  impl_->bucket = std::move(bucket);
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  httplib::Server& s = impl_->server;
  s.Get(".*", handler);
  s.Put(".*", handler);
  // Raises the body limit to 512 MiB so large uploads are accepted.
  s.set_payload_max_length(512u * 1024 * 1024);
  // A port of zero or less means the bind failed, and the constructor throws.
  impl_->port = s.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("FakeObjectStore: cannot listen on 127.0.0.1");
  // Waiting for the loop to run means a stop() right after construction finds a running server to
  // end.
  impl_->thread = std::thread([&s] { s.listen_after_bind(); });
  while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stopping first ensures the server thread no longer touches Impl when it is freed.
FakeObjectStore::~FakeObjectStore() { stop(); }

void FakeObjectStore::stop() {
  {
    std::lock_guard lock(impl_->mu);
    // stopped makes later calls return at once, so stop() and the destructor can both run.
    if (impl_->stopped) return;
    impl_->stopped = impl_->stopping = true;
  }
  // Wakes stalled handlers before stopping the server, so their worker threads can finish and the
  // join below returns.
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeObjectStore::port() const { return impl_->port; }
std::string FakeObjectStore::endpoint() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
const std::string& FakeObjectStore::bucket() const { return impl_->bucket; }

void FakeObjectStore::useAsStore() {
  impl_->env.set("SHOP_OSS_ENDPOINT", endpoint());
  impl_->env.set("SHOP_OSS_BUCKET", impl_->bucket);
}

void FakeObjectStore::issue(std::string accessKeyId, std::string secret, std::string token) {
  // New credentials apply from the next request on; anything signed with the old ones then gets
  // 403.
  std::lock_guard lock(impl_->mu);
  impl_->id = std::move(accessKeyId);
  impl_->secret = std::move(secret);
  impl_->token = std::move(token);
}

std::string FakeObjectStore::accessKeyId() const {
  std::lock_guard lock(impl_->mu);
  return impl_->id;
}
std::string FakeObjectStore::secret() const {
  std::lock_guard lock(impl_->mu);
  return impl_->secret;
}
std::string FakeObjectStore::token() const {
  std::lock_guard lock(impl_->mu);
  return impl_->token;
}

std::string FakeObjectStore::credentialReply() const {
  std::lock_guard lock(impl_->mu);
  // Built under the lock so the key id, secret and token come from the same issue() call.
  return R"({"RequestId":"r1","Credentials":{"AccessKeyId":")" + impl_->id + R"(","AccessKeySecret":")" +
         impl_->secret + R"(","SecurityToken":")" + impl_->token +
         R"(","Expiration":"2099-01-01T00:00:00Z"}})";
}

void FakeObjectStore::setServe(Serve how) {
  std::lock_guard lock(impl_->mu);
  impl_->serve = how;
}

// Seeds the store directly, skipping the checks a PUT over HTTP goes through.
void FakeObjectStore::putObject(const std::string& name, std::string bytes) {
  std::lock_guard lock(impl_->mu);
  impl_->objects[name] = std::move(bytes);
}

std::optional<std::string> FakeObjectStore::object(const std::string& name) const {
  std::lock_guard lock(impl_->mu);
  const auto it = impl_->objects.find(name);
  if (it == impl_->objects.end()) return std::nullopt;
  return it->second;
}

std::size_t FakeObjectStore::objectCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->objects.size();
}

// Returns a copy, so the caller can inspect it while the server goes on logging.
std::vector<StoreRequest> FakeObjectStore::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

}  // namespace shop::test
