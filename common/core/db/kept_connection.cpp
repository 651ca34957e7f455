#include "common/core/db/kept_connection.h"

namespace shop::db {

KeptConnection::KeptConnection(Opener open) : state_(std::make_shared<State>()) {
  state_->open = std::move(open);
}

// A lease that outlives the holder still finds its state and closes its
// connection when it ends.
KeptConnection::~KeptConnection() { close(); }

KeptConnection::Lease KeptConnection::take() { return lend(false); }

KeptConnection::Lease KeptConnection::takeForWarming() { return lend(true); }

KeptConnection::Lease KeptConnection::lend(bool warming) {
  int generation = 0;
  {
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->warmed.wait_for(hold, std::chrono::milliseconds(kWarmingWaitMs),
                            [&] { return !state_->warming; });
    if (warming) state_->warming = true;
    generation = state_->generation;
    if (state_->idle) return Lease(state_, std::move(state_->idle), generation, warming);
    ++state_->opened;
  }
  // Opened outside the lock: the key derivation must not hold up a job
  // that hands its connection back meanwhile.
  try {
    return Lease(state_, state_->open(), generation, warming);
  } catch (...) {
    if (warming) {
      const std::lock_guard<std::mutex> hold(state_->lock);
      state_->warming = false;
      state_->warmed.notify_all();
    }
    throw;
  }
}

void KeptConnection::close() {
  std::unique_ptr<Connection> closing;
  {
    const std::lock_guard<std::mutex> hold(state_->lock);
    ++state_->generation;
    closing = std::move(state_->idle);
  }
}

int KeptConnection::opened() const {
  const std::lock_guard<std::mutex> hold(state_->lock);
  return state_->opened;
}

bool KeptConnection::keeping() const {
  const std::lock_guard<std::mutex> hold(state_->lock);
  return state_->idle != nullptr;
}

KeptConnection::Lease::~Lease() {
  if (!state_) return;
  std::unique_ptr<Connection> closing;
  const std::lock_guard<std::mutex> hold(state_->lock);
  // A job that left its read open (or failed) does not hand the next job a
  // connection in an unknown state.
  if (conn_ && !discard_ && !conn_->inTransaction() && generation_ == state_->generation && !state_->idle)
    state_->idle = std::move(conn_);
  else
    closing = std::move(conn_);
  if (warming_) {
    state_->warming = false;
    state_->warmed.notify_all();
  }
}

}  // namespace shop::db
