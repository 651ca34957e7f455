#pragma once
// Old names of the shared task pool (common/core/background.h): include that
// header instead; this one goes once the last file that includes it does.
#include "common/core/background.h"

namespace shop::bo {
using shop::RunDetachedTask;
using shop::RunTask;
using shop::TaskPool;
using shop::WaitForTasks;
}  // namespace shop::bo
