#include "common/core/db/like.h"

namespace shop::db {

std::string LikeContains(const std::string& part) {
  std::string p = "%";
  p.reserve(part.size() + 2);
  for (char c : part) {
    // "5%_a" becomes "%5\%\_a%".
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  p += '%';
  return p;
}

std::string LikeContains(const QString& part) { return LikeContains(part.toStdString()); }

}  // namespace shop::db
