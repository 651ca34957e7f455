/*
 * Hands freed heap memory back to the system through glibc's malloc_trim; on other C libraries it
 * does nothing.
 */
#include "platform/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace shop::platform {

void TrimWorkingSet() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace shop::platform
