#pragma once
// A consistent read over several statements: one deferred BEGIN, so every
// statement sees the same state of the file and the file is checked once.
#include "common/core/db/connection.h"

namespace shop::db {

// Begins a deferred transaction when the connection is not inside one already
// (inside the caller's transaction that one gives the consistency, and this
// does nothing). Only reads happen inside, so ending it on any exit loses
// nothing: end() commits, the destructor rolls back what end() did not end.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& conn);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  // Ends the read now; a failure to end it is logged, never thrown.
  void end();
  // True while this object holds a transaction of its own.
  bool ownsTransaction() const { return owns_; }

 private:
  Connection& conn_;
  bool owns_ = false;
};

}  // namespace shop::db
