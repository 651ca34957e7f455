#include "common/core/net/curl_init.h"

#include <curl/curl.h>

namespace shop {

void InitCurlOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;  // the initialiser ran; nothing to read
}

}  // namespace shop
