/*
 * Makes and removes the private folders that checks copy files into, clears the folders a
 * cut-short check left, and makes owner-only copies. The sweep finds leftovers by the fixed name
 * prefix each folder gets.
 */
#include "common/core/db/scratch_folder.h"

#include <stdlib.h>

#include <QString>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/core/logging.h"

namespace shop::db {
namespace fs = std::filesystem;

namespace {
constexpr char kPrefix[] = ".shop-check-";
}  // namespace

ScratchFolder::ScratchFolder(const std::string& parent) {
  // An empty parent means the current directory; mkdtemp rewrites the trailing six X characters in
  // place, so it needs the writable, NUL-terminated copy built next.
  std::string templ = (parent.empty() ? std::string(".") : parent) + "/" + kPrefix + "XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkdtemp makes it 0700.
  if (::mkdtemp(buf.data()))
    path_ = buf.data();
  else
    qCWarning(lcBackup).noquote() << "cannot make a folder for checks in" << QString::fromStdString(parent);
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (ec)
    qCWarning(lcBackup).noquote() << "cannot remove" << QString::fromStdString(path_) << ":"
                                  << QString::fromStdString(ec.message());
}

void RemoveLeftScratchFolders(const std::string& parent) {
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statEc;
    // symlink_status keeps a link to a directory from counting as one, so only real prefixed
    // folders are removed.
    if (name.rfind(kPrefix, 0) != 0 || !fs::is_directory(it->symlink_status(statEc))) continue;
    std::error_code rmEc;
    fs::remove_all(it->path(), rmEc);
    qCInfo(lcBackup).noquote() << "removed what a cut-short check left:" << QString::fromStdString(name);
  }
}

bool CopyForCheck(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  // Replacing the mode lets a copy of a read-only source still be written and removed.
  if (!ec) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  if (!ec) return true;
  qCWarning(lcBackup).noquote() << "cannot copy" << QString::fromStdString(from)
                                << "for a check:" << QString::fromStdString(ec.message());
  fs::remove(to, ec);
  return false;
}

}  // namespace shop::db
