/*
 * Reports whether a process runs by scanning the numeric entries of /proc and comparing each one's
 * short name and executable file name with the wanted name. All three names go through Normalised
 * first, which lowers ASCII case and drops a trailing ".exe", so "App.EXE" and "app" compare
 * equal.
 */
#include "platform/process.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <memory>

namespace shop {
namespace {

std::string Normalised(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  constexpr std::string_view kExe = ".exe";
  // The strict size check keeps a name that is exactly ".exe" from becoming empty.
  if (name.size() > kExe.size() && name.ends_with(kExe)) name.resize(name.size() - kExe.size());
  return name;
}

// The kernel truncates comm, so a long name may only match through the executable's file name.
std::string ShortName(const std::string& procDir) {
  std::ifstream in(procDir + "/comm");
  std::string line;
  std::getline(in, line);
  return line;
}

std::string ExeFileName(const std::string& procDir) {
  char buf[4096];
  // readlink does not add a terminating NUL, so only the n bytes it returns are used.
  const ssize_t n = readlink((procDir + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};  // another user's process, or a kernel thread
  std::string path(buf, static_cast<size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";  // the file was replaced while it runs
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lets the unique_ptr close the /proc listing on every return path.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool IsProcessRunning(const std::string& exeName) {
  const std::string wanted = Normalised(exeName);
  // An empty wanted name would match every process whose names could not be read, since those
  // reads give empty strings.
  if (wanted.empty()) return false;
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return false;
  while (const dirent* e = readdir(proc.get())) {
    const std::string_view pid(e->d_name);
    // Only all-digit entries are processes; entries such as "self" or "cpuinfo" are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string dir = "/proc/" + std::string(pid);
    if (Normalised(ShortName(dir)) == wanted) return true;
    if (Normalised(ExeFileName(dir)) == wanted) return true;
  }
  return false;
}

}  // namespace shop
