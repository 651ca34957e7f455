#pragma once
// A scripted web API on 127.0.0.1 (a free port), served from its own thread.
// Each path answers from its script; every request is recorded. Replies can
// be slow or never come ("stall") until the server stops; stopping is always
// clean, stalled handlers included.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shop {

struct FakeReply {
  std::string body;
  int status = 200;
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool stall = false;                  // never answer; the handler waits for stop()
  std::string contentType = "text/plain; charset=utf-8";
  // Send the body one byte at a time, this far apart (a slow server).
  std::chrono::milliseconds dripEvery{0};
  // Extra reply headers ("Location" of a redirect).
  std::vector<std::pair<std::string, std::string>> headers{};

  static FakeReply Stall() {
    FakeReply r;
    r.stall = true;
    return r;
  }
};

struct RecordedRequest {
  std::string method;
  std::string path;                                          // without the query string
  std::string target;                                        // as sent: path and query
  std::string body;                                          // raw bytes
  std::vector<std::pair<std::string, std::string>> headers;  // sorted by name

  bool hasHeader(std::string_view name) const;  // names without regard to case
  std::string header(std::string_view name) const;
};

class FakeWebApi {
 public:
  FakeWebApi();  // listening when it returns
  ~FakeWebApi();
  FakeWebApi(const FakeWebApi&) = delete;
  FakeWebApi& operator=(const FakeWebApi&) = delete;

  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"
  std::string url(const std::string& path) const { return baseUrl() + path; }

  // The path answers with this reply from now on.
  void setReply(const std::string& path, FakeReply reply);
  // Queue a reply: each request takes the next one; the last stays.
  void addReply(const std::string& path, FakeReply reply);
  // For paths without a script (404 with an empty body unless set).
  void setDefaultReply(FakeReply reply);

  // Point the build settings SHOP_API_BASE and SHOP_API_CHECK_BASE here; the
  // previous values come back when the fake is destroyed.
  void useAsApi();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(const std::string& path) const;
  std::size_t requestCount() const;
  // True when at least n requests arrived within the time-out.
  bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

  void stop();  // ends stalls and delays, joins the thread; idempotent

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shop
