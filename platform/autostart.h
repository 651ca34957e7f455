#pragma once
// Starting a program with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), one file per name.
#include <QString>

namespace shop::platform {

// The name the back office registers the till under.
inline constexpr const char* kCashierAutostartName = "cash register";

// The folder of the entries, from the environment at each call.
QString AutostartFolder();
// "cash register" -> "cash-register.desktop".
QString AutostartFileName(const QString& name);
QString AutostartFilePath(const QString& name = QLatin1String(kCashierAutostartName));

// One argument of an Exec line, quoted and escaped so that the session starts
// exactly this path (spaces, quotes, "$", "%" and backslashes included).
QString DesktopExecArgument(const QString& argument);

// On: writes the entry that starts exePath (replacing an older one). Off:
// removes it; removing an entry that does not exist succeeds. False when the
// entry could not be written or removed, or the path cannot be expressed
// (control characters).
[[nodiscard]] bool SetAutostart(bool on, const QString& exePath,
                                const QString& name = QLatin1String(kCashierAutostartName));
bool IsAutostartSet(const QString& name = QLatin1String(kCashierAutostartName));

}  // namespace shop::platform
