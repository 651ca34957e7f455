/*
 * Builds, signs and runs object store requests over libcurl. The free helpers supply the request's
 * parts: a Base64 HMAC-SHA1 signature over verb, Content-MD5, type, date, sorted x-oss headers and
 * "/bucket/object", plus the date text and a file's MD5. ObjectStoreClient parses its endpoint
 * once in the constructor. Put, Head and Get each fill a Transfer, and perform turns it into one
 * signed request whose callbacks write into that Transfer. A process-wide flag set by
 * AbortObjectStoreTransfers refuses new transfers and stops running ones through the progress
 * callback.
 */
#include "common/core/net/object_store.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

#include "common/core/clock.h"
#include "common/core/logging.h"
#include "common/core/net/curl_init.h"
#include "common/core/settings.h"

namespace shop {

namespace {

// The buffer holds 4 characters per started group of 3 bytes, and is then cut to the length
// EVP_EncodeBlock reports. A 20-byte SHA-1 MAC gives 28 characters and a 16-byte MD5 gives 24.
std::string Base64(const unsigned char* data, std::size_t n) {
  std::string out(4 * ((n + 2) / 3), '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(len));
  return out;
}

// Bytes below 0x20 and DEL are control characters; a credential that holds one could break the
// header line it is copied into.
bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Letters, digits and "-_.~" are kept and every other byte becomes %XX in upper-case hex, so a
// space becomes "%20". Since perform first requires ValidObjectName, object names normally pass
// through unchanged.
std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Between 3 and 63 characters of lower-case letters, digits and hyphens, with no hyphen at either
// end.
bool ValidBucket(const std::string& b) {
  static const std::regex re("[a-z0-9][a-z0-9-]{1,61}[a-z0-9]");
  return std::regex_match(b, re);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Nothing shown resets this flag, so once it is set every later perform refuses at once.
std::atomic<bool> gQuitting{false};

}  // namespace

void AbortObjectStoreTransfers() { gQuitting = true; }

// All three values must be non-empty and free of control characters.
bool ObjectStoreCredentials::valid() const {
  for (const std::string* s : {&accessKeyId, &accessKeySecret, &securityToken})
    if (s->empty() || HasControl(*s)) return false;
  return true;
}

ObjectStoreConfig ObjectStoreConfigFromSettings() {
  ObjectStoreConfig c;
  c.endpoint = Setting(BuildSetting::OssEndpoint);
  c.bucket = Setting(BuildSetting::OssBucket);
  return c;
}

// Between 1 and 255 characters with no slash and no "..". For example "shop_1-001.db" passes and
// "a..b" fails.
bool ValidObjectName(const std::string& object) {
  static const std::regex re("[A-Za-z0-9._-]{1,255}");
  return std::regex_match(object, re) && object.find("..") == std::string::npos;
}

// Header names are lower-cased before sorting, so the pairs sort by name and then by value. For a
// PUT the signed text reads
// "PUT\n<md5>\napplication/octet-stream\n<date>\nx-oss-security-token:<token>\n/bucket/object".
std::string ObjectStoreSignature(const std::string& secret, const std::string& verb,
                                 const std::string& contentMd5, const std::string& contentType,
                                 const std::string& date,
                                 std::vector<std::pair<std::string, std::string>> ossHeaders,
                                 const std::string& resource) {
  for (auto& h : ossHeaders) h.first = Lower(h.first);
  std::sort(ossHeaders.begin(), ossHeaders.end());
  std::string toSign = verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n";
  for (const auto& [name, value] : ossHeaders) toSign += name + ":" + value + "\n";
  toSign += resource;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(toSign.data()), toSign.size(), mac, &len);
  return Base64(mac, len);
}

// perform puts this same text into both the Date header and the signature, so it is computed only
// once per request.
std::string ObjectStoreDate() {
  // English names whatever the PC's language: the store parses this text.
  return QLocale::c()
      .toString(CurrentClock().nowUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
      .toStdString();
}

// Reads the file in 64 KiB blocks. A read error yields none, not the digest of a partial file.
std::optional<std::string> FileContentMd5(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
  std::vector<unsigned char> buf(1 << 16);
  while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get()))
    EVP_DigestUpdate(ctx.get(), buf.data(), n);
  if (std::ferror(f.get())) return std::nullopt;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  return Base64(md, len);
}

// ---- the client ----

struct ObjectStoreClient::Transfer {
  std::string verb;
  std::string object;
  std::string contentMd5;
  std::string contentType;
  // Not owned by the Transfer: Put opens and closes it, and OnRead reads from it.
  std::FILE* upload = nullptr;
  curl_off_t uploadSize = 0;
  // Null for HEAD and PUT, and then OnBody reads the reply body and drops it.
  std::FILE* download = nullptr;
  std::uint64_t cap = 0;
  std::uint64_t received = 0;
  // Set by OnBody when one more chunk would push received past cap.
  bool overCap = false;
  // Filled by OnHeader; if the reply repeats the header, the last all-digit value wins.
  std::optional<std::uint64_t> contentLength;
  // perform points this at the client's aborted_ before the transfer starts, because
  // OnStoreProgress reads it without a null check.
  const std::atomic<bool>* aborted = nullptr;
};

namespace {

// Returning less than n makes curl end the transfer with a write error. With a cap of 100 and 90
// bytes received, a 20-byte chunk sets overCap and returns 0.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<ObjectStoreClient::Transfer*>(user);
  const size_t n = size * count;
  if (!t->download) return n;  // an error page: read and dropped
  if (t->received + n > t->cap) {
    t->overCap = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, t->download) != n) return 0;
  t->received += n;
  return n;
}

// fread returning 0 at end of file ends the body, whose size was announced in advance with
// CURLOPT_INFILESIZE_LARGE.
size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<ObjectStoreClient::Transfer*>(user);
  return std::fread(buffer, 1, size * count, t->upload);
}

// A nonzero return makes curl abort the transfer. This check runs during the transfer, so an abort
// of this client or of all clients stops it mid-way.
int OnStoreProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<ObjectStoreClient::Transfer*>(user);
  return t->aborted->load() || gQuitting.load() ? 1 : 0;
}

// Only Content-Length is kept. Whitespace, including the line's trailing CRLF, is removed first,
// so "Content-Length: 1234\r\n" yields 1234 and a non-numeric value is ignored.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<ObjectStoreClient::Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  const auto colon = line.find(':');
  if (colon != std::string::npos && Lower(line.substr(0, colon)) == "content-length") {
    std::string v = line.substr(colon + 1);
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            v.end());
    if (!v.empty() &&
        std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      t->contentLength = std::stoull(v);
  }
  return n;
}

}  // namespace

ObjectStoreClient::ObjectStoreClient(ObjectStoreConfig config, ObjectStoreCredentials credentials)
    : config_(std::move(config)), credentials_(std::move(credentials)) {
  std::string e = config_.endpoint;
  while (!e.empty() && e.back() == '/') e.pop_back();
  static const std::regex loopback(R"(http://127\.0\.0\.1:([0-9]{1,5}))");
  static const std::regex host(R"((https://)?([A-Za-z0-9.-]+)(:[0-9]{1,5})?)");
  std::smatch m;
  if (std::regex_match(e, m, loopback)) {
    scheme_ = "http";
    host_ = "127.0.0.1:" + m[1].str();
    pathStyle_ = true;
  } else if (std::regex_match(e, m, host) && !m[2].str().empty() && m[2].str().front() != '.') {
    scheme_ = "https";
    host_ = m[2].str() + m[3].str();
  }
}

ObjectStoreClient::~ObjectStoreClient() = default;

bool ObjectStoreClient::valid() const {
  return !host_.empty() && ValidBucket(config_.bucket) && credentials_.valid();
}

std::string ObjectStoreClient::objectUrl(const std::string& object) const {
  if (pathStyle_) return scheme_ + "://" + host_ + "/" + config_.bucket + "/" + PercentEncode(object);
  return scheme_ + "://" + config_.bucket + "." + host_ + "/" + PercentEncode(object);
}

bool ObjectStoreClient::perform(Transfer& t) {
  // Reset first so that a call refused below reports status 0 rather than the previous request's
  // status.
  lastStatus_ = 0;
  if (!valid() || !ValidObjectName(t.object) || aborted_ || gQuitting) return false;
  InitCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) return false;
  CURL* c = h.get();
  t.aborted = &aborted_;
  const std::string date = ObjectStoreDate();
  // The signed resource uses the unencoded object name; after ValidObjectName it equals the
  // encoded path.
  const std::string signature = ObjectStoreSignature(
      credentials_.accessKeySecret, t.verb, t.contentMd5, t.contentType, date,
      {{"x-oss-security-token", credentials_.securityToken}}, "/" + config_.bucket + "/" + t.object);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  auto add = [&](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  add("Date: " + date);
  add("x-oss-security-token: " + credentials_.securityToken);
  add("Authorization: OSS " + credentials_.accessKeyId + ":" + signature);
  add("Content-Type: " + t.contentType);  // an empty value drops curl's own
  if (!t.contentMd5.empty()) add("Content-MD5: " + t.contentMd5);
  add("Expect:");
  const std::string url = objectUrl(t.object);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Only the endpoint's own scheme is allowed, and redirects are not followed, so the signed
  // request goes to no other server.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, scheme_.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Besides the connect limit, the transfer ends when it stays below lowSpeedBytes per second for
  // lowSpeedTime seconds.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(config_.lowSpeedTime.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, config_.lowSpeedBytes);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnStoreProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  if (t.verb == "PUT") {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, t.uploadSize);
  } else if (t.verb == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  }
  const CURLcode rc = curl_easy_perform(c);
  // Read even on a transport failure, so callers can tell a refusal from an unreachable server.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &lastStatus_);
  if (rc != CURLE_OK) {
    qCInfo(lcCloud) << t.verb.c_str() << "of" << t.object.c_str() << "failed:" << curl_easy_strerror(rc);
    return false;
  }
  // Only a 2xx status counts; an error page from the store is a failure even when its body was
  // received.
  if (lastStatus_ < 200 || lastStatus_ > 299) {
    qCInfo(lcCloud) << t.verb.c_str() << "of" << t.object.c_str() << "answered" << lastStatus_;
    return false;
  }
  return true;
}

// Each step must succeed, in order: size, MD5, open. The file is read twice, once for Content-MD5
// and once for the body the store checks against it.
bool ObjectStoreClient::Put(const std::string& object, const std::string& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return false;
  const auto md5 = FileContentMd5(file);
  if (!md5) return false;
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return false;
  Transfer t;
  t.verb = "PUT";
  t.object = object;
  t.contentMd5 = *md5;
  t.contentType = "application/octet-stream";
  t.upload = f.get();
  t.uploadSize = static_cast<curl_off_t>(size);
  return perform(t);
}

// The object's size comes from the reply's Content-Length; none when the request fails or the
// header is missing.
std::optional<std::uint64_t> ObjectStoreClient::Head(const std::string& object) {
  Transfer t;
  t.verb = "HEAD";
  t.object = object;
  if (!perform(t) || !t.contentLength) return std::nullopt;
  return t.contentLength;
}

bool ObjectStoreClient::Get(const std::string& object, const std::string& file, std::uint64_t maxBytes) {
  Transfer t;
  t.verb = "GET";
  t.object = object;
  t.cap = maxBytes;
  bool ok = false;
  {
    // A downloaded copy of the shop file is its owner's only, whatever the umask.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A file of that name from before; should it fail, the copy is still the shop's own.
    if (fd >= 0) (void)::fchmod(fd, 0600);
    File f(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
    if (!f) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    t.download = f.get();
    ok = perform(t);
    // A body cut short, or one that disagrees with what was announced, is no copy.
    if (ok && t.contentLength && *t.contentLength != t.received) ok = false;
    // A write that fails when the buffer is flushed also counts as a failed download.
    if (std::fflush(f.get()) != 0) ok = false;
  }
  // Any failure removes the file, including a cap overrun or a truncated body, so no partial copy
  // is left for a caller to mistake for a download.
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  return ok;
}

}  // namespace shop
