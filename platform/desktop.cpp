/*
 * Turns an address text into a URL and hands it to a replaceable opener, or to the desktop
 * services when none is set, and warns the user whenever nothing opened. It also starts another
 * program detached, passing one argument. The opener lives in a function-local static that
 * SetUrlOpener writes and OpenUrl reads, so a replacement holds until it is set again.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "common/core/logging.h"
#include "common/ui/prompter.h"

namespace shop::platform {

namespace {

std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

QUrl UrlOf(const QString& address) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return {};
  // A text that is an absolute path becomes a file URL; anything else goes through Qt's guessing,
  // which turns a bare host name into a web address.
  return QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
}

}  // namespace

void SetUrlOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

bool OpenUrl(const QString& address) {
  const QUrl url = UrlOf(address);
  // An invalid URL, including the empty one from a blank address, never reaches the opener and
  // counts as not opened.
  const bool opened = url.isValid() && (Opener() ? Opener()(url) : QDesktopServices::openUrl(url));
  if (!opened) {
    qCWarning(lcUi) << "nothing opened" << address;
    // A valid URL that failed gets the library's cannot-open text, and an invalid one gets a
    // message quoting the address as typed.
    ui::ShowWarningBox(url.isValid() ? ui::CannotOpenText(url)
                                     : QStringLiteral("地址无效，无法打开：%1").arg(address));
  }
  return opened;
}

bool StartDetached(const QString& program, const QString& argument, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  QProcess process;
  process.setProgram(program);
  process.setArguments({argument});
  // When no folder is given, the program's own folder is used.
  process.setWorkingDirectory(workingFolder.isEmpty() ? QFileInfo(program).absolutePath() : workingFolder);
  // startDetached reports a failed exec (missing or not executable program).
  return process.startDetached();
}

}  // namespace shop::platform
