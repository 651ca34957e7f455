#pragma once
// Background work of both programs: a task runs on a bounded pool with
// copies of its inputs (and a connection of its own when it touches the
// database); its result comes back to the UI thread by a queued call, which
// is dropped when the window that asked is gone.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/core/logging.h"

namespace shop {

// The pool of the program's tasks (a few threads; the tasks are short).
QThreadPool& TaskPool();
// Waits for running tasks, at most ms; true when none is left. The program
// calls it before it ends.
bool WaitForTasks(int ms);

// What a task hands back: its value, or why it has none (the exception that
// ended it, in the error mapper's words; its own text goes to the log).
// Callers decide what a failed task means for the user; nothing stands in for
// a value silently.
template <typename T>
struct TaskResult {
  std::optional<T> value;
  QString error;
  bool ok() const { return value.has_value(); }
};

namespace detail {
void LogTaskFailure(const QString& error);
// Inside a catch: logs the exception's own text, returns the mapped one.
QString TaskFailureText();
}  // namespace detail

// Runs work() on the pool, then done(TaskResult) on the UI thread when
// receiver still exists. work must not need the UI thread.
template <typename Work, typename Done>
void RunTask(QObject* receiver, Work work, Done done) {
  using Result = std::decay_t<std::invoke_result_t<Work&>>;
  QPointer<QObject> guard(receiver);
  TaskPool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
    auto result = std::make_shared<TaskResult<Result>>();
    try {
      result->value.emplace(work());
    } catch (...) {
      result->error = detail::TaskFailureText();
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [guard, done = std::move(done), result]() mutable {
          if (guard) done(std::move(*result));
        },
        Qt::QueuedConnection);
  });
}

// Fire and forget: work runs on the pool; nothing comes back (a failure is logged).
void RunDetachedTask(std::function<void()> work);

// A long task's cancel flag and its progress hand-back: the task asks
// cancelled() between steps and calls step(); each step reaches onStep on the
// UI thread while the receiver still exists. Shared by the window and the task.
class TaskProgress {
 public:
  TaskProgress(QObject* receiver, std::function<void(int done, int total)> onStep);
  void cancel() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }
  // From the task.
  void step(int done, int total) const;

 private:
  QPointer<QObject> receiver_;
  std::function<void(int, int)> onStep_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace shop
