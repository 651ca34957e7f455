/*
 * Holds the shared task pool and the non-template parts of the task helpers: failure text, the
 * catch-all for detached work, and progress hand-back. Steps reach the UI thread as queued calls
 * on the application object, each guarded by a QPointer so it is dropped once the receiver is
 * destroyed.
 */
#include "common/core/background.h"

#include "common/core/db/db_errors.h"

namespace shop {

QThreadPool& TaskPool() {
  // Created once on first use and never deleted; four threads at most, and idle ones end after 10
  // seconds.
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

// Must be called inside a catch: it rethrows the current exception to classify it, mapping a
// std::exception through db::ErrorMessage and anything else to a generic one.
QString TaskFailureText() {
  LogTaskFailure(CurrentExceptionText());
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromStdString(db::ErrorMessage(e));
  } catch (...) {
    return QString::fromStdString(db::ErrorMessage(std::runtime_error("unknown exception")));
  }
}
}  // namespace detail

bool WaitForTasks(int ms) { return TaskPool().waitForDone(ms); }

void RunDetachedTask(std::function<void()> work) {
  // Every exception is caught here, so none escapes into a pool thread.
  TaskPool().start([work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // Nobody waits for the answer; the log keeps why it failed.
      detail::LogTaskFailure(CurrentExceptionText());
    }
  });
}

TaskProgress::TaskProgress(QObject* receiver, std::function<void(int, int)> onStep)
    : receiver_(receiver), onStep_(std::move(onStep)) {}

void TaskProgress::step(int done, int total) const {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object or a callback, the step is dropped.
  if (!app || !onStep_) return;
  QMetaObject::invokeMethod(
      app,
      [guard = receiver_, onStep = onStep_, done, total] {
        // Checked on the UI thread when the call runs, since the receiver may be gone by then.
        if (guard) onStep(done, total);
      },
      Qt::QueuedConnection);
}

}  // namespace shop
