#include "common/core/net/http.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "common/core/logging.h"
#include "common/core/net/curl_init.h"
#include "common/core/settings.h"
#include "common/core/text/textfile.h"

namespace shop {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8LengthAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

// The reply as valid UTF-8: every byte that does not belong to a valid
// sequence becomes U+FFFD.
std::string ReplyAsUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    if (const size_t n = Utf8LengthAt(in, i)) {
      out.append(in.substr(i, n));
      i += n;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

struct Transfer {
  std::string body;
  size_t cap = 0;
  milliseconds idleLimit{0};
  SteadyClock::time_point lastActivity = SteadyClock::now();
  curl_off_t lastDown = -1, lastUp = -1;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n > t->cap - t->body.size()) return 0;  // over the cap: abort the transfer
  t->body.append(data, n);
  return n;
}

// A read time-out: the transfer ends when no byte moved either way for the limit.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = SteadyClock::now();
  if (down != t->lastDown || up != t->lastUp) {
    t->lastDown = down;
    t->lastUp = up;
    t->lastActivity = now;
    return 0;
  }
  return now - t->lastActivity > t->idleLimit ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct Request {
  std::string url;
  SteadyClock::time_point deadline;       // the whole attempt: connect, send and receive
  const std::string* postBody = nullptr;  // null: GET
  const char* agent = nullptr;
  bool followRedirects = false;
  bool noCache = false;
  bool bareBody = false;  // no Content-Type, Expect or Accept header
  milliseconds connectTimeout{0};
  milliseconds idleTimeout{0};
  size_t cap = 0;
  std::string caFile;
};

struct Result {
  bool ok = false;           // the transfer completed with a 2xx reply
  long status = 0;           // HTTP status of the last reply
  bool nothingSent = false;  // failed before any byte of the request went out
  std::string body;
};

// Errors that stop a transfer while connecting. With no request bytes counted
// and no pre-transfer time, the server cannot have seen the request.
bool FailedBeforeSending(CURL* h, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
      break;
    default:
      return false;
  }
  long requestSize = -1;
  curl_off_t preTransfer = -1;
  if (curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize) != CURLE_OK) return false;
  if (curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &preTransfer) != CURLE_OK) return false;
  return requestSize == 0 && preTransfer == 0;
}

bool IsHttps(const std::string& url) {
  return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Scheme, host and port of an address, the port filled in from the scheme;
// empty when it does not parse.
std::string Origin(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string out;
  for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK || !text) return {};
    std::string piece(text);
    curl_free(text);
    for (char& ch : piece) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out += piece + '|';
  }
  return out;
}

// A redirect is followed only within the server that was asked: the same
// scheme, host and port.
bool SameOrigin(const std::string& a, const std::string& b) {
  const std::string oa = Origin(a);
  return !oa.empty() && oa == Origin(b);
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

milliseconds Remaining(SteadyClock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
}

using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The headers the request adds or takes away; null for none.
HeaderList RequestHeaders(const Request& r) {
  HeaderList headers;
  const auto addHeader = [&](const char* line) {
    curl_slist* next = curl_slist_append(headers.get(), line);
    if (next) {
      (void)headers.release();  // next now owns the list
      headers.reset(next);
    }
  };
  if (r.bareBody) {
    addHeader("Content-Type:");
    addHeader("Expect:");
    addHeader("Accept:");
  }
  if (r.noCache) {
    addHeader("Cache-Control: no-cache");
    addHeader("Pragma: no-cache");
  }
  return headers;
}

// Everything of the transfer but its time-outs: address, protocols, TLS,
// callbacks into t, the cap, the headers (kept alive by the caller) and a
// POST body.
void SetRequestOptions(CURL* c, const Request& r, Transfer& t, curl_slist* headers) {
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure request never follows a redirect to plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(r.url) ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Redirects are followed here, one by one, so that each is checked first.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.cap));
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  if (r.agent) curl_easy_setopt(c, CURLOPT_USERAGENT, r.agent);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (r.postBody) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.postBody->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.postBody->data());
  }
}

// One request of the transfer within the time left, from a clean reply.
CURLcode PerformOnce(CURL* c, const Request& r, Transfer& t, milliseconds remaining) {
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(r.connectTimeout, remaining).count()));
  t.body.clear();
  t.lastActivity = SteadyClock::now();
  t.lastDown = t.lastUp = -1;
  return curl_easy_perform(c);
}

// Runs the request and, where it allows, follows up to three redirects
// within the server asked. The last reply's status goes to status; none when
// the call gave up: its time ran out, or a redirect was not to be followed.
std::optional<CURLcode> PerformFollowingRedirects(CURL* c, const Request& r, Transfer& t, long& status) {
  constexpr int kMaxRedirects = 3;
  for (int redirects = 0;; ++redirects) {
    // The deadline bounds the whole attempt, redirects included, so a server
    // that drips a byte now and then cannot keep a call busy past its time-out.
    const milliseconds remaining = Remaining(r.deadline);
    if (remaining.count() <= 0) return std::nullopt;
    const CURLcode code = PerformOnce(c, r, t, remaining);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (!r.followRedirects || code != CURLE_OK || !IsRedirect(status)) return code;
    char* next = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) return code;
    if (redirects >= kMaxRedirects) {
      qCWarning(lcNet) << "more than" << kMaxRedirects << "redirects: not followed";
      return std::nullopt;
    }
    if (!SameOrigin(r.url, next)) {
      qCWarning(lcNet).noquote() << "redirect to another server not followed:"
                                 << QString::fromStdString(Origin(next));
      return std::nullopt;
    }
    const std::string target(next);
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    // As browsers do: after 301, 302 and 303 the next request is a GET.
    if (r.postBody && status != 307 && status != 308) curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
}

Result Perform(const Request& r) {
  Result result;
  const milliseconds left = Remaining(r.deadline);
  if (left.count() <= 0) return result;
  InitCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
  if (!h) return result;
  CURL* c = h.get();
  Transfer t;
  t.cap = r.cap;
  t.idleLimit = r.idleTimeout;
  const HeaderList headers = RequestHeaders(r);
  SetRequestOptions(c, r, t, headers.get());
  const std::optional<CURLcode> code = PerformFollowingRedirects(c, r, t, result.status);
  if (!code) return result;
  if (*code == CURLE_OK) {
    // Only a 2xx reply is an answer; an error page is a failure whatever it says.
    result.ok = result.status >= 200 && result.status < 300;
    if (result.ok) result.body = std::move(t.body);
  } else {
    result.nothingSent = FailedBeforeSending(c, *code);
  }
  return result;
}

// The POST address without its query string and fragment, which are not sent.
std::string WithoutQuery(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
  curl_url_set(u.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* text = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return url;
  std::string out(text);
  curl_free(text);
  return out;
}

// A GET of the address within the deadline, redirects followed; both paths
// of HttpGet and HttpGetBytes start from it.
Request GetRequest(const std::string& url, const HttpOptions& o, SteadyClock::time_point deadline) {
  Request r;
  r.url = url;
  r.deadline = deadline;
  r.followRedirects = true;
  r.connectTimeout = o.getTimeout;
  r.idleTimeout = o.getTimeout;
  r.cap = o.maxReplyBytes;
  r.caFile = o.caFile;
  return r;
}

// The body of a 2xx reply; empty for anything else.
std::string ReplyBody(const Request& r) {
  Result res = Perform(r);
  if (!res.ok) return {};
  return std::move(res.body);
}

}  // namespace

std::string HttpGetBytes(const std::string& url, const HttpOptions& options) {
  try {
    return ReplyBody(GetRequest(url, options, SteadyClock::now() + options.getTimeout));
  } catch (...) {
    // The caller sees no reply, as for a failed transfer; the log keeps why.
    qCWarning(lcNet) << "request failed:" << CurrentExceptionText();
    return {};
  }
}

std::string HttpGet(const std::string& url, const HttpOptions& options) {
  try {
    // Both attempts together stay within the caller's one time-out.
    const SteadyClock::time_point deadline = SteadyClock::now() + options.getTimeout;
    std::string bytes = ReplyBody(GetRequest(url, options, deadline));
    if (bytes.empty() && Remaining(deadline).count() > 0) {
      // Second path: a fresh request that no cache on the way may answer.
      Request fresh = GetRequest(url, options, deadline);
      fresh.agent = "Tenvoapp";
      fresh.noCache = true;
      bytes = ReplyBody(fresh);
    }
    return GbkToUtf8(bytes);
  } catch (...) {
    // The caller sees no reply, as for a failed transfer; the log keeps why.
    qCWarning(lcNet) << "request failed:" << CurrentExceptionText();
    return {};
  }
}

std::string HttpPost(const std::string& url, const std::string& body, const HttpOptions& options) {
  return HttpPostOutcome(url, body, options).reply;
}

PostOutcome HttpPostOutcome(const std::string& url, const std::string& body, const HttpOptions& options) {
  PostOutcome out;
  try {
    // Each path has one deadline for connecting, sending and receiving.
    const milliseconds perPath = std::max(options.postConnectTimeout, options.postReceiveTimeout);
    Request first;
    first.url = WithoutQuery(url);
    first.deadline = SteadyClock::now() + perPath;
    first.postBody = &body;
    first.agent = "Tenvoapp";
    first.bareBody = true;
    first.connectTimeout = options.postConnectTimeout;
    first.idleTimeout = options.postReceiveTimeout;
    first.cap = options.maxReplyBytes;
    first.caFile = options.caFile;
    Result res = Perform(first);
    out.sent = !res.nothingSent;
    if (res.ok) out.reply = ReplyAsUtf8(res.body);
    if (out.sent) return out;

    // The first attempt never reached the server: one more try.
    const std::string gbkBody = Utf8ToGbk(body);
    Request second = first;
    second.url = url;
    second.deadline = SteadyClock::now() + perPath;
    second.postBody = &gbkBody;
    second.agent = "Mozilla/5.0";
    second.followRedirects = true;
    res = Perform(second);
    out.sent = !res.nothingSent;
    if (res.ok) out.reply = ReplyAsUtf8(res.body);
  } catch (...) {
    // Thrown before or while sending: the reply is empty, `sent` as far as
    // known; the log keeps why.
    qCWarning(lcNet) << "request failed:" << CurrentExceptionText();
  }
  return out;
}

bool IsNetworkOnline() {
  const std::string reply = HttpGet(Setting(BuildSetting::ApiCheckBase) + "/common/shop/check_network");
  return reply.find('1') != std::string::npos;
}

}  // namespace shop
