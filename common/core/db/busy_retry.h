#pragma once
// The one retry of a write that found the file busy. Each try is the whole
// transaction; a try waits for the lock as every connection does (see
// Connection), and when that wait runs out the write is tried again, until
// an overall bound has passed. Only then does the caller get the busy error,
// which the error mapper words as "数据库正忙，请稍后再试".
#include <algorithm>
#include <chrono>
#include <functional>
#include <type_traits>

#include "common/core/db/connection.h"

namespace shop::db {

struct BusyRetry {
  // From the first try to the last.
  std::chrono::milliseconds overall{15000};
  // Each try waits at most this long for the lock (0: the busy time-out).
  // A window's thread passes a short one, so it can let events in between.
  std::chrono::milliseconds perTry{0};
  // Between tries, with the time waited so far: a window says the database
  // is busy and keeps its paint and timers going.
  std::function<void(std::chrono::milliseconds waited)> onBusy;
};

// SQLITE_BUSY, whatever the extended code.
[[nodiscard]] bool IsBusyError(const DbError& e);

namespace detail {
void LogBusyRetry(int tries, std::chrono::milliseconds waited, bool givingUp);
void PauseBetweenTries();
// Other writers see this connection waiting (held across its tries), or no longer.
void HoldWriterWait(Connection& conn, bool hold);
// Each try's wait for the lock at most limit; 0: the busy time-out.
void SetTryLimit(Connection& conn, std::chrono::milliseconds limit);
// While on, every wait of the connection for a lock gives up at once.
void RefuseWaits(Connection& conn, bool refuse);

// For the length of a retried write: the try limit, and from the first busy
// try on the wait that other writers see.
class RetryState {
 public:
  explicit RetryState(Connection& c) : c_(c) {}
  ~RetryState() {
    SetTryLimit(c_, std::chrono::milliseconds(0));
    if (waiting_) HoldWriterWait(c_, false);
  }
  RetryState(const RetryState&) = delete;
  RetryState& operator=(const RetryState&) = delete;
  void limitTry(std::chrono::milliseconds limit) {
    SetTryLimit(c_, std::max(limit, std::chrono::milliseconds(1)));
  }
  void waiting() {
    if (!waiting_) HoldWriterWait(c_, true);
    waiting_ = true;
  }

 private:
  Connection& c_;
  bool waiting_ = false;
};
}  // namespace detail

// Runs attempt() (which opens, fills and commits its own Transaction on
// conn) until it returns or throws anything but a busy error. Inside a
// transaction already begun on conn, it runs once: the outer one retries.
template <typename F>
auto RetryWhenBusy(Connection& conn, F&& attempt, const BusyRetry& retry = {}) -> std::invoke_result_t<F&> {
  if (conn.inTransaction()) return attempt();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  detail::RetryState state(conn);
  for (int tries = 1;; ++tries) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // No try may run past the overall bound.
    auto limit = retry.overall - waited;
    if (retry.perTry.count() > 0) limit = std::min(limit, retry.perTry);
    state.limitTry(limit);
    try {
      return attempt();
    } catch (const DbError& e) {
      if (!IsBusyError(e)) throw;
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      const bool givingUp = now >= retry.overall;
      detail::LogBusyRetry(tries, now, givingUp);
      if (givingUp) throw;
      state.waiting();
      if (retry.onBusy) retry.onBusy(now);
      detail::PauseBetweenTries();
    }
  }
}

}  // namespace shop::db
