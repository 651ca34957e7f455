#pragma once
// One print job of the till: a text file of the program folder (the receipt,
// the day summary, the member sheet) with its logo and pictures, laid out by
// ReceiptLayout and drawn on the named printer.
#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "platform/receipt_printer.h"

namespace shop::till {

struct PrintRequest {
  QString printerName;  // compared without regard to case
  // An empty name stands for the system's default queue, asked when the job
  // runs (the INI names no printer and the default is not known yet).
  bool orDefault = false;
  QString textFile;
  // The file's bytes as read when the job was asked for; when set they are
  // printed instead of the file, so a job that waits in the queue prints
  // what the file held then, not what a later sale wrote.
  std::optional<std::string> textBytes;
  QString logoFile;
  QString firstPicture;
  QString firstCaption;
  QString secondPicture;
  QString secondCaption;
  // A second picture already loaded (a QR picture made for this sale); used
  // instead of secondPicture when set, so a later sale remaking the file
  // cannot change what this receipt prints.
  QImage secondImage;
};

struct [[nodiscard]] PrintOutcome {
  enum class Status { Printed, NoPrinter, Failed };
  Status status = Status::Failed;
  QString reason;  // short Chinese text for the status line or the message
  bool printed() const { return status == Status::Printed; }
};

// A picture by its extension (".jpg", ".jpeg", ".png", ".bmp", in any case);
// any other extension, an empty path, a missing file or one that cannot be
// decoded gives a null image (the job then prints without it).
QImage LoadReceiptPicture(const QString& path);

// Prints one job. A name no installed printer bears prints nothing and says
// so; a job that fails on the way is aborted and reported. It asks the print
// system and may wait on it: the till calls it on its print line only.
PrintOutcome PrintReceipt(platform::ReceiptPrinter& printer, const PrintRequest& request);

// What the settle and the reprint tell the user when printing failed.
QString ReceiptPrintFailedMessage(const QString& reason);

// What a job whose printer is not installed (or not set: an empty name) says.
PrintOutcome NoPrinterOutcome(const QString& wanted);

// The printer of a job: the name, or the default queue where the request
// stands for it. Asks the print system when it must.
QString RequestedPrinter(platform::ReceiptPrinter& printer, const QString& name, bool orDefault);

}  // namespace shop::till
