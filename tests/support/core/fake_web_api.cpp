/*
 * Plays a scripted HTTP server for tests. The constructor binds a cpp-httplib server on a free
 * loopback port and routes every method to Impl::handle on a server thread. handle records each
 * request, wakes anyone in waitForRequests, then takes a reply from the path's queue or the
 * fallback and may hold it back until a delay passes or stop() is called. Scripts, fallback, log
 * and stop flags share one mutex with the public methods, and one condition variable signals both
 * arriving requests and stopping. stop() must wake all waiters before the server thread is joined.
 */
#include "tests/support/core/fake_web_api.h"

#include <httplib.h>
#include <strings.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/core/env_guard.h"

namespace shop {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  // Equal length comes first, so strncasecmp compares whole names and "Host" never matches
  // "Hostname".
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Names the server library adds to the parsed headers itself.
bool AddedByServer(std::string_view name) {
  for (std::string_view n : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
    if (SameName(name, n)) return true;
  return false;
}

}  // namespace

bool RecordedRequest::hasHeader(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameName(k, name)) return true;
  return false;
}

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameName(k, name)) return v;
  return {};
}

struct FakeWebApi::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mu;
  mutable std::condition_variable changed;  // a request arrived, or stopping
  bool stopping = false;
  bool stopped = false;
  bool loopEnded = false;
  std::map<std::string, std::deque<FakeReply>> scripts;
  FakeReply fallback{"", 404};
  std::vector<RecordedRequest> log;
  test::EnvGuard env;

  void handle(const httplib::Request& req, httplib::Response& res) {
    FakeReply reply;
    {
      std::unique_lock lock(mu);
      // The request is logged and waiters notified before the reply is chosen, so a test sees the
      // request even when its reply stalls.
      RecordedRequest rec;
      rec.method = req.method;
      rec.path = req.path;
      rec.target = req.target;
      rec.body = req.body;
      for (const auto& [k, v] : req.headers)
        if (!AddedByServer(k)) rec.headers.emplace_back(k, v);
      log.push_back(std::move(rec));
      changed.notify_all();

      auto it = scripts.find(req.path);
      // The front reply is used and popped only while another follows, so the last one repeats;
      // e.g. after addReply(A) and addReply(B), requests get A, B, B, B.
      if (it != scripts.end() && !it->second.empty()) {
        reply = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
      } else {
        reply = fallback;
      }
      if (reply.stall) {
        // Waiting on changed releases mu, so other requests, stop() and the test's getters run
        // meanwhile; a delay ends early once stopping is set.
        changed.wait(lock, [&] { return stopping; });
      } else if (reply.delay.count() > 0) {
        changed.wait_for(lock, reply.delay, [&] { return stopping; });
      }
    }
    // The reply is built outside the lock, from the copy taken above.
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
    if (reply.dripEvery.count() > 0) {
      auto body = std::make_shared<std::string>(reply.body);
      const auto every = reply.dripEvery;
      // Each call waits the drip interval, then writes the one byte at offset: a body "ok" every
      // 50 ms arrives as "o" after about 50 ms and "k" after about 100 ms, then done(); stopping
      // during a wait aborts the body.
      res.set_chunked_content_provider(reply.contentType,
                                       [this, body, every](size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body->size()) {
                                           sink.done();
                                           return true;
                                         }
                                         {
                                           std::unique_lock lock(mu);
                                           if (changed.wait_for(lock, every, [&] { return stopping; }))
                                             return false;
                                         }
                                         return sink.write(body->data() + offset, 1);
                                       });
      return;
    }
    res.set_content(reply.body, reply.contentType.c_str());
  }
};

FakeWebApi::FakeWebApi() : impl_(std::make_unique<Impl>()) {
  // Requests to the fake must never go through a proxy from the environment.
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const std::string old = std::getenv(name) ? std::getenv(name) : "";
    if (old.find("127.0.0.1") != std::string::npos) continue;
    const std::string value = old.empty() ? "127.0.0.1" : old + ",127.0.0.1";
    setenv(name, value.c_str(), 1);
  }
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  httplib::Server& s = impl_->server;
  s.Get(".*", handler);
  s.Post(".*", handler);
  s.Put(".*", handler);
  s.Delete(".*", handler);
  s.Patch(".*", handler);
  s.Options(".*", handler);
  // Idle kept-alive connections close after one second.
  s.set_keep_alive_timeout(1);
  impl_->port = s.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("FakeWebApi: cannot listen on 127.0.0.1");
  // loopEnded is set when listen returns, so the wait below also ends if the loop stops or never
  // gets going, instead of spinning forever.
  impl_->thread = std::thread([&s, impl = impl_.get()] {
    s.listen_after_bind();
    std::lock_guard lock(impl->mu);
    impl->loopEnded = true;
  });
  // stop() only ends a loop that is already running, so wait for it to start.
  for (;;) {
    if (s.is_running()) break;
    {
      std::lock_guard lock(impl_->mu);
      if (impl_->loopEnded) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakeWebApi::~FakeWebApi() {
  stop();
  // The variables set through env go back only after the server thread has ended.
  impl_->env.restore();
}

void FakeWebApi::stop() {
  {
    std::lock_guard lock(impl_->mu);
    // A second call returns at once, so the destructor can follow an explicit stop().
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->stopping = true;
  }
  // Wakes stalled, delayed and dripping handlers so their threads can finish before the join
  // below.
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeWebApi::port() const { return impl_->port; }

std::string FakeWebApi::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void FakeWebApi::setReply(const std::string& path, FakeReply reply) {
  std::lock_guard lock(impl_->mu);
  // Replaces the whole queue with this one reply.
  impl_->scripts[path] = {std::move(reply)};
}

void FakeWebApi::addReply(const std::string& path, FakeReply reply) {
  std::lock_guard lock(impl_->mu);
  impl_->scripts[path].push_back(std::move(reply));
}

void FakeWebApi::setDefaultReply(FakeReply reply) {
  std::lock_guard lock(impl_->mu);
  impl_->fallback = std::move(reply);
}

void FakeWebApi::useAsApi() {
  // Both settings get the same base URL.
  for (const char* name : {"SHOP_API_BASE", "SHOP_API_CHECK_BASE"}) impl_->env.set(name, baseUrl());
}

std::vector<RecordedRequest> FakeWebApi::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

std::vector<RecordedRequest> FakeWebApi::requestsTo(const std::string& path) const {
  std::lock_guard lock(impl_->mu);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->log)
    if (r.path == path) out.push_back(r);
  return out;
}

std::size_t FakeWebApi::requestCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log.size();
}

bool FakeWebApi::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  // Counts all requests, not those to one path; true at once if n have already arrived, false on
  // time-out.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->log.size() >= n; });
}

}  // namespace shop
