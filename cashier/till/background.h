#pragma once
// The till's names for the shared task pool.
#include "common/core/background.h"

namespace shop::till {
inline bool WaitForTillTasks(int ms) { return WaitForTasks(ms); }
template <typename Work, typename Done>
void RunTillTask(QObject* receiver, Work work, Done done) {
  RunTask(receiver, std::move(work), std::move(done));
}
}  // namespace shop::till
