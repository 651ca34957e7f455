#pragma once
// Opening web pages and files, and starting another program.
#include <QString>

namespace shop::platform {

// Opens a web address (or a local file) with the desktop's program for it.
// False when nothing could be started; callers do not report it.
[[nodiscard]] bool OpenUrl(const QString& address);

// Starts a program detached from this one, with exactly one argument (no
// shell, so the argument is passed as it is). The working folder is the
// program's own folder unless one is given. False when it did not start
// (missing, not executable).
[[nodiscard]] bool StartDetached(const QString& program, const QString& argument,
                   const QString& workingFolder = QString());

}  // namespace shop::platform
