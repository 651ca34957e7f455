#pragma once
// Gives freed heap memory back to the system (the back office does this every
// two seconds, so a long-running program does not keep the peak of a report).

namespace shop::platform {

void TrimWorkingSet();

}  // namespace shop::platform
