#include "cashier/receipt/till_receipts.h"

#include "cashier/receipt/cash_drawer.h"
#include "common/core/logging.h"
#include "common/core/text/textfile.h"
#include "common/ui/prompter.h"

namespace shop::till {

TillReceipts::TillReceipts(std::shared_ptr<platform::ReceiptPrinter> printer, QString appPath,
                           std::function<void(const QString&)> status, std::chrono::milliseconds pictureWait,
                           std::chrono::milliseconds printWait, QObject* parent)
    : QObject(parent),
      appPath_(std::move(appPath)),
      status_(std::move(status)),
      line_(std::move(printer), printWait),
      queue_(line_, pictureWait) {}

void TillReceipts::note(const QString& line) {
  if (waitNote_) {
    waitNote_(line);
  } else if (status_) {
    status_(line);
  }
}

void TillReceipts::report(const PrintOutcome& out) {
  if (out.printed()) return;
  if (out.status == PrintOutcome::Status::NoPrinter) {
    if (status_) status_(out.reason);
    return;
  }
  const QString msg = ReceiptPrintFailedMessage(out.reason);
  if (status_) status_(msg);
  ShowWarningBox(msg);
}

void TillReceipts::enqueue(PrintRequest r, std::function<ReceiptExtraPicture()> picture,
                           std::function<void()> printed) {
  r.orDefault = printing_.orDefault;
  // No printer set: nothing to ask the print system, said at once.
  if (r.printerName.isEmpty() && !r.orDefault) {
    report(NoPrinterOutcome({}));
    return;
  }
  // The text is taken now: the next sale may rewrite the file while this job
  // waits for its picture or its turn.
  std::string bytes;
  if (ReadFileBytes(r.textFile.toStdString(), &bytes)) r.textBytes = std::move(bytes);
  auto late = std::make_shared<bool>(false);
  queue_.enqueue(
      std::move(r), std::move(picture),
      [this, late, printed = std::move(printed)](const PrintOutcome& o) {
        if (*late) --lateJobs_;
        report(o);
        // The line that said it was late is put right once no other job waits.
        if (o.printed() && *late && lateJobs_ == 0) note(kLateReceiptPrinted);
        if (o.printed() && printed) printed();
      },
      [this, late] {
        *late = true;
        ++lateJobs_;
        note(kReceiptNotPrintedYet);
      });
}

bool TillReceipts::writeReceipt(const QString& templateText, const ReceiptInput& input) {
  const QString file = receiptFile();
  if (WriteReceiptFile(file.toStdString(), BuildReceiptText(templateText, input))) return true;
  qCWarning(lcTillPrint) << "receipt file not written:" << file;
  const QString msg = ReceiptPrintFailedMessage(QStringLiteral("无法写入") + QLatin1String(kReceiptFileName));
  if (status_) status_(msg);
  ShowWarningBox(msg);
  return false;
}

void TillReceipts::printReceipt(const ReceiptQrPlan& qr, const QString& shopId, const QString& cardId) {
  PrintRequest r;
  r.printerName = printing_.printer;
  r.textFile = receiptFile();
  r.logoFile = printing_.logo;
  r.firstPicture = printing_.qrcode;
  r.firstCaption = QStringLiteral("扫一扫");
  std::function<ReceiptExtraPicture()> picture;
  if (qr.any()) {
    picture = [qr, app = appPath_, shopId, cardId] {
      const QrPicture p = MakeReceiptQrPicture(qr, app, shopId, cardId);
      // Loaded here, so the next sale's picture cannot replace it before it prints.
      return ReceiptExtraPicture{p.made() ? LoadReceiptPicture(p.path) : QImage(), p.caption};
    };
  }
  enqueue(std::move(r), std::move(picture));
}

void TillReceipts::printPrevious(bool dayin) {
  if (!dayin) {
    PrintRequest r;
    r.printerName = printing_.printer;
    r.textFile = receiptFile();
    r.logoFile = printing_.logo;
    r.firstPicture = printing_.qrcode;
    // Said once the receipt is out: no printer, or a print that failed, has
    // its own words (the status line, a warning) and no "printed".
    enqueue(std::move(r), {}, [] { ShowInfoBox(kReprintDone); });
    return;
  }
  ShowInfoBox(kReprintDone);
}

void TillReceipts::openDrawer(const QString& reason, const QString& user, bool sayNoPrinter) {
  const QString name = printing_.printer;
  const bool orDefault = printing_.orDefault;
  line_.run(
      this,
      [name, orDefault, reason, user, sayNoPrinter](platform::ReceiptPrinter& printer) {
        const QString wanted = RequestedPrinter(printer, name, orDefault);
        QString why;
        if (PulseCashDrawer(printer, wanted, reason, user, &why)) return QString();
        if (wanted.trimmed().isEmpty() && !sayNoPrinter) return QString();  // logged there
        return why.isEmpty() ? QStringLiteral("打印机未接受任务") : why;
      },
      [this](TaskResult<QString> r) {
        const QString why = r.ok() ? *r.value : r.error;
        if (!why.isEmpty() && status_) status_(QStringLiteral("钱箱未打开：") + why);
      },
      [this] {
        // Behind a receipt that is late itself: that note says it all.
        if (lateJobs_ == 0) note(kDrawerNotOpenedYet);
      });
}

void TillReceipts::printFile(const QString& path, bool withPictures) {
  PrintRequest r;
  r.printerName = printing_.printer;
  r.textFile = path;
  if (withPictures) {
    r.logoFile = printing_.logo;
    r.firstPicture = printing_.qrcode;
  }
  enqueue(std::move(r), {});
}

}  // namespace shop::till
