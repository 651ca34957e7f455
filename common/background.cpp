#include "common/background.h"

namespace shop {

QThreadPool& TaskPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    p->setExpiryTimeout(10000);
    return p;
  }();
  return *pool;
}

bool WaitForTasks(int ms) { return TaskPool().waitForDone(ms); }

void RunDetachedTask(std::function<void()> work) {
  TaskPool().start([work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // Background requests are best effort.
    }
  });
}

}  // namespace shop
