#pragma once
// A connection kept between background jobs: opening dat.db derives the key
// from the passphrase (tens of milliseconds) and starts with a cold page
// cache, which a job of a few milliseconds should not pay on every click.
// A job borrows the kept connection for its run and hands it back; a second
// job that comes while it is lent gets one of its own, kept in turn when
// none is. close() lets it go before the file is copied over or replaced
// (the connection holds the file's shared lock); the next job opens anew.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "common/core/db/connection.h"

namespace shop::db {

class KeptConnection {
 public:
  using Opener = std::function<std::unique_ptr<Connection>()>;
  explicit KeptConnection(Opener open);
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  class Lease;
  // From any thread: the kept connection, or a new one (which may throw as
  // opening does). While a warming lease is out it waits for that one (up
  // to kWarmingWait): a job that comes meanwhile gets the warmed connection,
  // not a cold one of its own.
  Lease take();
  // The connection for warming it (the key derived, the pages read) before
  // the first job needs it.
  Lease takeForWarming();
  static constexpr int kWarmingWaitMs = 60000;
  // The kept connection is closed now, one that is lent out when it comes
  // back; jobs after this open a new one.
  void close();
  // For tests and benches: how many connections were opened so far, and
  // whether one is kept now.
  int opened() const;
  bool keeping() const;

 private:
  struct State {
    Opener open;
    mutable std::mutex lock;
    std::unique_ptr<Connection> idle;
    int generation = 0;  // raised by close(): what was lent before is not kept
    int opened = 0;
    bool warming = false;
    std::condition_variable warmed;
  };
  Lease lend(bool warming);
  std::shared_ptr<State> state_;

 public:
  // The borrowed connection; handed back when the lease ends. It is closed
  // instead of kept when the job failed (discard()), when it is still inside
  // a transaction, or when close() came meanwhile.
  class Lease {
   public:
    Lease(Lease&& o) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_.get(); }
    void discard() { discard_ = true; }

   private:
    friend class KeptConnection;
    Lease(std::shared_ptr<State> state, std::unique_ptr<Connection> conn, int generation, bool warming)
        : state_(std::move(state)), conn_(std::move(conn)), generation_(generation), warming_(warming) {}
    std::shared_ptr<State> state_;
    std::unique_ptr<Connection> conn_;
    int generation_ = 0;
    bool discard_ = false;
    bool warming_ = false;
  };
};

}  // namespace shop::db
