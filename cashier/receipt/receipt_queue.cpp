/*
 * Keeps receipts in sale order and hands them to the print line one at a time. enqueue wraps each
 * request in a Pending entry. When a picture maker is given, the entry is marked waiting, a
 * single-shot timer of wait_ starts, the maker runs on the task pool, and whichever answers first
 * clears the flag. pump drains the deque from the front up to the first entry still waiting, so no
 * later receipt overtakes it.
 */
#include "cashier/receipt/receipt_queue.h"

#include <QTimer>

#include "common/core/background.h"

namespace shop::till {

// Callbacks find an entry by its id, not by pointer, so a callback that arrives after the entry
// has left the queue matches nothing.
struct ReceiptPrintQueue::Pending {
  quint64 id = 0;
  PrintRequest request;
  Done done;
  std::function<void()> late;
  bool waiting = false;
  std::unique_ptr<QTimer> timer;
};

ReceiptPrintQueue::ReceiptPrintQueue(PrintLine& line, std::chrono::milliseconds pictureWait, QObject* parent)
    : QObject(parent), line_(line), wait_(pictureWait) {}

ReceiptPrintQueue::~ReceiptPrintQueue() = default;

void ReceiptPrintQueue::enqueue(PrintRequest request, std::function<ReceiptExtraPicture()> makePicture,
                                Done done, std::function<void()> late) {
  auto p = std::make_unique<Pending>();
  p->id = nextId_++;
  p->request = std::move(request);
  p->done = std::move(done);
  p->late = std::move(late);
  if (makePicture) {
    p->waiting = true;
    const quint64 id = p->id;
    p->timer = std::make_unique<QTimer>();
    p->timer->setSingleShot(true);
    connect(p->timer.get(), &QTimer::timeout, this, [this, id] {
      // The picture did not come in time: the receipt goes without it.
      for (auto& q : queue_)
        if (q->id == id) q->waiting = false;
      pump();
    });
    p->timer->start(wait_);
    RunTask(this, std::move(makePicture), [this, id](TaskResult<ReceiptExtraPicture> r) {
      // A picture that could not be made (the log says why) leaves the receipt without it.
      const ReceiptExtraPicture pic = r.ok() ? std::move(*r.value) : ReceiptExtraPicture{};
      for (auto& q : queue_) {
        // Only an entry that is still waiting takes the picture. Once the timeout has cleared the
        // flag, a later picture is dropped, even while the entry sits queued behind another.
        if (q->id != id || !q->waiting) continue;
        q->waiting = false;
        q->timer->stop();
        if (!pic.image.isNull()) {
          q->request.secondImage = pic.image;
          q->request.secondCaption = pic.caption;
        }
      }
      pump();
    });
  }
  queue_.push_back(std::move(p));
  pump();
}

void ReceiptPrintQueue::pump() {
  while (!queue_.empty() && !queue_.front()->waiting) {
    std::unique_ptr<Pending> p = std::move(queue_.front());
    queue_.pop_front();
    line_.run(
        this,
        [request = std::move(p->request)](platform::ReceiptPrinter& printer) {
          return PrintReceipt(printer, request);
        },
        [done = std::move(p->done)](TaskResult<PrintOutcome> r) {
          PrintOutcome out;
          if (r.ok()) {
            out = *r.value;
          } else {
            // A task error becomes a Failed outcome, with the error text as its reason.
            out.status = PrintOutcome::Status::Failed;
            out.reason = r.error;
          }
          if (done) done(out);
        },
        std::move(p->late));
  }
}

}  // namespace shop::till
