#pragma once

namespace shop {

// libcurl's global set-up, done once for the whole program before the first
// transfer (every client calls it; only the first call does anything).
void InitCurlOnce();

}  // namespace shop
