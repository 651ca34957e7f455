#pragma once
// Errors whose text is written for the user, in the system's own words. The
// error mapper (common/core/db/db_errors.h) shows such a text as it is; any other
// exception's text goes to the log and the user sees a general message.
#include <stdexcept>

namespace shop {

// The mark: catch by it, or test for it with dynamic_cast.
class UserError {
 public:
  virtual ~UserError() = default;
  virtual const char* userText() const noexcept = 0;
};

// A standard exception (or one of ours) that carries a text for the user, so
// that callers catching the standard type keep working.
template <typename Base>
class UserErrorOf : public Base, public UserError {
 public:
  using Base::Base;
  const char* userText() const noexcept override { return Base::what(); }
};

// The plain form: a refusal or failure with the reason for the user.
using UserRefusal = UserErrorOf<std::runtime_error>;

// What a change or delete says when its row was removed meanwhile (by the
// other program, or another window).
inline constexpr const char* kRowGoneText = "该记录已不存在，请刷新后再试";

}  // namespace shop
