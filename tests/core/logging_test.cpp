/*
 * Tests the logging helpers: how the log folder follows XDG_STATE_HOME, the Qt message handler
 * that writes category-tagged lines to one file per day, the pruning of old day files, and the
 * text given for the exception being handled. A message sent after RemoveLogHandler must no longer
 * reach the file.
 */
#include "common/core/logging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/core/clock.h"

using namespace shop;

namespace {

// Returns an empty array for a file that cannot be opened, so a missing log fails the indexOf
// checks instead of crashing.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates an empty file; the QFile destructor closes it.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

}  // namespace

// Only an absolute XDG_STATE_HOME is used; a relative value falls back to ~/.local/state/<program>
// just as an unset one does. A previously set value is put back at the end so later tests see the
// same environment.
TEST(Logging, FolderFollowsXdgStateHome) {
  const QByteArray saved = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", "/tmp/state-here");
  EXPECT_EQ(LogFolder("Tallowin"), "/tmp/state-here/Tallowin");
  qputenv("XDG_STATE_HOME", "relative/ignored");
  EXPECT_EQ(LogFolder("Dunmere"), QDir::homePath() + "/.local/state/Dunmere");
  qunsetenv("XDG_STATE_HOME");
  EXPECT_EQ(LogFolder("Dunmere"), QDir::homePath() + "/.local/state/Dunmere");
  if (!saved.isNull()) qputenv("XDG_STATE_HOME", saved);
}

TEST(Logging, MessagesGoToTheFileOfTheDay) {
  QTemporaryDir dir;
  ASSERT_TRUE(InstallLogHandler("Tallowin", dir.path() + "/logs"));
  // Each line is written as level, category, a colon and the message, with Qt's stream spacing
  // between the text and the number.
  qCWarning(lcDb) << "busy file" << 5;
  qCInfo(lcTillDrawer) << "drawer opened";
  RemoveLogHandler();
  qCWarning(lcDb) << "after removal";  // back to Qt's own handler

  const QDate today = Clock().nowLocal().date();
  const QByteArray text = ReadAll(LogFilePath(dir.path() + "/logs", "Tallowin", today));
  EXPECT_NE(text.indexOf("warning shop.db: busy file 5\n"), -1) << text.toStdString();
  EXPECT_NE(text.indexOf("info shop.till.drawer: drawer opened\n"), -1) << text.toStdString();
  EXPECT_EQ(text.indexOf("after removal"), -1);
}

// With today 2026-12-16 and 7 days kept, the oldest day kept is 12-16 minus 6 days, which is
// 12-10, so 12-09 and older are removed. Later dates, another program's prefix, and names that are
// not a valid date are all left in place.
TEST(Logging, KeepsTheLastDaysOnly) {
  QTemporaryDir dir;
  const QDate today(2026, 12, 16);
  const QString d = dir.path();
  struct Row {
    const char* name;
    bool kept;
  } rows[] = {
      {"Tallowin-2026-12-16.log", true},  {"Tallowin-2026-12-10.log", true},  // oldest of seven days
      {"Tallowin-2026-12-09.log", false}, {"Tallowin-2025-01-01.log", false},
      {"Tallowin-2026-12-17.log", true},                                      // clock moved back: kept
      {"Dunmere-2025-01-01.log", true},                                       // the other program's
      {"Tallowin-notes.log", true},       {"Tallowin-2026-13-01.log", true},  // not a day file
  };
  for (const Row& r : rows) Touch(d + "/" + r.name);
  RemoveOldLogs(d, "Tallowin", today, 7);
  for (const Row& r : rows) EXPECT_EQ(QFile::exists(d + "/" + r.name), r.kept) << r.name;
}

// Must be called inside a catch block. It yields what() for a std::exception and a fixed text for
// anything else, here an int.
TEST(Logging, ExceptionTextOfTheExceptionInFlight) {
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    EXPECT_EQ(CurrentExceptionText(), "disk full");
  }
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(CurrentExceptionText(), "unknown exception");
  }
}
