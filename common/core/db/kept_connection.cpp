#include "common/core/db/kept_connection.h"

namespace shop::db {

KeptConnection::KeptConnection(Opener open) : state_(std::make_shared<State>()) {
  state_->open = std::move(open);
}

// A lease that outlives the holder still finds its state and closes its
// connection when it ends.
KeptConnection::~KeptConnection() { close(); }

KeptConnection::Lease KeptConnection::take() {
  int generation = 0;
  {
    const std::lock_guard<std::mutex> hold(state_->lock);
    generation = state_->generation;
    if (state_->idle) return Lease(state_, std::move(state_->idle), generation);
    ++state_->opened;
  }
  // Opened outside the lock: the key derivation must not hold up a job
  // that hands its connection back meanwhile.
  return Lease(state_, state_->open(), generation);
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
  if (!conn_) return;
  // A job that left its read open (or failed) does not hand the next job a
  // connection in an unknown state.
  if (discard_ || conn_->inTransaction()) return;
  const std::lock_guard<std::mutex> hold(state_->lock);
  if (generation_ == state_->generation && !state_->idle) state_->idle = std::move(conn_);
}

}  // namespace shop::db
