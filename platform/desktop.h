#pragma once
// Opening web pages and files, and starting another program.
#include <QString>
#include <QUrl>
#include <functional>

namespace shop::platform {

// Opens a web address (or a local file) with the desktop's program for it.
// When nothing could open it, says so in a warning box with the address, so
// a button that opens a page or a file is never silent; false then.
[[nodiscard]] bool OpenUrl(const QString& address);

// What hands an address to the desktop: QDesktopServices unless replaced
// (tests replace it, so no test starts a browser). An empty one restores it.
void SetUrlOpener(std::function<bool(const QUrl&)> opener);

// Starts a program detached from this one, with exactly one argument (no
// shell, so the argument is passed as it is). The working folder is the
// program's own folder unless one is given. False when it did not start
// (missing, not executable).
[[nodiscard]] bool StartDetached(const QString& program, const QString& argument,
                                 const QString& workingFolder = QString());

}  // namespace shop::platform
