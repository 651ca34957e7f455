#pragma once
// Whether a program runs, found by its executable name in the process list.
#include <string>

namespace shop {

// True when a running process has this executable name. Names compare without
// regard to ASCII case, and a trailing ".exe" is ignored on either side, so
// "TALLOWIN.EXE" finds a running "Tallowin". Both the process's short name and
// the file name of its executable count.
bool IsProcessRunning(const std::string& exeName);

}  // namespace shop
