#pragma once
// What a service's save or delete answers the window that asked: done, or
// refused in the system's own words (nothing was changed then).
#include <QString>
#include <cstdint>
#include <utility>

namespace shop::bo {

struct [[nodiscard]] SaveResult {
  bool ok = false;
  QString message;  // why it was refused
  int64_t id = 0;   // the row written, where the service names one

  static SaveResult Done(int64_t id = 0) { return {true, {}, id}; }
  static SaveResult Refused(QString message) { return {false, std::move(message), 0}; }
};

}  // namespace shop::bo
