#pragma once
// The till's receipts after a sale is saved, and "打印上一单": output.txt is
// written with the number the saving stored, then printed (unless printing is
// off) through the in-order queue. Nothing here can undo or repeat the saved
// order: a failure to write or print is reported and the sale goes on.
// Every job and the drawer pulse go out on the print line, so the till never
// waits on the printer: one that does not answer in time is said in the
// status line ("小票尚未打印…"), and its answer is reported when it comes.
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

#include "cashier/notices/qr_pictures.h"
#include "cashier/receipt/print_line.h"
#include "cashier/receipt/receipt_queue.h"
#include "cashier/receipt/receipt_text.h"

namespace shop::till {

inline const QString kReprintDone = QStringLiteral("已打印上一单小票");
// The printer has not answered within the bound.
inline const QString kReceiptNotPrintedYet = QStringLiteral("小票尚未打印：打印机没有响应");
inline const QString kDrawerNotOpenedYet = QStringLiteral("钱箱尚未打开：打印机没有响应");
// A receipt that was late has printed after all.
inline const QString kLateReceiptPrinted = QStringLiteral("小票已打印完毕");

class TillReceipts : public QObject {
  Q_OBJECT
 public:
  struct Printing {
    QString printer;  // INI printer
    QString logo;     // INI logo
    QString qrcode;   // INI Qrcode: the shop's QR picture
    // The INI names no printer and the default queue is not known yet: an
    // empty printer stands for the default, asked when the job runs.
    bool orDefault = false;
  };
  // status: a line for the status bar (no printer, a print that failed, a
  // drawer that did not open). printWait: the print line's bound.
  TillReceipts(std::shared_ptr<platform::ReceiptPrinter> printer, QString appPath,
               std::function<void(const QString&)> status,
               std::chrono::milliseconds pictureWait = std::chrono::milliseconds(5000),
               std::chrono::milliseconds printWait = kPrintAnswerBound, QObject* parent = nullptr);

  void setPrinting(Printing p) { printing_ = std::move(p); }
  const Printing& printing() const { return printing_; }
  // Where the waits are said ("小票尚未打印…"); unset: the status line above.
  void setWaitNote(std::function<void(const QString&)> note) { waitNote_ = std::move(note); }
  // The one line of the till's printer calls (the day summary and the
  // settings' printer list go on it too).
  PrintLine& line() { return line_; }
  // A receipt printer is set, or the default queue stands for it.
  bool hasPrinter() const { return !printing_.printer.trimmed().isEmpty() || printing_.orDefault; }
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
  // The drawer pulse to the receipt printer, logged with its reason and the
  // user; a failure is said in the status line. sayNoPrinter false: a till
  // with no printer at all stays quiet (the receipt has said so already).
  void openDrawer(const QString& reason, const QString& user, bool sayNoPrinter = true);

  // No job waits for its picture or for the printer.
  bool idle() const { return queue_.idle() && line_.idle(); }

 private:
  void report(const PrintOutcome& out);
  void note(const QString& line);
  // printed: runs once the job has printed.
  void enqueue(PrintRequest r, std::function<ReceiptExtraPicture()> picture,
               std::function<void()> printed = {});

  QString appPath_;
  std::function<void(const QString&)> status_;
  std::function<void(const QString&)> waitNote_;
  Printing printing_;
  PrintLine line_;
  ReceiptPrintQueue queue_;
  int lateJobs_ = 0;  // said late, not answered yet
};

}  // namespace shop::till
