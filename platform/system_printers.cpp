/*
 * Answers the printer list and default printer from one process-wide SystemPrinterSource when its
 * member is set, otherwise from QPrinterInfo; SetSystemPrinterSource overwrites that stored
 * source.
 */
#include "platform/system_printers.h"

#include <QPrinterInfo>

namespace shop::platform {
namespace {

SystemPrinterSource& Source() {
  static SystemPrinterSource source;
  return source;
}

}  // namespace

QStringList SystemPrinterNames() {
  const auto& s = Source();
  return s.names ? s.names() : QPrinterInfo::availablePrinterNames();
}

QString SystemDefaultPrinterName() {
  const auto& s = Source();
  return s.defaultName ? s.defaultName() : QPrinterInfo::defaultPrinterName();
}

void SetSystemPrinterSource(SystemPrinterSource source) { Source() = std::move(source); }

}  // namespace shop::platform
