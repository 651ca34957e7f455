/*
 * Limits the shop folder's files to their owner. KeepNewFilesPrivate sets the process umask so
 * later files start private. MakeShopFolderPrivate strips group and other access from files
 * already there. ShopFolderPrivatePaths gathers the targets from three sources: a fixed name list,
 * a scan of the folder's top level and a recursive walk of the backup folder. MakeOwnerOnly then
 * changes each path, and a failure on one does not stop the rest.
 */
#include "common/core/owner_only.h"

#include <sys/stat.h>

#include <QString>
#include <filesystem>

#include "common/core/logging.h"

namespace shop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupFolderName = "数据库备份";

bool IsHeldLinesName(const std::string& name) {
  // A held-lines name is exactly 11 digits then ".txt", 15 bytes in all: "12345678901.txt"
  // matches, "1234567890.txt" (14 bytes) does not.
  if (name.size() != 15 || name.compare(11, 4, ".txt") != 0) return false;
  for (std::size_t i = 0; i < 11; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

void KeepNewFilesPrivate() { ::umask(077); }

bool MakeOwnerOnly(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so a link is seen as itself; a path that cannot be read, or a link, counts as
  // done.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  // Already without group and other bits: nothing to change.
  if ((st.st_mode & 077) == 0) return true;
  // The mask 07700 keeps the owner bits and setuid/setgid/sticky and drops the rest: 0644 becomes
  // 0600, 0755 becomes 0700.
  return ::chmod(path.c_str(), st.st_mode & 07700) == 0;
}

const std::vector<std::string>& ShopFolderFileNames() {
  static const std::vector<std::string> names{
      "dat.db",         "dat.db.lock", "dat.dbbak",     "Tallowin.ini",    "output.txt", "打印模板.txt",
      "小票自定义.txt", "hlist.xml",   "dxinfo.txt",    "dxinfo.txt.lock", "日统计.txt", "生日短信.txt",
      "memberinfo.txt", "qrcode.bmp",  "qrcodewxc.bmp", "zsqrcode.jpg",
  };
  return names;
}

std::vector<std::string> ShopFolderPrivatePaths(const std::string& appPath) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const std::string& name : ShopFolderFileNames())
    if (fs::exists(fs::symlink_status(appPath + name, ec))) out.push_back(appPath + name);
  // An error opening or stepping the folder sets ec and ends the scan; paths found up to then stay
  // in the list.
  for (fs::directory_iterator it(appPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statEc;
    // A log set aside at start or by a restore holds the shop's rows too.
    const bool setAsideLog = name.rfind("dat.db-wal.", 0) == 0 || name.rfind("dat.db-shm.", 0) == 0;
    if ((IsHeldLinesName(name) || setAsideLog) && fs::is_regular_file(it->symlink_status(statEc)))
      out.push_back(appPath + name);
  }
  const std::string backups = appPath + kBackupFolderName;
  // symlink_status makes a link named like the backup folder fail is_directory, so it is not
  // walked.
  if (fs::is_directory(fs::symlink_status(backups, ec))) {
    out.push_back(backups);
    // Links are not followed: what they point at is not the shop's to change.
    for (fs::recursive_directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().string());
  }
  return out;
}

std::vector<std::string> MakeShopFolderPrivate(const std::string& appPath) {
  std::vector<std::string> failed;
  for (const std::string& p : ShopFolderPrivatePaths(appPath)) {
    if (MakeOwnerOnly(p)) continue;
    qCWarning(lcSettings).noquote() << "cannot make" << QString::fromStdString(p) << "the owner's only";
    failed.push_back(p);
  }
  return failed;
}

}  // namespace shop
