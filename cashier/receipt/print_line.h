#pragma once
// Every call of the till's print target (the printer list, the default
// queue, a receipt, the day summary, the drawer pulse) goes through one line:
// it runs on the task pool, one call at a time and in the order asked, so
// the window never waits on the print system and a print server that hangs
// holds one pool thread, not the till. A call that has not answered within
// the bound is said once (late), and its answer still comes when it comes;
// an answer reaches the window only while the one that asked still exists.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/core/background.h"
#include "platform/receipt_printer.h"

class QTimer;

namespace shop::till {

// A printer call unanswered this long is told in the status line.
inline constexpr std::chrono::milliseconds kPrintAnswerBound{3000};

// What the print system says of its queues.
struct PrinterList {
  QStringList names;
  QString defaultName;
};

class PrintLine : public QObject {
  Q_OBJECT
 public:
  explicit PrintLine(std::shared_ptr<platform::ReceiptPrinter> printer,
                     std::chrono::milliseconds bound = kPrintAnswerBound, QObject* parent = nullptr);
  ~PrintLine() override;

  // work(printer) on the pool once every call asked before it has answered;
  // then done(TaskResult) on the UI thread while receiver exists. late() runs
  // once on the UI thread when no answer has come within the bound from now
  // (time spent behind earlier calls counts). A call whose receiver is gone
  // before its turn is not made.
  template <typename Work, typename Done>
  void run(QObject* receiver, Work work, Done done, std::function<void()> late = {}) {
    using Result = std::decay_t<std::invoke_result_t<Work&, platform::ReceiptPrinter&>>;
    auto call = std::make_unique<Call>();
    call->receiver = receiver;
    call->late = std::move(late);
    call->work = [work = std::move(work), done = std::move(done)](
                     platform::ReceiptPrinter& printer) mutable -> std::function<void()> {
      auto result = std::make_shared<TaskResult<Result>>();
      try {
        result->value.emplace(work(printer));
      } catch (...) {
        result->error = shop::detail::TaskFailureText();
      }
      return [done = std::move(done), result]() mutable { done(std::move(*result)); };
    };
    enqueue(std::move(call));
  }

  // The installed queues and the default, read on the line; the answer is
  // kept (knownPrinters) and handed to done. A read that fails hands nothing
  // (the log says why).
  void readPrinters(QObject* receiver, std::function<void(const PrinterList&)> done,
                    std::function<void()> late = {});
  // The last answer of any read; none before the first.
  const std::optional<PrinterList>& knownPrinters() const { return known_; }

  // No call running or waiting.
  bool idle() const { return !running_ && waiting_.empty(); }
  std::chrono::milliseconds bound() const { return bound_; }

 private:
  struct Call {
    QPointer<QObject> receiver;
    std::function<std::function<void()>(platform::ReceiptPrinter&)> work;
    std::function<void()> late;
    std::unique_ptr<QTimer> timer;
  };
  void enqueue(std::unique_ptr<Call> call);
  void pump();
  void answered(std::function<void()> deliver);

  std::shared_ptr<platform::ReceiptPrinter> printer_;
  std::chrono::milliseconds bound_;
  std::deque<std::unique_ptr<Call>> waiting_;
  std::unique_ptr<Call> running_;
  std::optional<PrinterList> known_;
};

}  // namespace shop::till
