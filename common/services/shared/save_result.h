#pragma once
// What a service's save or delete answers the window that asked: done, or
// refused in the system's own words (nothing was changed then).
#include <QString>
#include <cstdint>
#include <utility>

namespace shop::bo {

struct [[nodiscard]] SaveResult {
  bool ok = false;
  QString message;  // refused: why; done: a closing message, where one is shown
  int64_t id = 0;   // the row written, where the service names one
  QString field;    // the box a refusal is about (objectName), where one is

  static SaveResult Done(int64_t id = 0, QString message = {}) { return {true, std::move(message), id, {}}; }
  static SaveResult Refused(QString message, QString field = {}) {
    return {false, std::move(message), 0, std::move(field)};
  }
};

}  // namespace shop::bo
