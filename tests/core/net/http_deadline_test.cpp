// Error pages are failures, and every call ends by its deadline however the
// server behaves: slow drips, no answer, redirects.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "common/core/net/http.h"
#include "tests/support/core/fake_web_api.h"

using namespace shop;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr auto kTimeout = 600ms;
// What a loaded test machine may add to a deadline.
constexpr auto kSlack = 300ms;

HttpOptions Timeouts() {
  HttpOptions o;
  o.getTimeout = kTimeout;
  o.postConnectTimeout = kTimeout;
  o.postReceiveTimeout = kTimeout;
  return o;
}

// Runs the call and returns how long it took.
std::chrono::milliseconds Timed(const std::function<void()>& call) {
  const auto start = SteadyClock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
}

}  // namespace

TEST(HttpStatus, OnlyA2xxReplyYieldsABody) {
  struct Row {
    const char* name;
    FakeReply reply;
    bool answered;
  } rows[] = {
      {"200", {"page"}, true},
      {"201", {"page", 201}, true},
      {"404 page", {"<h1>404 not found</h1>", 404}, false},
      {"500 page", {"internal error 1", 500}, false},
      {"302 without a place to go", {"moved", 302}, false},
  };
  for (const auto& r : rows) {
    FakeWebApi api;
    api.setReply("/p", r.reply);
    const std::string want = r.answered ? "page" : "";
    EXPECT_EQ(HttpGet(api.url("/p"), Timeouts()), want) << r.name;
    EXPECT_EQ(HttpGetBytes(api.url("/p"), Timeouts()), want) << r.name;
    const size_t before = api.requestCount();
    EXPECT_EQ(HttpPost(api.url("/p"), "{}", Timeouts()), want) << r.name;
    // A POST that went out is never sent again, error page or not.
    EXPECT_EQ(api.requestCount(), before + 1) << r.name;
  }
}

TEST(HttpStatus, ReachabilityNeedsA2xxReply) {
  struct Row {
    const char* name;
    FakeReply reply;
    bool online;
  } rows[] = {
      {"1", {"1"}, true},
      {"404 page with h1", {"<h1>Not Found</h1>", 404}, false},
      {"500 page with a 1", {"error 1", 500}, false},
  };
  for (const auto& r : rows) {
    FakeWebApi api;
    api.useAsApi();
    api.setReply("/common/shop/check_network", r.reply);
    EXPECT_EQ(IsNetworkOnline(), r.online) << r.name;
  }
}

TEST(HttpDeadline, ASlowOrSilentServerCannotHoldACallPastItsTimeOut) {
  // A byte every 100 ms of a 60-byte body would take six seconds.
  FakeReply drip{std::string(60, 'x')};
  drip.dripEvery = 100ms;
  struct Row {
    const char* name;
    FakeReply reply;
    std::function<std::string(const std::string&)> call;
  } rows[] = {
      {"GET, dripping", drip, [](const std::string& u) { return HttpGet(u, Timeouts()); }},
      {"GET bytes, dripping", drip, [](const std::string& u) { return HttpGetBytes(u, Timeouts()); }},
      {"POST, dripping", drip, [](const std::string& u) { return HttpPost(u, "{}", Timeouts()); }},
      // Two attempts of a GET share the one time-out.
      {"GET, no answer", FakeReply::Stall(), [](const std::string& u) { return HttpGet(u, Timeouts()); }},
      {"POST, no answer", FakeReply::Stall(),
       [](const std::string& u) { return HttpPost(u, "{}", Timeouts()); }},
  };
  for (const auto& r : rows) {
    FakeWebApi api;
    api.setReply("/slow", r.reply);
    std::string got = "unset";
    const auto took = Timed([&] { got = r.call(api.url("/slow")); });
    EXPECT_EQ(got, "") << r.name;
    EXPECT_LE(took, kTimeout + kSlack) << r.name;
    api.stop();
  }
}

TEST(HttpRedirect, AtMostThreeAndOnlyWithinTheServerAsked) {
  FakeWebApi other;
  other.setReply("/end", {"arrived"});
  const auto redirectTo = [](const std::string& where) {
    FakeReply r{"moved", 302};
    r.headers = {{"Location", where}};
    return r;
  };
  struct Row {
    const char* name;
    int hops;
    // Where the last hop points: "" the asked server's own /end, else a
    // printf form of the address with the asked server's port.
    const char* last;
    const char* want;
  } rows[] = {
      {"one hop", 1, "", "arrived"},
      {"three hops", 3, "", "arrived"},
      {"four hops", 4, "", ""},
      {"a relative address", 1, "/end", "arrived"},
      {"another port", 1, "other", ""},
      // The same server under another name is another server all the same.
      {"another host name", 1, "http://localhost:%d/end", ""},
      {"another address", 1, "http://127.0.0.2:%d/end", ""},
      {"another scheme", 1, "https://127.0.0.1:%d/end", ""},
  };
  for (const auto& r : rows) {
    FakeWebApi api;
    api.setReply("/end", {"arrived"});
    // /h1 -> /h2 -> ... -> /h<hops> -> the last address
    for (int i = 1; i < r.hops; ++i)
      api.setReply("/h" + std::to_string(i), redirectTo(api.url("/h" + std::to_string(i + 1))));
    std::string last = api.url("/end");
    if (std::string(r.last) == "other") {
      last = other.url("/end");
    } else if (*r.last) {
      char buf[128];
      std::snprintf(buf, sizeof buf, r.last, api.port());
      last = buf;
    }
    api.setReply("/h" + std::to_string(r.hops), redirectTo(last));
    EXPECT_EQ(HttpGet(api.url("/h1"), Timeouts()), r.want) << r.name;
    EXPECT_EQ(HttpGetBytes(api.url("/h1"), Timeouts()), r.want) << r.name;
  }
  EXPECT_EQ(other.requestCount(), 0u) << "the other server was asked";
}
