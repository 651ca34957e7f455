#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace shop::platform {

bool OpenUrl(const QString& address) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return false;
  const QUrl url = QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

bool StartDetached(const QString& program, const QString& argument, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  QProcess process;
  process.setProgram(program);
  process.setArguments({argument});
  process.setWorkingDirectory(workingFolder.isEmpty() ? QFileInfo(program).absolutePath()
                                                      : workingFolder);
  // startDetached reports a failed exec (missing or not executable program).
  return process.startDetached();
}

}  // namespace shop::platform
