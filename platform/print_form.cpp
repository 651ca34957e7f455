#include "platform/print_form.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStringList>

#include "common/core/logging.h"
#include "common/core/settings.h"
#include "common/core/text/receipt_file.h"
#include "common/core/text/textfile.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"

namespace shop::platform {

namespace {

TextPreview& Preview() {
  static TextPreview p;
  return p;
}

// Our own preview: the file's lines in a fixed-width font, as the receipt
// printer would set them (its control lines left out).
void ShowPreviewDialog(const QString& textFile) {
  std::string bytes;
  // A file that does not read previews as an empty page.
  (void)ReadFileBytes(textFile.toStdString(), &bytes);
  QStringList lines;
  for (const std::string& l : SplitLines(ReceiptFileText(bytes))) lines << QString::fromStdString(l);
  QPrinter printer;
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&lines](QPrinter* p) {
    QPainter painter(p);
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    painter.setFont(font);
    const int step = painter.fontMetrics().lineSpacing();
    int y = step;
    for (const QString& line : lines) {
      painter.drawText(0, y, line);
      y += step;
    }
  });
  // The dialog closes accepted once it printed; "打印到文件" leaves the file's
  // name on the printer, and such a print says where it went.
  if (dialog.exec() == QDialog::Accepted && !printer.outputFileName().isEmpty())
    ui::ShowExportedTo(printer.outputFileName(), [](const QString& path) { (void)OpenUrl(path); });
}

using OpenPrintFormFn = void (*)(const char16_t* path);

}  // namespace

void SetTextPreview(TextPreview preview) { Preview() = std::move(preview); }

QString PrintFormLibraryPath(const QString& appPath) {
  QString dir = appPath;
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir + QStringLiteral("lib") + QString::fromStdString(Setting(BuildSetting::PrintFormLib)) +
         QStringLiteral(".so");
}

PrintFormShown ShowExternalPrintForm(const QString& appPath, const QString& textFile) {
  const QString lib = PrintFormLibraryPath(appPath);
  if (QFileInfo(lib).isFile()) {
    QLibrary plugin(lib);
    if (auto fn = reinterpret_cast<OpenPrintFormFn>(plugin.resolve("OpenPrintForm"))) {
      const QString path = QFileInfo(textFile).absoluteFilePath();
      fn(reinterpret_cast<const char16_t*>(path.utf16()));
      plugin.unload();
      return PrintFormShown::Plugin;
    }
    qCWarning(lcBackoffice) << "print form plug-in not usable:" << plugin.errorString();
  }
  if (Preview())
    Preview()(textFile);
  else
    ShowPreviewDialog(textFile);
  return PrintFormShown::Preview;
}

}  // namespace shop::platform
