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

namespace detail {
void LogTaskFailure(const QString& error) { qCWarning(lcTask) << "background task failed:" << error; }
}  // namespace detail

bool WaitForTasks(int ms) { return TaskPool().waitForDone(ms); }

void RunDetachedTask(std::function<void()> work) {
  TaskPool().start([work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // Nobody waits for the answer; the log keeps why it failed.
      detail::LogTaskFailure(CurrentExceptionText());
    }
  });
}

}  // namespace shop
