#pragma once
// A clock that stands still until the test moves it; installed for its lifetime.
#include "common/core/clock.h"

namespace shop::test {

class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime local) : local_(std::move(local)) { SetClock(this); }
  ~FixedClock() override { SetClock(nullptr); }
  QDateTime nowLocal() const override { return local_; }
  QDateTime nowUtc() const override { return local_.toUTC(); }
  void set(QDateTime local) { local_ = std::move(local); }
  void advanceSecs(int s) { local_ = local_.addSecs(s); }

 private:
  QDateTime local_;
};

}  // namespace shop::test
