#pragma once
// The cash drawer hangs off the receipt printer: the ESC/POS pulse goes out
// as one raw job to the till's receipt printer queue. Every opening is
// logged with its reason and the user; a failure with its cause.
#include <QString>

namespace shop::platform {
class ReceiptPrinter;
}

namespace shop::till {

inline const QString kDrawerKeyReason = QStringLiteral("钱箱键");
// The settle's reason: "结算" and the order number.
QString SettleDrawerReason(const QString& orderNo);

// False with *error set when the job could not be handed to the printer.
[[nodiscard]] bool PulseCashDrawer(platform::ReceiptPrinter& printer, const QString& printerName,
                                   const QString& reason, const QString& user, QString* error = nullptr);

}  // namespace shop::till
