#include "common/core/db/busy_retry.h"

#include <sqlite3.h>

#include <random>
#include <thread>

#include "common/core/logging.h"

namespace shop::db {

bool IsBusyError(const DbError& e) { return (e.code() & 0xff) == SQLITE_BUSY; }

namespace detail {

void LogBusyRetry(int tries, std::chrono::milliseconds waited, bool givingUp) {
  if (givingUp) {
    qCWarning(lcDb).noquote() << "write still busy after" << tries << "tries and" << waited.count()
                              << "ms: given up";
  } else if (tries == 1) {
    qCInfo(lcDb).noquote() << "write found the file busy for" << waited.count() << "ms: trying again";
  }
}

void PauseBetweenTries() {
  // A short pause of uneven length, so that two writers that gave up together
  // do not start again together.
  thread_local std::minstd_rand rng{std::random_device{}()};
  std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 1800));
}

}  // namespace detail
}  // namespace shop::db
