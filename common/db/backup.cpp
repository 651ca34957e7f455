#include "common/db/backup.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "common/db/connection.h"
#include "common/db/file_lock.h"

namespace shop::db {
namespace fs = std::filesystem;

namespace {
std::string BackupInto(sqlite3* src, const std::string& tmp, const std::string& key) {
  std::error_code ec;
  fs::remove(tmp, ec);
  try {
    Connection dst(tmp, key, {.create = true});
    sqlite3_backup* b = sqlite3_backup_init(dst.handle(), "main", src, "main");
    if (!b) return sqlite3_errmsg(dst.handle());
    // One step copies every page under a single read lock: the other
    // program's writes wait (busy timeout) instead of restarting the copy.
    int rc;
    for (int tries = 0;; ++tries) {
      rc = sqlite3_backup_step(b, -1);
      if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 250) {
        sqlite3_sleep(20);
        continue;
      }
      break;
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return sqlite3_errstr(rc);
  } catch (const DbError& e) {
    return e.what();
  }
  return {};
}
}  // namespace

std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key) {
  try {
    Connection c(candidate, key, {.readOnly = true});
    std::string r = c.scalarText("PRAGMA quick_check");
    return r == "ok" ? std::string() : r;
  } catch (const DbError& e) {
    return e.what();
  }
}

std::string CopyDatabase(Connection& conn, const std::string& target) {
  const std::string tmp = target + ".tmp";
  std::string err = BackupInto(conn.handle(), tmp, DatabaseKey());
  if (err.empty()) err = VerifyDatabaseFile(tmp, DatabaseKey());
  std::error_code ec;
  if (err.empty()) {
    fs::rename(tmp, target, ec);
    if (ec) err = ec.message();
  }
  if (!err.empty()) fs::remove(tmp, ec);
  return err;
}

std::string CopyDatabaseFile(const std::string& source, const std::string& target, const std::string& key) {
  try {
    Connection src(source, key, {.readOnly = true});
    const std::string tmp = target + ".tmp";
    std::string err = BackupInto(src.handle(), tmp, key);
    if (err.empty()) err = VerifyDatabaseFile(tmp, key);
    std::error_code ec;
    if (err.empty()) {
      fs::rename(tmp, target, ec);
      if (ec) err = ec.message();
    }
    if (!err.empty()) fs::remove(tmp, ec);
    return err;
  } catch (const DbError& e) {
    return e.what();
  }
}

std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                    const std::string& key) {
  const std::string tmp = dbPath + ".restore";
  std::error_code ec;
  fs::remove(tmp, ec);
  fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) return ec.message();
  std::string err = VerifyDatabaseFile(tmp, key);
  if (!err.empty()) {
    fs::remove(tmp, ec);
    return err;
  }
  DbFileLock lock(dbPath, DbFileLock::Mode::Exclusive);
  if (!lock.held()) {
    fs::remove(tmp, ec);
    return "数据库文件正在使用";
  }
  fs::rename(tmp, dbPath, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return ec.message();
  }
  return {};
}

}  // namespace shop::db
