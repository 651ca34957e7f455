#pragma once
// Receipts print one at a time, in sale order. A receipt whose QR picture is
// still being made waits for it at most a bound (5 s), then prints without
// it; the picture is made on the task pool, and the job itself goes to the
// print line, so the till is free meanwhile.
#include <QImage>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "cashier/receipt/print_line.h"
#include "cashier/receipt/print_receipt.h"

class QTimer;

namespace shop::till {

// A picture made for one receipt, with its caption (null when none).
struct ReceiptExtraPicture {
  QImage image;
  QString caption;
};

class ReceiptPrintQueue : public QObject {
  Q_OBJECT
 public:
  explicit ReceiptPrintQueue(PrintLine& line,
                             std::chrono::milliseconds pictureWait = std::chrono::milliseconds(5000),
                             QObject* parent = nullptr);
  ~ReceiptPrintQueue() override;

  using Done = std::function<void(const PrintOutcome&)>;
  // Goes to the print line now unless an earlier receipt is still waiting
  // for its picture. makePicture, when set, runs on the task pool; its
  // picture goes in as the second one. done has the printer's answer; late
  // runs when the printer has not answered within the line's bound.
  void enqueue(PrintRequest request, std::function<ReceiptExtraPicture()> makePicture, Done done,
               std::function<void()> late = {});
  // Nothing waits here for its picture (the print line may still be busy).
  bool idle() const { return queue_.empty(); }

 private:
  struct Pending;
  void pump();

  PrintLine& line_;
  std::chrono::milliseconds wait_;
  std::deque<std::unique_ptr<Pending>> queue_;
  quint64 nextId_ = 1;
};

}  // namespace shop::till
