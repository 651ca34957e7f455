/*
 * These tests cover the GET, GET-bytes and POST helpers and the network check against two kinds of
 * peer. FakeWebApi replies as told and logs each request. HangUpListener is a raw socket that
 * records the bytes it gets and counts connections, and never answers. The POST tests pin the
 * exact request bytes and check that a request that went out is never sent twice, while a failure
 * before sending lets a second path try. The GET tests cover charset conversion, a retry without
 * cache after an error reply, stalls and a byte cap.
 */
#include "common/core/net/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "common/core/net/request_form.h"
#include "tests/support/core/fake_web_api.h"

using namespace shop;
using namespace std::chrono_literals;

namespace {

// Short time-outs so the stall cases end quickly.
HttpOptions Quick() {
  HttpOptions o;
  o.getTimeout = 300ms;
  o.postConnectTimeout = 300ms;
  o.postReceiveTimeout = 300ms;
  return o;
}

// A bare TCP listener that reads whatever arrives and hangs up without a
// reply: it counts connections, which shows how many attempts a helper made.
class HangUpListener {
 public:
  // The zeroed address has port 0, so bind lets the kernel pick a free loopback port and
  // getsockname reads it back. Any failed step throws before the thread starts.
  HangUpListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("listener");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // run checks stop_ between 20 ms polls, so join waits for that poll and for any connection still
  // being drained.
  ~HangUpListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }
  // received_ is appended to by the listener thread, so the copy is taken under mu_.
  std::string received() {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short poll lets the loop see stop_ instead of blocking in accept.
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      // Read until the peer has been quiet for a moment, then hang up.
      char buf[4096];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        // A peer that stays quiet for 150 ms counts as done. The connection is then closed without
        // a byte written back.
        if (poll(&q, 1, 150) <= 0) break;
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mu_);
        received_.append(buf, static_cast<size_t>(n));
      }
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mu_;
  std::string received_;
  std::thread thread_;
};

// An address where nothing listens: the port of a stopped fake.
std::string ClosedBase() {
  // The fake has a port once it is built. After stop, nothing listens there.
  FakeWebApi gone;
  const std::string base = gone.baseUrl();
  gone.stop();
  return base;
}

}  // namespace

TEST(HttpPost, WireBytesAreTheBodyAsBuiltWithoutContentType) {
  // The peer reads the request and hangs up: the bytes are checked exactly, and
  // a request that went out is not sent again.
  HangUpListener peer;
  const std::string host = "127.0.0.1:" + std::to_string(peer.port());
  ApiJson body = NewRequest("s1");
  AddSeller(body, "张三");
  AddNumber(body, "total", 0.1 + 0.2);
  const std::string text = RequestBody(body);
  ASSERT_EQ(text, R"({"shopid":"s1","seller":"\u5f20\u4e09","total":"0.3"})");

  // The query and the fragment are dropped from the request line. The expected bytes hold exactly
  // Host, User-Agent and Content-Length, and no Content-Type.
  EXPECT_EQ(HttpPost("http://" + host + "/common/order/add?debug=1#top", text, Quick()), "");
  EXPECT_EQ(peer.received(),
            "POST /common/order/add HTTP/1.1\r\n"
            "Host: " +
                host +
                "\r\n"
                "User-Agent: Tenvoapp\r\n"
                "Content-Length: " +
                std::to_string(text.size()) +
                "\r\n"
                "\r\n" +
                text);
  // One connection shows the POST was not tried again after the peer hung up without replying.
  EXPECT_EQ(peer.connections(), 1);
}

TEST(HttpPost, ReplyBodyIsReturned) {
  FakeWebApi api;
  api.setReply("/common/order/add", {R"({"success":"true"})"});
  EXPECT_EQ(HttpPost(api.url("/common/order/add"), R"({"a":"\u5f20"})"), R"({"success":"true"})");
  const auto seen = api.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"a":"\u5f20"})");
  EXPECT_FALSE(seen[0].hasHeader("Content-Type"));
}

TEST(HttpPost, ErrorStatusIsAFailureAndNotResent) {
  FakeWebApi api;
  api.setReply("/pay", {R"({"success":"false","msg":"内部错误"})", 500});
  EXPECT_EQ(HttpPost(api.url("/pay"), "{}"), "");
  // A single request shows that a 500 reply ends the POST with no second send.
  EXPECT_EQ(api.requestCount(), 1u);
}

// Once the request went out, a failure is final: a charge must never be sent twice.
TEST(HttpPost, RequestThatWentOutIsNeverSentTwice) {
  struct Row {
    const char* name;
    FakeReply reply;
    size_t cap;
  } rows[] = {
      {"stalled server", FakeReply::Stall(), 1024},
      {"empty reply", {""}, 1024},
      {"reply over the size cap", {std::string(2048, 'x')}, 1024},
  };
  // In each row the failure comes only after the request went out: no answer, an empty body, or
  // 2048 bytes against a 1024-byte cap. The count is read after stop.
  for (auto& r : rows) {
    FakeWebApi api;
    api.setReply("/pay", r.reply);
    HttpOptions o = Quick();
    o.maxReplyBytes = r.cap;
    EXPECT_EQ(HttpPost(api.url("/pay"), "{}", o), "") << r.name;
    api.stop();
    EXPECT_EQ(api.requestCount(), 1u) << r.name;
  }
}

TEST(HttpPost, FailureBeforeSendingTriesTheSecondPath) {
  // A TLS handshake that fails: no request went out, so the second path tries again.
  HangUpListener peer;
  const std::string url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/pay";
  EXPECT_EQ(HttpPost(url, "{}", Quick()), "");
  // The listener never speaks TLS, so the handshake fails. Two connections and no POST text in the
  // received bytes show that nothing was sent and that the second path tried once more.
  EXPECT_EQ(peer.connections(), 2);
  EXPECT_EQ(peer.received().find("POST"), std::string::npos);

  // Nobody listening: both paths fail at once.
  EXPECT_EQ(HttpPost(ClosedBase() + "/pay", "{}", Quick()), "");
}

TEST(HttpPost, ReplyIsValidUtf8) {
  FakeWebApi api;
  // The lone 0xff byte is not valid UTF-8 and comes back as U+FFFD (EF BF BD). The valid sequence
  // after it is kept.
  api.setReply("/x", {"ok\xff\xe4\xb8\xad"});
  EXPECT_EQ(HttpPost(api.url("/x"), "{}"), "ok\xEF\xBF\xBD中");
}

TEST(Http, OnlyHttpAndHttpsAreFetched) {
  // An empty string and text with no scheme are refused by all three helpers, along with schemes
  // other than http and https.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "", "not a url"}) {
    EXPECT_EQ(HttpGet(url, Quick()), "") << url;
    EXPECT_EQ(HttpGetBytes(url, Quick()), "") << url;
    EXPECT_EQ(HttpPost(url, "{}", Quick()), "") << url;
  }
}

TEST(HttpGet, BodyIsReadAsGbk) {
  FakeWebApi api;
  // The charset=gbk content type is what should make HttpGet convert the body to UTF-8. One
  // request shows no retry was needed.
  api.setReply("/t", {"\xd6\xd0\xce\xc4 ok", 200, {}, false, "text/plain; charset=gbk"});
  EXPECT_EQ(HttpGet(api.url("/t")), "中文 ok");
  EXPECT_EQ(api.requestCount(), 1u);
}

// addReply queues replies in order, so the 404 answers the first attempt and "1" the second. Only
// the second request is checked for User-Agent and Cache-Control: no-cache.
TEST(HttpGet, EmptyFirstAnswerTriesAgainWithoutCache) {
  FakeWebApi api;
  api.addReply("/t", {"not found", 404});
  api.addReply("/t", {"1"});
  EXPECT_EQ(HttpGet(api.url("/t")), "1");
  const auto seen = api.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].header("User-Agent"), "Tenvoapp");
  EXPECT_EQ(seen[1].header("Cache-Control"), "no-cache");
}

TEST(HttpGet, StalledServerGivesEmptyText) {
  FakeWebApi api;
  api.setReply("/t", FakeReply::Stall());
  EXPECT_EQ(HttpGet(api.url("/t"), Quick()), "");
}

TEST(HttpGetBytes, RawBytesWithinTheCap) {
  FakeWebApi api;
  const std::string picture("\x89PNG\r\n\x1a\n\0\xff", 10);
  api.setReply("/head.png", {picture, 200, {}, false, "image/png"});
  api.setReply("/big.png", {std::string(4096, 'x'), 200, {}, false, "image/png"});
  api.setReply("/missing.png", {"no such picture", 404});
  // With a 1024-byte cap, the ten-byte body with its zero and 0xff bytes comes back unchanged. The
  // 4096-byte body and the 404 page both give an empty result.
  HttpOptions small = Quick();
  small.maxReplyBytes = 1024;
  EXPECT_EQ(HttpGetBytes(api.url("/head.png"), small), picture);
  EXPECT_EQ(HttpGetBytes(api.url("/big.png"), small), "");
  EXPECT_EQ(HttpGetBytes(api.url("/missing.png"), small), "");
}

TEST(IsNetworkOnline, AnswerWithAOne) {
  struct Row {
    const char* reply;
    bool want;
  } rows[] = {{"1", true}, {"abc1x", true}, {"0", false}, {"", false}};
  for (const auto& r : rows) {
    FakeWebApi api;
    api.useAsApi();
    api.setReply("/common/shop/check_network", {r.reply});
    EXPECT_EQ(IsNetworkOnline(), r.want) << '"' << r.reply << '"';
    // IsNetworkOnline takes no address, so this check confirms that useAsApi sent its request to
    // the fake.
    EXPECT_EQ(api.requests().at(0).path, "/common/shop/check_network");
  }
  // With the API fake stopped, no connection can be made, so the check reports offline.
  FakeWebApi dead;
  dead.useAsApi();
  dead.stop();
  EXPECT_FALSE(IsNetworkOnline());
}
