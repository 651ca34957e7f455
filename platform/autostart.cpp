/*
 * Manages an XDG autostart desktop entry. The folder is worked out from XDG_CONFIG_HOME or HOME at
 * every call, and the file name is reduced from the entry's name. SetAutostart writes the entry's
 * text through QSaveFile or deletes the file, and IsAutostartSet only checks that the file exists.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>

namespace shop::platform {
namespace {

// An unset variable and an empty one both give an empty string, so callers treat them alike.
QString EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? QString::fromLocal8Bit(value) : QString();
}

// Covers the C0 controls and DEL, newline among them, which would split a key=value line of the
// entry.
bool HasControlCharacters(const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return true;
  }
  return false;
}

}  // namespace

QString AutostartFolder() {
  QString config = EnvPath("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (config.isEmpty() || QDir::isRelativePath(config)) {
    QString home = EnvPath("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    config = home + QLatin1String("/.config");
  }
  return config + QLatin1String("/autostart");
}

// Each run of characters other than a-z, 0-9 and '_' becomes one dash, but only between kept
// characters, so leading and trailing ones vanish: " Cash  Register!" gives
// "cash-register.desktop". A name with no such character at all gives "autostart.desktop".
QString AutostartFileName(const QString& name) {
  QString stem;
  bool dash = false;
  for (QChar ch : name.toLower()) {
    const bool plain = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
                       (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('_');
    if (plain) {
      if (dash && !stem.isEmpty()) stem += QLatin1Char('-');
      stem += ch;
      dash = false;
    } else {
      dash = true;
    }
  }
  if (stem.isEmpty()) stem = QStringLiteral("autostart");
  return stem + QLatin1String(".desktop");
}

QString AutostartFilePath(const QString& name) {
  return AutostartFolder() + QLatin1Char('/') + AutostartFileName(name);
}

// Example: the path /opt/a$b becomes /opt/a\$b after the loop, then /opt/a\\$b after doubling, and
// is returned as "/opt/a\\$b" with the quotes.
QString DesktopExecArgument(const QString& argument) {
  // Inside double quotes, '"', '`', '$' and '\' take a backslash; the value's
  // own string escaping then doubles every backslash; '%' is written "%%" so
  // it is not read as a field code.
  QString quoted;
  for (QChar ch : argument) {
    if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') ||
        ch == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += ch;
  }
  // Runs after the loop so that both the backslashes the loop added and the argument's own
  // backslashes are doubled: one backslash in the argument ends up as four.
  quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  quoted.replace(QLatin1String("%"), QLatin1String("%%"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool SetAutostart(bool on, const QString& exePath, const QString& name) {
  const QString path = AutostartFilePath(name);
  if (!on) return !QFile::exists(path) || QFile::remove(path);
  if (exePath.isEmpty() || HasControlCharacters(exePath) || HasControlCharacters(name)) return false;
  // mkpath creates any missing parent folders and also succeeds when the folder already exists.
  if (!QDir().mkpath(AutostartFolder())) return false;
  QString text;
  text += QLatin1String("[Desktop Entry]\n");
  text += QLatin1String("Type=Application\n");
  text += QLatin1String("Name=") + QString(name).replace(QLatin1String("\\"), QLatin1String("\\\\")) +
          QLatin1Char('\n');
  text += QLatin1String("Exec=") + DesktopExecArgument(exePath) + QLatin1Char('\n');
  text += QLatin1String("Terminal=false\n");
  text += QLatin1String("X-GNOME-Autostart-enabled=true\n");
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an older entry as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool IsAutostartSet(const QString& name) { return QFile::exists(AutostartFilePath(name)); }

}  // namespace shop::platform
