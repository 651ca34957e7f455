/*
 * Opens the cash drawer by sending the drawer pulse bytes as one raw job to the receipt printer,
 * after checking that a printer name is set and that an installed printer answers to it. Every
 * outcome is logged with the reason and the user; on failure the short Chinese cause is also
 * handed back through error.
 */
#include "cashier/receipt/cash_drawer.h"

#include <QByteArray>

#include "common/core/logging.h"
#include "common/core/text/receipt_file.h"
#include "platform/receipt_printer.h"

namespace shop::till {

QString SettleDrawerReason(const QString& orderNo) { return QStringLiteral("结算 ") + orderNo; }

bool PulseCashDrawer(platform::ReceiptPrinter& printer, const QString& printerName, const QString& reason,
                     const QString& user, QString* error) {
  QString why;
  // A name made only of blanks counts as unset, so the print system is not asked at all.
  if (printerName.trimmed().isEmpty()) {
    why = QStringLiteral("未设置小票打印机");
  } else if (const QString installed = platform::FindPrinterName(printer, printerName); installed.isEmpty()) {
    // The same name the receipts print to, found without regard to case.
    why = QStringLiteral("未找到打印机“") + printerName + QStringLiteral("”");
  } else {
    const QByteArray pulse(kReceiptDrawerBytes.data(), static_cast<qsizetype>(kReceiptDrawerBytes.size()));
    QString system;
    if (printer.printRaw(installed, pulse, &system)) {
      qCInfo(lcTillDrawer).noquote() << "drawer opened:" << reason << "user:" << user
                                     << "printer:" << printerName;
      return true;
    }
    // The print system's own text (English) is for the log; the cashier reads ours.
    qCWarning(lcTillDrawer).noquote() << "print system:" << system;
    why = QStringLiteral("打印机未接受任务");
  }
  qCWarning(lcTillDrawer).noquote() << "drawer not opened:" << reason << "user:" << user
                                    << "printer:" << printerName << "cause:" << why;
  // error may be null; the cause is in the log either way.
  if (error) *error = why;
  return false;
}

}  // namespace shop::till
