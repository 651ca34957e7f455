/*
 * Turns database failures into log entries and the Chinese text users see, sorting SQLite result
 * codes into a few kinds of problem. It also examines a database file to explain why it will not
 * open. OpenFailureMessage combines these pieces: it logs the error, handles permission problems
 * separately, then asks the error kind, the write-ahead log or CheckShopFile for a reason. Finally
 * it points to the newest backup.
 */
#include "common/core/db/db_errors.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/db/upgrade.h"
#include "common/core/db/wal_frames.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"

namespace shop::db {
namespace fs = std::filesystem;

namespace {

bool StartsWithPlainSqliteHeader(const std::string& path) {
  static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                       'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(path, std::ios::binary);
  char buf[16] = {};
  // A file shorter than 16 bytes fails the read and counts as not plain; the comparison includes
  // the trailing NUL byte.
  if (!in.read(buf, sizeof buf)) return false;
  return std::equal(std::begin(buf), std::end(buf), std::begin(kHeader));
}

// The newest copy in the backup folder beside the database, or "".
QString NewestBackup(const std::string& dbPath) {
  const QFileInfo db(QString::fromStdString(dbPath));
  const QDir folder(db.absolutePath() + QStringLiteral("/数据库备份"));
  if (!folder.exists()) return {};
  // QDir::Time lists the newest modification time first, and only the file name is returned, not
  // its path.
  const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Time);
  return files.isEmpty() ? QString() : files.first().fileName();
}

}  // namespace

void LogDbError(const char* where, const std::exception& e) {
  // DbError entries carry the numeric code and, when one was kept, the SQL; other exceptions log
  // only their text.
  if (const auto* d = dynamic_cast<const DbError*>(&e)) {
    qCWarning(lcDb).noquote() << where << "database error" << d->code() << QString::fromUtf8(d->what())
                              << (d->sql().empty()
                                      ? QString()
                                      : QStringLiteral("SQL: ") + QString::fromStdString(d->sql()));
  } else {
    qCWarning(lcDb).noquote() << where << QString::fromUtf8(e.what());
  }
}

DbProblem ClassifyDbError(const DbError& e) {
  // Extended result codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT (517) is
  // masked to 5 and counts as Busy.
  switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DbProblem::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return DbProblem::Damaged;
    case SQLITE_FULL:
      return DbProblem::DiskFull;
    case SQLITE_READONLY:
      return DbProblem::ReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return e.code() == kErrBeingReplaced ? DbProblem::BeingReplaced : DbProblem::CannotOpen;
    default:
      // kErrBeingReplaced (0x10001) masks to 1, SQLITE_ERROR, so it arrives here and is recognised
      // by comparing the full code.
      return e.code() == kErrBeingReplaced ? DbProblem::BeingReplaced : DbProblem::Other;
  }
}

std::string DbErrorMessage(const DbError& e) {
  // Every message shown is logged first with its code and SQL, and a UserError's own wording comes
  // before the category text.
  LogDbError("shown:", e);
  if (const auto* u = dynamic_cast<const UserError*>(&e)) return u->userText();
  switch (ClassifyDbError(e)) {
    case DbProblem::Busy:
      return "数据库正忙，请稍后再试";
    case DbProblem::Damaged:
      return "数据库文件已损坏或不是本系统的数据库文件";
    case DbProblem::BeingReplaced:
      return "数据库正在恢复，请稍后再试";
    case DbProblem::CannotOpen:
      return "无法打开数据库文件";
    case DbProblem::DiskFull:
      return "磁盘已满，未能保存";
    case DbProblem::ReadOnly:
      return "数据库文件不能写入，请检查文件和文件夹的权限";
    case DbProblem::Other:
      break;
  }
  return "数据库操作失败，请重试";
}

std::string ErrorMessage(const std::exception& e) {
  // A UserErrorOf<DbError> takes the DbError branch, and DbErrorMessage still returns its
  // userText; any other exception is logged and shown with generic wording.
  if (const auto* d = dynamic_cast<const DbError*>(&e)) return DbErrorMessage(*d);
  if (const auto* u = dynamic_cast<const UserError*>(&e)) return u->userText();
  LogDbError("shown as a general error:", e);
  return "操作失败，发生内部错误";
}

std::string SaveErrorMessage(const std::exception& e, const std::string& otherwise) {
  const auto* d = dynamic_cast<const DbError*>(&e);
  // Only recognised kinds of a plain DbError replace the caller's wording: SQLITE_FULL gives the
  // disk-full text, while a constraint failure (Other) keeps `otherwise`.
  if (d && !dynamic_cast<const UserError*>(&e) && ClassifyDbError(*d) != DbProblem::Other)
    return DbErrorMessage(*d);
  LogDbError("save failed:", e);
  return otherwise;
}

ShopFileCheck CheckShopFile(const std::string& path, const std::string& key) {
  ShopFileCheck r;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // A failure to stat the path counts as Missing, with the system's error text as the detail.
  if (ec || !fs::exists(st)) return {ShopFileState::Missing, ec.message()};
  if (!fs::is_regular_file(st)) return {ShopFileState::NotAFile, {}};
  if (fs::file_size(path, ec) == 0 || ec) return {ShopFileState::Empty, {}};
  std::unique_ptr<Connection> c;
  try {
    // The check opens read-only, so a damaged or foreign file refuses writes while it is examined.
    c = std::make_unique<Connection>(path, key, OpenOptions{.readOnly = true});
  } catch (const DbError& e) {
    // The first page does not open with the key: someone else's file, a
    // plain SQLite file, or a damaged first page.
    if ((e.code() & 0xff) == SQLITE_NOTADB)
      return {
          StartsWithPlainSqliteHeader(path) ? ShopFileState::Unencrypted : ShopFileState::WrongKeyOrForeign,
          e.what()};
    return {ShopFileState::Damaged, e.what()};
  }
  try {
    // Page size and journal mode are recorded before quick_check, so a damaged result still
    // carries them; scalarText keeps only the first row of quick_check's report.
    r.pageSize = std::atoi(c->scalarText("PRAGMA page_size").c_str());
    r.inWriteAheadLog = c->scalarText("PRAGMA journal_mode") == "wal";
    const std::string check = c->scalarText("PRAGMA quick_check");
    if (check != "ok") {
      r.state = ShopFileState::Damaged;
      r.detail = check;
      return r;
    }
    int n = 0;
    const char* const* tables = BaseTableNames(&n);
    // Each base table must exist, and the first one missing is named in the detail.
    for (int i = 0; i < n; ++i) {
      if (!c->tableExists(tables[i])) {
        r.state = ShopFileState::NotShopFile;
        r.detail = std::string("no table ") + tables[i];
        return r;
      }
    }
  } catch (const DbError& e) {
    // It opened, so a later page is what fails.
    r.state = ShopFileState::Damaged;
    r.detail = e.what();
  }
  // A file that passes every check returns r with only page size and journal mode filled in.
  return r;
}

std::string ShopFileProblemText(ShopFileState state) {
  switch (state) {
    case ShopFileState::Sound:
      return {};
    case ShopFileState::Missing:
      return "文件不存在";
    case ShopFileState::NotAFile:
      return "不是本系统的数据库文件（这是一个文件夹）";
    case ShopFileState::Empty:
      return "不是本系统的数据库文件（空文件）";
    case ShopFileState::Unencrypted:
      return "不是本系统的数据库文件（未加密的数据库）";
    case ShopFileState::NotShopFile:
      return kNotShopFileText;
    case ShopFileState::WrongKeyOrForeign:
      return "不是本系统的数据库文件，或密钥不符";
    case ShopFileState::Damaged:
      return "数据库文件已损坏";
  }
  // This fallback is reached only for a value outside the enumeration.
  return {};
}

void CheckShopFolderWritable(const std::string& dbPath) {
  const QFileInfo db(QString::fromStdString(dbPath));
  const QString folder = db.absolutePath();
  // access() asks the system the question it will answer at the first
  // write, for this account, without writing anything.
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
    throw UserErrorOf<DbError>(
        SQLITE_READONLY,
        QStringLiteral("程序文件夹 %1 不能写入").arg(QDir::toNativeSeparators(folder)).toStdString());
  // A missing file is not checked here and is left for the open to report.
  if (db.exists() && ::access(QFile::encodeName(db.absoluteFilePath()).constData(), W_OK) != 0)
    throw UserErrorOf<DbError>(SQLITE_READONLY, QStringLiteral("数据库文件 %1 不能写入")
                                                    .arg(QDir::toNativeSeparators(db.absoluteFilePath()))
                                                    .toStdString());
}

std::string OpenFailureMessage(const std::string& dbPath, const std::exception& e) {
  LogDbError("open failed:", e);
  QString why;
  const auto* d = dynamic_cast<const DbError*>(&e);
  // Permission problems return early with no backup suggestion, because restoring a copy into the
  // same folder would fail the same way.
  if (d && ClassifyDbError(*d) == DbProblem::ReadOnly) {
    // Not a damaged file: a backup would not help, the permissions would.
    const auto* u = dynamic_cast<const UserError*>(&e);
    QString text = u ? QString::fromUtf8(u->userText()) : QStringLiteral("数据库文件不能写入");
    text += QStringLiteral(
        "，收银和保存都无法进行。请让运行本系统的帐户可以写入后再启动。\n数据库文件未作任何改动。");
    return text.toStdString();
  }
  if (d && ClassifyDbError(*d) == DbProblem::BeingReplaced) {
    why = QStringLiteral("数据库正在恢复，请稍后再试");
  } else if (d && ClassifyDbError(*d) == DbProblem::Busy) {
    why = QStringLiteral("数据库正忙，请稍后再试");
  } else if (ReadLogFrames(LogPathFor(dbPath)).replays()) {
    // The look would play the log and fold it in as it closes: a log the
    // start could not check stays off the file.
    why = QString::fromStdString(ErrorMessage(e));
  } else {
    // The file itself is examined with the build key: when it proves sound the original error's
    // message stands, and otherwise the specific problem is shown.
    const ShopFileCheck check = CheckShopFile(dbPath, DatabaseKey());
    why = QString::fromStdString(check.sound() ? ErrorMessage(e) : ShopFileProblemText(check.state));
  }
  QString text = QStringLiteral("无法打开数据库文件 %1：%2。").arg(QString::fromStdString(dbPath), why);
  // The newest backup is looked up whatever the cause, so every message except the permission one
  // ends with the restore hint and the statement that the file is unchanged.
  const QString newest = NewestBackup(dbPath);
  if (newest.isEmpty()) {
    text += QStringLiteral("\n“数据库备份”文件夹中没有备份。");
  } else {
    text +=
        QStringLiteral("\n最新的备份是“数据库备份”文件夹中的 %1，可在后台管理的“从备份中恢复数据库”中恢复。")
            .arg(newest);
  }
  text += QStringLiteral("\n数据库文件未作任何改动。");
  return text.toStdString();
}

}  // namespace shop::db
