#include "cashier/till/till_backup.h"

#include <QDir>
#include <QFileInfo>

#include "common/db/backup.h"
#include "common/logging.h"

namespace shop::till {

namespace {
QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

bool BackupDueAtStart(int backupEvery, const QDate& today) {
  switch (backupEvery) {
    case 0:
      return true;
    case 1:
      return today.dayOfWeek() == Qt::Monday;
    case 2:
      return today.day() == 1;
    default:
      return false;
  }
}

QString BackupFolderPath(const QString& appPath) {
  QString p = appPath;
  if (!p.endsWith('/')) p += '/';
  return p + kBackupFolder + '/';
}

bool ManualBackupExists(const QString& appPath, const QDate& today) {
  const QString wanted = DateText(today) + QStringLiteral(".sBAK");
  const QDir dir(BackupFolderPath(appPath));
  if (!dir.exists()) return false;
  for (const QString& name : dir.entryList(QDir::Files)) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::optional<QString> BackupDatabaseDaily(db::Connection& conn, const QString& appPath, const QDate& today) {
  if (ManualBackupExists(appPath, today)) return std::nullopt;
  const QString folder = BackupFolderPath(appPath);
  if (!QFileInfo(folder).isDir()) return kBackupFailedText;
  const QString target = folder + DateText(today) + QStringLiteral(".nBAK");
  const std::string err = db::CopyDatabase(conn, target.toStdString());
  if (!err.empty()) qCWarning(lcBackup) << "start-up backup failed:" << target << QString::fromStdString(err);
  return err.empty() ? kBackupDoneText : kBackupFailedText;
}

bool RefreshLatestBackup(db::Connection& conn, const QString& appPath) {
  const QString target = BackupFolderPath(appPath) + kLatestBackupName;
  if (!QFileInfo(target).isFile()) return false;
  const std::string err = db::CopyDatabase(conn, target.toStdString());
  if (!err.empty()) qCWarning(lcBackup) << "latest backup not refreshed:" << target << QString::fromStdString(err);
  return err.empty();
}

}  // namespace shop::till
