#include "common/core/owner_only.h"

#include <sys/stat.h>

namespace shop {

void KeepNewFilesPrivate() { ::umask(077); }

bool MakeOwnerOnly(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  if ((st.st_mode & 077) == 0) return true;
  return ::chmod(path.c_str(), st.st_mode & 07700) == 0;
}

}  // namespace shop
