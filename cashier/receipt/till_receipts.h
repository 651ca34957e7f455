#pragma once
// The till's receipts after a sale is saved, and "打印上一单": output.txt is
// written with the number the saving stored, then printed (unless printing is
// off) through the in-order queue. Nothing here can undo or repeat the saved
// order: a failure to write or print is reported and the sale goes on.
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

#include "cashier/notices/qr_pictures.h"
#include "cashier/receipt/receipt_queue.h"
#include "cashier/receipt/receipt_text.h"

namespace shop::till {

inline const QString kReprintDone = QStringLiteral("已打印上一单小票");

class TillReceipts : public QObject {
  Q_OBJECT
 public:
  struct Printing {
    QString printer;  // INI printer
    QString logo;     // INI logo
    QString qrcode;   // INI Qrcode: the shop's QR picture
  };
  // status: a line for the status bar (no printer, a print that failed).
  TillReceipts(platform::ReceiptPrinter& printer, QString appPath, std::function<void(const QString&)> status,
               std::chrono::milliseconds pictureWait = std::chrono::milliseconds(5000),
               QObject* parent = nullptr);

  void setPrinting(Printing p) { printing_ = std::move(p); }
  QString receiptFile() const { return appPath_ + QLatin1String(kReceiptFileName); }

  // After the commit, output.txt: false when it could not be written (the
  // user has been told).
  bool writeReceipt(const QString& templateText, const ReceiptInput& input);
  // Then, unless printing is off, output.txt as it is now is printed with
  // the shop's QR picture and, when the plan asks for one, the picture made
  // on the task pool for this sale, whenever the job gets its turn.
  void printReceipt(const ReceiptQrPlan& qr, const QString& shopId, const QString& cardId);
  // "打印上一单": prints output.txt again unless dayin; "已打印上一单小票"
  // once it has printed (with printing off, at once: nothing was asked of
  // the printer).
  void printPrevious(bool dayin);
  // Another text file of the till (the member sheet, the day summary): with
  // the logo and the shop's QR picture when asked, no captions.
  void printFile(const QString& path, bool withPictures);

  bool idle() const { return queue_.idle(); }

 private:
  void report(const PrintOutcome& out);
  // printed: runs once the job has printed.
  void enqueue(PrintRequest r, std::function<ReceiptExtraPicture()> picture,
               std::function<void()> printed = {});

  QString appPath_;
  std::function<void(const QString&)> status_;
  Printing printing_;
  ReceiptPrintQueue queue_;
};

}  // namespace shop::till
