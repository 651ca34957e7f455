#pragma once
// Background work of the till: a task runs on a bounded pool with copies of
// its inputs (and a connection of its own when it touches the database); its
// result comes back to the UI thread by a queued call, dropped when the
// window that asked is gone.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace shop::till {

// The pool of the till's tasks (a few threads; the tasks are short).
QThreadPool& TillTaskPool();
// Waits for running tasks, at most ms; true when none is left. The program
// calls it before it ends.
bool WaitForTillTasks(int ms);

// Runs work() on the pool, then done(result) on the UI thread when receiver
// still exists. An exception from work gives a default-constructed result.
template <typename Work, typename Done>
void RunTillTask(QObject* receiver, Work work, Done done) {
  using Result = std::decay_t<std::invoke_result_t<Work&>>;
  QPointer<QObject> guard(receiver);
  TillTaskPool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
    auto result = std::make_shared<Result>();
    try {
      *result = work();
    } catch (...) {
      *result = Result{};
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

}  // namespace shop::till
