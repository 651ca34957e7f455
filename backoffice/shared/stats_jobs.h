#pragma once
// The statistics pages' commands off the window's thread. A page runs one
// job at a time: the work reads the file on the task pool over the jobs'
// kept connection (TDM::jobConnection: no key derivation per click, a warm
// cache; one read transaction, so lists and footers agree), the page shows
// that it is working meanwhile, and the result lands in the page that asked;
// a page closed mid-job drops it. A click while a job runs waits for it: the
// new job starts when the running one has ended, and of several clicks on
// one command only the last waits. 取消 stops the running job's read on its
// connection (db::QueryCancel) and drops the waiting ones; the page keeps
// what it showed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/kept_connection.h"
#include "common/core/db/query_cancel.h"
#include "common/core/user_error.h"
#include "common/ui/guard.h"

class QLabel;
class QWidget;

namespace shop::bo {

// The statement or the file failed: the message the user is shown, mapped
// from the engine's error (whose text went to the log).
QString StatsJobFailureText(const std::exception& e);

class StatsJobs : public QObject {
  Q_OBJECT

 public:
  // Shows `busy` (the wait and its 取消) and the busy cursor on page while a
  // job runs; the jobs borrow conn's connection.
  StatsJobs(std::shared_ptr<db::KeptConnection> conn, QWidget* page, QWidget* busy);

  // work runs on the pool with the job's connection; done gets its result on
  // the window's thread while the page exists. A failure shows the error box
  // and leaves the page as it was.
  template <typename Work, typename Done>
  void run(const QString& command, Work work, Done done);

  bool working() const { return running_; }
  // Stops the running job's read (its result, if one still comes, is
  // dropped) and the waiting jobs; the page shows what it showed.
  void cancel();
  // How a finished job's result or failure reaches the page: at once unless
  // the page holds it (StatsPage, while the user is on another page).
  using Delivery = std::function<void(std::function<void()> show)>;
  void setDelivery(Delivery deliver) { deliver_ = std::move(deliver); }

 Q_SIGNALS:
  // The last job has ended (its result shown).
  void idle();

 private:
  void enqueue(const QString& command, std::function<void()> start);
  void begin();
  void showIdle();
  void finished();
  void failed(const QString& message);
  void deliver(std::function<void()> show);

  std::shared_ptr<db::KeptConnection> conn_;
  QPointer<QWidget> page_;
  QPointer<QWidget> busy_;
  std::shared_ptr<db::QueryCancel> current_;  // the running job's
  Delivery deliver_;
  struct Job {
    QString command;
    std::function<void()> start;
  };
  std::deque<Job> waiting_;
  bool running_ = false;
};

template <typename Work, typename Done>
void StatsJobs::run(const QString& command, Work work, Done done) {
  enqueue(command, [this, work = std::move(work), done = std::move(done)]() mutable {
    using Result = std::decay_t<std::invoke_result_t<Work&, db::Connection&>>;
    auto cancel = std::make_shared<db::QueryCancel>();
    current_ = cancel;
    RunTask(
        this,
        [kept = conn_, work, cancel]() mutable {
          try {
            db::KeptConnection::Lease conn = kept->take();
            try {
              cancel->check();
              const db::QueryCancel::Scope scope(*cancel, *conn);
              return std::make_shared<Result>(work(*conn));
            } catch (...) {
              // A failed statement does not hand its connection on; a
              // cancelled read leaves it sound (and warm) for the next job.
              if (!cancel->cancelled()) conn.discard();
              throw;
            }
          } catch (const std::exception& e) {
            // A cancelled read is shown nothing (the pool logs that it ended).
            if (cancel->cancelled()) throw;
            // The pool logs what it catches; the user sees the mapped text.
            throw UserRefusal(StatsJobFailureText(e).toStdString());
          }
        },
        [this, done, cancel](TaskResult<std::shared_ptr<Result>> r) mutable {
          if (current_ == cancel) current_.reset();
          // A cancelled job shows nothing, whatever it came back with.
          if (!cancel->cancelled()) {
            if (r.ok())
              deliver([done, value = *r.value]() mutable { ui::Guarded([&] { done(*value); }); });
            else
              deliver([this, error = r.error] { failed(error); });
          }
          finished();
        });
  });
}

}  // namespace shop::bo
