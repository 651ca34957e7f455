// Test entry: one QApplication per test process, on the offscreen platform,
// in surroundings that do not depend on the machine: a fixed time zone and
// locale, a home and runtime folder of its own, and the system's printer
// queues replaced (none, or the one named by SHOP_TEST_SYSTEM_PRINTER),
// and nothing handed to the desktop's programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#ifdef SHOP_TEST_WINDOWS
#include "platform/desktop.h"
#include "platform/system_printers.h"
#endif

namespace {

void SetHermeticEnvironment(const QString& home) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // China Standard Time without a zone file: no daylight saving, +8 all year.
  setenv("TZ", "CST-8", 1);
  tzset();
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  const QByteArray h = QFile::encodeName(home);
  setenv("HOME", h.constData(), 1);
  for (const char* sub : {"config", "cache", "data", "runtime"}) {
    const QString dir = home + QStringLiteral("/") + QString::fromLatin1(sub);
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  setenv("XDG_CONFIG_HOME", (h + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/cache").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/data").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (h + "/runtime").constData(), 1);
}

void ReplaceSystemPrinters() {
#ifdef SHOP_TEST_WINDOWS
  const char* env = std::getenv("SHOP_TEST_SYSTEM_PRINTER");
  const QString name = env ? QString::fromUtf8(env) : QString();
  shop::platform::SetSystemPrinterSource(
      {[name] { return name.isEmpty() ? QStringList() : QStringList{name}; }, [name] { return name; }});
#endif
}

// No test starts the desktop's browser or editor: every address finds
// nothing to open it, as on a machine without one.
void ReplaceDesktopOpener() {
#ifdef SHOP_TEST_WINDOWS
  shop::platform::SetUrlOpener([](const QUrl&) { return false; });
#endif
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/shop-test-home-XXXXXX"));
  if (!home.isValid()) return 2;
  SetHermeticEnvironment(home.path());
  ReplaceSystemPrinters();
  ReplaceDesktopOpener();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
