/* A stand-in print-form plug-in for the tests: writes the UTF-16 path it is
 * given to the file named by SHOP_TEST_PRINTFORM_LOG. */
#include <stdio.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT void OpenPrintForm(const unsigned short* path) {
  const char* log = getenv("SHOP_TEST_PRINTFORM_LOG");
  if (!log || !path) return;
  FILE* f = fopen(log, "wb");
  if (!f) return;
  size_t n = 0;
  while (path[n]) ++n;
  fwrite(path, sizeof path[0], n, f);
  fclose(f);
}
