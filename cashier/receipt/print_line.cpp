#include "cashier/receipt/print_line.h"

#include <QTimer>

#include "common/core/logging.h"

namespace shop::till {

PrintLine::PrintLine(std::shared_ptr<platform::ReceiptPrinter> printer, std::chrono::milliseconds bound,
                     QObject* parent)
    : QObject(parent), printer_(std::move(printer)), bound_(bound) {}

PrintLine::~PrintLine() {
  // A call under way keeps the printer (the task holds it) and ends on its
  // own; what waits behind it is not sent.
  if (!waiting_.empty())
    qCWarning(lcTillPrint) << waiting_.size() << "printer calls not made: the till closed before their turn";
}

void PrintLine::enqueue(std::unique_ptr<Call> call) {
  if (call->late) {
    call->timer = std::make_unique<QTimer>();
    call->timer->setSingleShot(true);
    Call* c = call.get();
    connect(c->timer.get(), &QTimer::timeout, this, [c] {
      if (c->receiver && c->late) c->late();
    });
    call->timer->start(bound_);
  }
  waiting_.push_back(std::move(call));
  pump();
}

void PrintLine::pump() {
  while (!running_ && !waiting_.empty()) {
    std::unique_ptr<Call> next = std::move(waiting_.front());
    waiting_.pop_front();
    if (!next->receiver) continue;  // nobody left to hear the answer
    running_ = std::move(next);
    std::shared_ptr<platform::ReceiptPrinter> printer = printer_;
    auto work = running_->work;
    RunTask(
        this, [printer, work]() mutable { return work(*printer); },
        [this](TaskResult<std::function<void()>> r) {
          // The wrapper catches what the call throws; only the pool itself can fail here.
          answered(r.ok() ? std::move(*r.value) : std::function<void()>());
        });
  }
}

void PrintLine::answered(std::function<void()> deliver) {
  std::unique_ptr<Call> done = std::move(running_);
  if (done && done->timer) done->timer->stop();
  // The next call goes first: an answer that opens a window must not hold the line.
  pump();
  if (done && done->receiver && deliver) deliver();
}

void PrintLine::readPrinters(QObject* receiver, std::function<void(const PrinterList&)> done,
                             std::function<void()> late) {
  QPointer<PrintLine> self(this);
  run(
      receiver,
      [](platform::ReceiptPrinter& p) {
        PrinterList l;
        l.names = p.installedNames();
        l.defaultName = p.defaultName();
        return l;
      },
      [self, done = std::move(done)](TaskResult<PrinterList> r) {
        if (!r.ok()) {
          qCWarning(lcTillPrint).noquote() << "printer list not read:" << r.error;
          return;
        }
        if (self) self->known_ = *r.value;
        if (done) done(*r.value);
      },
      std::move(late));
}

}  // namespace shop::till
