/*
 * Turns one PrintRequest into one printed job. It resolves the printer (the given name or the
 * default queue), loads the optional pictures, and takes the text from the captured bytes or from
 * the file. ReceiptLayout turns these into draw operations measured with the job's own fonts, and
 * they are replayed on the job. Every failure comes back as a PrintOutcome with a short reason;
 * only a job whose draws and finish all succeeded is Printed.
 */
#include "cashier/receipt/print_receipt.h"

#include <QFileInfo>
#include <QImageReader>

#include "cashier/receipt/receipt_layout.h"
#include "common/core/logging.h"
#include "common/core/text/textfile.h"

namespace shop::till {
namespace {

// A null image yields no size, and the layout leaves out any picture without one.
std::optional<QSize> SizeOf(const QImage& img) {
  if (img.isNull()) return std::nullopt;
  return img.size();
}

}  // namespace

QImage LoadReceiptPicture(const QString& path) {
  if (path.isEmpty()) return {};
  const QString ext = QFileInfo(path).suffix().toLower();
  const char* format = nullptr;
  // The extension alone picks the decoder; any other extension leaves format null, and the picture
  // is skipped below without a log line.
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
    format = "JPG";
  else if (ext == QLatin1String("png"))
    format = "PNG";
  else if (ext == QLatin1String("bmp"))
    format = "BMP";
  if (!format || !QFileInfo::exists(path)) return {};
  QImageReader reader(path, format);
  QImage img = reader.read();
  if (img.isNull()) qCWarning(lcTillPrint) << "picture left out:" << path << reader.errorString();
  return img;
}

QString ReceiptPrintFailedMessage(const QString& reason) {
  return QStringLiteral("小票打印失败：") + reason + QStringLiteral("，可按“打印上一单”重新打印");
}

PrintOutcome NoPrinterOutcome(const QString& wanted) {
  PrintOutcome out;
  out.status = PrintOutcome::Status::NoPrinter;
  // An empty name means neither the request nor the system default named a printer.
  out.reason = wanted.isEmpty() ? QStringLiteral("未设置打印机，小票未打印")
                                : QStringLiteral("未找到打印机“") + wanted + QStringLiteral("”，小票未打印");
  return out;
}

QString RequestedPrinter(platform::ReceiptPrinter& printer, const QString& name, bool orDefault) {
  return name.isEmpty() && orDefault ? printer.defaultName() : name;
}

PrintOutcome PrintReceipt(platform::ReceiptPrinter& printer, const PrintRequest& request) {
  PrintOutcome out;
  // wanted, not the found name, goes into the no-printer text, so an unset default reads as "not
  // set" rather than as a missing printer.
  const QString wanted = RequestedPrinter(printer, request.printerName, request.orDefault);
  const QString name = platform::FindPrinterName(printer, wanted);
  if (name.isEmpty()) return NoPrinterOutcome(wanted);
  const QImage logo = LoadReceiptPicture(request.logoFile);
  const QImage first = LoadReceiptPicture(request.firstPicture);
  const QImage second =
      request.secondImage.isNull() ? LoadReceiptPicture(request.secondPicture) : request.secondImage;
  std::string bytes;
  // Captured bytes win over the file; a file that cannot be read fails the job, and the reason
  // names only the file, not its folder.
  if (request.textBytes) {
    bytes = *request.textBytes;
  } else if (!ReadFileBytes(request.textFile.toStdString(), &bytes)) {
    out.reason = QStringLiteral("无法读取") + QFileInfo(request.textFile).fileName();
    return out;
  }

  // No hourglass: the job runs on the print line while the till goes on.
  QString error;
  std::unique_ptr<platform::PrintJob> job = printer.beginJob(name, &error);
  if (!job) {
    // beginJob may fail without filling error, hence the fallback text.
    out.reason = error.isEmpty() ? QStringLiteral("打印机无法开始打印") : error;
    qCWarning(lcTillPrint) << "print job did not start:" << name << out.reason;
    return out;
  }
  ReceiptPictureSizes sizes;
  sizes.logo = SizeOf(logo);
  sizes.first = SizeOf(first);
  sizes.firstCaption = request.firstCaption;
  sizes.second = SizeOf(second);
  sizes.secondCaption = request.secondCaption;
  platform::PrintJob* j = job.get();
  // Text is measured by this job's textWidth, so the wrapping and centring match the fonts the
  // printer will use; j stays valid because job outlives the layout call.
  ReceiptLayout layout(job->metrics(),
                       [j](const QString& t, const platform::PrintFont& f) { return j->textWidth(t, f); });
  const std::vector<ReceiptDrawOp> ops = layout.layout(bytes, sizes);

  bool ok = true;
  for (const ReceiptDrawOp& op : ops) {
    switch (op.kind) {
      case ReceiptDrawOp::Kind::Text:
        ok = job->drawText(op.x, op.y, op.text, op.font);
        break;
      case ReceiptDrawOp::Kind::NewPage:
        ok = job->newPage();
        break;
      case ReceiptDrawOp::Kind::Picture: {
        // The layout emits a Picture op only for a picture whose size was set, that is, one that
        // loaded, so the image chosen here is not null.
        const QImage& img = op.picture == ReceiptPicture::Logo    ? logo
                            : op.picture == ReceiptPicture::First ? first
                                                                  : second;
        ok = job->drawImage(QRect(op.x, op.y, op.width, op.height), img);
        break;
      }
    }
    // The first draw that fails stops the loop; finish is then skipped and the job is aborted
    // below.
    if (!ok) break;
  }
  if (ok) ok = job->finish();
  if (!ok) {
    // The reason is read from the job before abort is called.
    out.reason = job->error().isEmpty() ? QStringLiteral("打印任务未能完成") : job->error();
    job->abort();
    qCWarning(lcTillPrint) << "print job failed:" << name << out.reason;
    return out;
  }
  out.status = PrintOutcome::Status::Printed;
  return out;
}

}  // namespace shop::till
