#pragma once
// One logging category per area of the programs. Messages go to standard
// error and to a log file of the day in the user's state folder, so a fault a
// user reports can be looked up afterwards. Database texts and SQL go here,
// never into a message box.
#include <QDate>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcPush)
Q_DECLARE_LOGGING_CATEGORY(lcCloud)
Q_DECLARE_LOGGING_CATEGORY(lcSms)
Q_DECLARE_LOGGING_CATEGORY(lcTill)
Q_DECLARE_LOGGING_CATEGORY(lcTillDrawer)
Q_DECLARE_LOGGING_CATEGORY(lcTillPrint)
Q_DECLARE_LOGGING_CATEGORY(lcMember)
Q_DECLARE_LOGGING_CATEGORY(lcBackoffice)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcTask)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcDevice)

namespace shop {

// Days of log files kept, today's included.
inline constexpr int kLogDaysKept = 7;

// $XDG_STATE_HOME/<program>, else ~/.local/state/<program> (no trailing "/").
QString LogFolder(const QString& program);
// The file of one day in a folder: "<program>-yyyy-MM-dd.log".
QString LogFilePath(const QString& folder, const QString& program, const QDate& day);
// Removes the program's log files of days before today - (daysKept - 1).
void RemoveOldLogs(const QString& folder, const QString& program, const QDate& today,
                   int daysKept = kLogDaysKept);

// Installs the program's message handler: standard error and the day's file
// in `folder` (LogFolder(program) when empty). Old files are removed. Returns
// false when the folder cannot be made; messages then go to standard error only.
bool InstallLogHandler(const QString& program, const QString& folder = {});
// Puts Qt's own handler back and closes the file (tests; the end of a run).
void RemoveLogHandler();

// The text of an exception in flight, for a log line ("unknown" for a non-std one).
QString CurrentExceptionText();

}  // namespace shop
