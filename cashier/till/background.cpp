/*
 * Gives the till one thread pool, created on first use, and a way to wait for its tasks.
 */
#include "cashier/till/background.h"

namespace shop::till {

QThreadPool& TillTaskPool() {
  // Built once, thread-safely, on first call and never deleted: it has four threads, and idle ones
  // end after ten seconds.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    p->setExpiryTimeout(10000);
    return p;
  }();
  return *pool;
}

bool WaitForTillTasks(int ms) { return TillTaskPool().waitForDone(ms); }

}  // namespace shop::till
