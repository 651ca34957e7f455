#pragma once
// A folder this process cannot write, the way a stick or a CD cannot. For
// an ordinary account its mode does it. Root writes whatever the mode says,
// so there the work runs in a child process that sees the folder through a
// read-only bind mount of its own (in a mount namespace, made inside a user
// namespace where the system wants one); the files are the same, so the
// test reads what the child left as usual.
#include <functional>
#include <string>

namespace shop::test {

struct ReadOnlyRun {
  std::string result;   // what work returned
  std::string skipped;  // when no way to make the folder read-only was found: why
};

// Runs work while folder is read-only. work runs in a child process for
// root: it must not rely on anything but the files it leaves.
ReadOnlyRun RunWithFolderReadOnly(const std::string& folder, const std::function<std::string()>& work);

}  // namespace shop::test
