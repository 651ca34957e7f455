#pragma once
// A private folder for the copies a check works on (a candidate, a shop file
// and the log beside it), so that the files looked at are only ever read.
// It sits beside the folder it serves, on the same disk, so that a checked
// copy can be renamed into place.
#include <string>

namespace shop::db {

class ScratchFolder {
 public:
  // Makes a new folder, the owner's only, in `parent`; made() says whether it could.
  explicit ScratchFolder(const std::string& parent);
  // Removes the folder with whatever is still in it.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool made() const { return !path_.empty(); }
  // A path for `name` inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes what a check cut short (a crash, a kill) left in `parent`. Only
// while nothing can be checking there: under the file's exclusive lock.
void RemoveLeftScratchFolders(const std::string& parent);

// A plain copy of `from` at `to` (replaced when there), the owner's only,
// whatever mode `from` has: the source is only read, so it may lie on a
// read-only medium. False when it cannot be made (the reason is logged).
[[nodiscard]] bool CopyForCheck(const std::string& from, const std::string& to);

}  // namespace shop::db
