#pragma once
// LIKE patterns that match typed text literally.
#include <QString>
#include <string>

namespace shop::db {

// "%text%" with %, _ and \ escaped; goes with `LIKE ? ESCAPE '\'`.
std::string LikeContains(const std::string& part);
std::string LikeContains(const QString& part);
inline std::string LikeContains(const char* part) { return LikeContains(std::string(part)); }

}  // namespace shop::db
