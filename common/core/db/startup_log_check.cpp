#include "common/core/db/startup_log_check.h"

#include <sqlite3.h>

#include <QString>
#include <filesystem>
#include <system_error>

#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/scratch_folder.h"
#include "common/core/db/wal_frames.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"

namespace shop::db {
namespace fs = std::filesystem;
using Verdict = LogJudgement::Verdict;

namespace {

bool SomethingToPlay(const std::string& dbPath) {
  const LogFrames frames = ReadLogFrames(LogPathFor(dbPath));
  return frames.kind == LogFrames::Kind::OtherVersion || frames.replays();
}

// The file's own log into the file, while no one else has it: afterwards
// dat.db alone holds every row, and the log is gone with the last close.
void FoldInPlace(const std::string& dbPath, const std::string& key) {
  try {
    Connection c(dbPath, key);
    (void)c.scalar("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const DbError& e) {
    // It is the file's own: the open plays it as SQLite does.
    qCWarning(lcDb).noquote() << "start: the file's own log could not be folded in now:"
                              << QString::fromUtf8(e.what());
  }
}

[[noreturn]] void Refuse(int code, const QString& text) {
  throw UserErrorOf<DbError>(code, text.toStdString());
}

}  // namespace

std::string SetAsideNotice(const SetAsideNames& names, LogRefusal why) {
  QString text =
      QStringLiteral(
          "上次程序异常结束时留下的日志文件 dat.db-wal 不属于现在的 dat.db（%1），没有并入数据库，"
          "已改名为“%2”")
          .arg(QString::fromStdString(NotOwnReason(why, false)), QString::fromStdString(names.log));
  if (!names.index.empty())
    text += QStringLiteral("（连同索引文件“%1”）").arg(QString::fromStdString(names.index));
  text += QStringLiteral("留在程序文件夹中。数据库按 dat.db 本身打开。");
  return text.toStdString();
}

StartLogCheck CheckLogAtStart(const std::string& dbPath, const Clock& clock) {
  StartLogCheck out;
  std::error_code ec;
  if (!fs::is_regular_file(dbPath, ec) || !SomethingToPlay(dbPath)) return out;
  const DbFileLock lock(dbPath, DbFileLock::Mode::Exclusive);
  if (!lock.held()) {
    // Another program has the file (its log is live), or the folder takes
    // no lock file, which the open then reports.
    out.outcome = StartLogCheck::Outcome::InUse;
    return out;
  }
  const std::string folder = fs::path(dbPath).parent_path().string();
  RemoveLeftScratchFolders(folder);
  // Folded meanwhile by a program that has closed since.
  if (!SomethingToPlay(dbPath)) return out;
  const std::string key = DatabaseKey();
  LogCheck check;
  {
    const ScratchFolder scratch(folder);
    if (!scratch.made())
      Refuse(SQLITE_CANTOPEN,
             QStringLiteral("无法检查数据库文件旁的日志文件 dat.db-wal：程序文件夹不能写入"));
    check = CheckLogBeside(dbPath, key, scratch.file("dat.db"));
  }
  if (!check.failed.empty())
    Refuse(check.failed == "磁盘空间不足" ? SQLITE_FULL : SQLITE_IOERR,
           QStringLiteral("无法检查数据库文件旁的日志文件 dat.db-wal（%1）")
               .arg(QString::fromStdString(check.failed)));
  switch (check.judgement.verdict) {
    case Verdict::NothingToPlay:
      return out;
    case Verdict::Own:
      FoldInPlace(dbPath, key);
      out.outcome = StartLogCheck::Outcome::Folded;
      qCInfo(lcDb).noquote() << "start: a crash-left log of the file's own was folded in:"
                             << QString::fromStdString(dbPath);
      return out;
    case Verdict::NotOwn:
      break;
  }
  const auto names = SetLogAside(dbPath, clock.nowLocal());
  if (!names)
    Refuse(SQLITE_CANTOPEN,
           QStringLiteral("数据库文件旁的日志文件 dat.db-wal 不属于 dat.db（%1），但无法改名留存")
               .arg(QString::fromStdString(NotOwnReason(check.judgement.why, false))));
  out.outcome = StartLogCheck::Outcome::SetAside;
  out.why = check.judgement.why;
  out.setAside = *names;
  out.notice = SetAsideNotice(*names, out.why);
  return out;
}

}  // namespace shop::db
