#pragma once
// The back office's names for the shared task pool.
#include "common/core/background.h"

namespace shop::bo {
using shop::RunDetachedTask;
using shop::RunTask;
using shop::TaskPool;
using shop::WaitForTasks;
}  // namespace shop::bo
