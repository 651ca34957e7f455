/*
 * Defines the logging categories and a Qt message handler that writes each message to standard
 * error and to one file per day. All state lives in one LogSink that is never freed and is guarded
 * by its mutex. InstallLogHandler sets the folder and program and clears the day. Handler formats
 * each line and lets OpenDay switch files when the date changes. RemoveLogHandler puts the
 * previous handler back. Old files are pruned each time a new day's file opens.
 */
#include "common/core/logging.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/core/clock.h"

Q_LOGGING_CATEGORY(lcDb, "shop.db")
Q_LOGGING_CATEGORY(lcBackup, "shop.db.backup")
Q_LOGGING_CATEGORY(lcNet, "shop.net")
Q_LOGGING_CATEGORY(lcPush, "shop.push")
Q_LOGGING_CATEGORY(lcCloud, "shop.cloud")
Q_LOGGING_CATEGORY(lcSms, "shop.sms")
Q_LOGGING_CATEGORY(lcTill, "shop.till")
Q_LOGGING_CATEGORY(lcTillDrawer, "shop.till.drawer")
Q_LOGGING_CATEGORY(lcTillPrint, "shop.till.print")
Q_LOGGING_CATEGORY(lcMember, "shop.member")
Q_LOGGING_CATEGORY(lcBackoffice, "shop.backoffice")
Q_LOGGING_CATEGORY(lcReport, "shop.report")
Q_LOGGING_CATEGORY(lcSettings, "shop.settings")
Q_LOGGING_CATEGORY(lcTask, "shop.task")
Q_LOGGING_CATEGORY(lcUi, "shop.ui")
Q_LOGGING_CATEGORY(lcDevice, "shop.device")

namespace shop {
namespace {

// Log stamps are wall time even while a test holds the program's clock still.
const Clock kWallClock;

// An empty folder turns file logging off. day is the date whose file is open, and a null date
// forces a reopen on the next message. previous is the handler that RemoveLogHandler restores.
struct LogSink {
  QMutex mutex;
  QString folder;
  QString program;
  QDate day;
  QFile file;
  bool installed = false;
  QtMessageHandler previous = nullptr;
};

LogSink& Sink() {
  // The sink is never freed, so messages sent during static destruction still find it.
  static LogSink* sink = new LogSink;  // lives to the end: messages come until then
  return *sink;
}

const char* LevelText(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "debug";
    case QtInfoMsg:
      return "info";
    case QtWarningMsg:
      return "warning";
    case QtCriticalMsg:
      return "critical";
    case QtFatalMsg:
      return "fatal";
  }
  return "?";
}

// Opens the file of `day` when the day changed (the sink's mutex is held). A
// file that does not open is tried again the next day, not at every message.
void OpenDay(LogSink& s, const QDate& day) {
  // An empty folder means InstallLogHandler could not make it. Lines then go only to standard
  // error.
  if (s.day == day || s.folder.isEmpty()) return;
  s.file.close();
  // The day is recorded before the open is tried, so a failed open is not retried until the date
  // changes.
  s.day = day;
  s.file.setFileName(LogFilePath(s.folder, s.program, day));
  // Log lines carry card numbers and names: the owner's only, a file from
  // before included.
  constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, kOwnerOnly)) {
    std::fprintf(stderr, "cannot write log file %s\n", qPrintable(s.file.fileName()));
    return;
  }
  // The log is written either way; a file system without modes keeps its own.
  if (s.file.permissions() != kOwnerOnly) (void)s.file.setPermissions(kOwnerOnly);
  // Pruning runs only after a successful open, so at most once per day switch.
  RemoveOldLogs(s.folder, s.program, day);
}

void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  const QDateTime now = kWallClock.nowLocal();
  // Each line reads "yyyy-MM-dd hh:mm:ss.zzz warning shop.db: text", and "default" stands in for a
  // missing category.
  const QByteArray line =
      (now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + u' ' + QLatin1String(LevelText(type)) +
       u' ' + QLatin1String(ctx.category ? ctx.category : "default") + QStringLiteral(": ") + msg + u'\n')
          .toUtf8();
  LogSink& s = Sink();
  {
    QMutexLocker lock(&s.mutex);
    // Standard error is written and flushed first, so the line shows even when the file cannot be
    // opened.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    OpenDay(s, now.date());
    if (s.file.isOpen()) {
      s.file.write(line);
      s.file.flush();
    }
  }
  // Abort comes after the line is written to both outputs and the mutex is released.
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

QString LogFolder(const QString& program) {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir::cleanPath(base + u'/' + program);
}

QString LogFilePath(const QString& folder, const QString& program, const QDate& day) {
  return folder + u'/' + program + u'-' + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

void RemoveOldLogs(const QString& folder, const QString& program, const QDate& today, int daysKept) {
  // With daysKept 7, oldestKept is six days before today, so seven dates are kept. With daysKept
  // 1, only today is kept.
  const QDate oldestKept = today.addDays(-(daysKept - 1));
  const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(program) +
                              QStringLiteral("-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
  const QDir dir(folder);
  // The glob is coarse. The regex then requires the date right after "<program>-", so files of
  // programs whose names merely begin with this one are left alone.
  for (const QString& name : dir.entryList({program + QStringLiteral("-*.log")}, QDir::Files)) {
    const auto m = re.match(name);
    if (!m.hasMatch()) continue;
    const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    // A name whose date does not parse is left in place.
    if (d.isValid() && d < oldestKept) QFile::remove(dir.filePath(name));
  }
}

bool InstallLogHandler(const QString& program, const QString& folder) {
  LogSink& s = Sink();
  const QString dir = folder.isEmpty() ? LogFolder(program) : folder;
  // mkpath also returns true when the folder already exists.
  const bool made = QDir().mkpath(dir);
  // As for the file: the log goes on either way.
  if (made)
    (void)QFile::setPermissions(dir,
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  {
    QMutexLocker lock(&s.mutex);
    s.file.close();
    s.folder = dir;
    s.program = program;
    // Clearing the day makes the next message open that day's file in the new folder.
    s.day = QDate();
    if (!made) s.folder.clear();
    // A second install changes only the folder and program. The handler is installed once, so
    // previous can never be Handler itself.
    if (!s.installed) {
      s.previous = qInstallMessageHandler(Handler);
      s.installed = true;
    }
  }
  // This warning is sent after the mutex is released, because it passes through Handler, which
  // takes the same non-recursive mutex.
  if (!made) qCWarning(lcUi) << "cannot make the log folder" << dir;
  return made;
}

void RemoveLogHandler() {
  LogSink& s = Sink();
  QMutexLocker lock(&s.mutex);
  if (!s.installed) return;
  qInstallMessageHandler(s.previous);
  s.installed = false;
  s.previous = nullptr;
  s.file.close();
}

QString CurrentExceptionText() {
  // Only inside a catch block is there a current exception; anywhere else this returns "no
  // exception".
  const std::exception_ptr e = std::current_exception();
  if (!e) return QStringLiteral("no exception");
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

}  // namespace shop
