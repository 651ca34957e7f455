#pragma once
// Blank-trimming for file and box texts: ASCII white space only, so a
// multi-byte character is never cut.
#include <string>
#include <string_view>

namespace shop {

inline bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string Trimmed(const std::string& s) { return std::string(TrimSpaces(s)); }

}  // namespace shop
