#pragma once
// The system's printer queues and its default queue (CUPS, through
// QPrinterInfo). Everything that asks the system which printers there are
// asks here, so a test run can put a fixed answer in place of the machine's.
#include <QString>
#include <QStringList>
#include <functional>

namespace shop::platform {

struct SystemPrinterSource {
  std::function<QStringList()> names;
  std::function<QString()> defaultName;
};

QStringList SystemPrinterNames();
QString SystemDefaultPrinterName();

// Replaces the answers for the whole process (set once, before any window).
// A member left empty keeps the system's answer.
void SetSystemPrinterSource(SystemPrinterSource source);

}  // namespace shop::platform
