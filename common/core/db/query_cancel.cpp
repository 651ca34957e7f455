/*
 * Ties a QueryCancel to one connection for as long as a Scope lives. cancel() sets the atomic flag
 * and, under the lock, interrupts the attached handle. The progress handler and the connection's
 * stop flag stop statements that start later.
 */
#include "common/core/db/query_cancel.h"

#include <sqlite3.h>

#include "common/core/db/connection.h"

namespace shop::db {

namespace {
// Virtual machine steps between two looks at the flag: a few microseconds.
constexpr int kStepsBetweenLooks = 1000;
}  // namespace

void QueryCancel::cancel() {
  cancelled_.store(true);
  // The lock stops ~Scope from detaching the handle between this check and sqlite3_interrupt.
  const std::lock_guard<std::mutex> hold(lock_);
  if (attached_) sqlite3_interrupt(attached_);
}

void QueryCancel::check() const {
  if (cancelled()) throw DbError(SQLITE_INTERRUPT, "interrupted");
}

int QueryCancel::Progress(void* self) { return static_cast<QueryCancel*>(self)->cancelled() ? 1 : 0; }

QueryCancel::Scope::Scope(QueryCancel& cancel, Connection& conn)
    : cancel_(cancel), conn_(conn), handle_(conn.handle()) {
  sqlite3_progress_handler(handle_, kStepsBetweenLooks, &QueryCancel::Progress, &cancel_);
  conn_.setStopFlag(&cancel_.cancelled_);
  const std::lock_guard<std::mutex> hold(cancel_.lock_);
  cancel_.attached_ = handle_;
}

QueryCancel::Scope::~Scope() {
  {
    const std::lock_guard<std::mutex> hold(cancel_.lock_);
    // Detached first, under the lock, so cancel() cannot reach the handle once the Scope is
    // ending.
    cancel_.attached_ = nullptr;
  }
  conn_.setStopFlag(nullptr);
  sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

bool IsCancelledRead(const std::exception& e) {
  const auto* db = dynamic_cast<const DbError*>(&e);
  // Masking keeps only the primary result code, so extended interrupt codes count as well.
  return db && (db->code() & 0xff) == SQLITE_INTERRUPT;
}

}  // namespace shop::db
