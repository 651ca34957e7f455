#pragma once
// Synchronous HTTP helpers over libcurl. They never throw: an empty result
// means the request failed, and the caller decides what that means. Each call
// makes and frees its own handle, so calls from several threads may overlap.
#include <chrono>
#include <cstddef>
#include <string>

namespace shop {

// Only a 2xx reply yields a body; an error page is a failure like no reply.
// Redirects: at most 3, never from https to http; only http and https.
struct HttpOptions {
  // GET: the whole call, both attempts included (connect, send, receive).
  std::chrono::milliseconds getTimeout{4000};
  // POST: connect time-out and receive time-out; each path of a call ends
  // when the longer of the two has passed since it started.
  std::chrono::milliseconds postConnectTimeout{60000};
  std::chrono::milliseconds postReceiveTimeout{60000};
  // Replies longer than this are dropped whole.
  std::size_t maxReplyBytes = 8u * 1024 * 1024;
  // Trust the certificates of this file instead of the system's (a test
  // server's own certificate); empty: the system's.
  std::string caFile;
};

// GET the URL; the body is read as GBK (GB18030) and returned as UTF-8. When
// the first attempt brings nothing, a second one is made without any cache.
std::string HttpGet(const std::string& url, const HttpOptions& options = {});

// GET the URL as raw bytes (pictures). An error status counts as failure.
std::string HttpGetBytes(const std::string& url, const HttpOptions& options = {});

// POST the body (UTF-8) and return the body of a 2xx reply. The
// second attempt is made only when the first could not send the request at all
// (no address, no connection, no TLS session): a request that went out may
// have booked a charge or an order, so it is never sent twice.
std::string HttpPost(const std::string& url, const std::string& body, const HttpOptions& options = {});

// The same POST, telling also whether the request may have reached the
// server: `sent` is false only when no attempt got as far as sending it. A
// charge whose reply is lost is then known to be in doubt, not refused.
struct [[nodiscard]] PostOutcome {
  std::string reply;
  bool sent = false;
};
PostOutcome HttpPostOutcome(const std::string& url, const std::string& body, const HttpOptions& options = {});

// True when the reachability check of the web API answers 2xx with a "1" in it.
bool IsNetworkOnline();

}  // namespace shop
