#include "cashier/till/till_busy.h"

#include <QApplication>

#include "common/ui/guard.h"

namespace shop::till {

TillBusy::TillBusy(std::function<bool()> dialogOpen, QObject* parent)
    : QObject(parent), dialogOpen_(std::move(dialogOpen)) {
  retry_.setInterval(100);
  connect(&retry_, &QTimer::timeout, this, [this] { drain(); });
}

bool TillBusy::busy() const {
  return depth_ > 0 || (dialogOpen_ && dialogOpen_()) || QApplication::activeModalWidget() != nullptr;
}

void TillBusy::RunWhenIdle(std::function<void()> change) {
  held_.push_back(std::move(change));
  drain();
}

void TillBusy::drain() {
  while (!held_.empty() && !busy()) {
    auto next = std::move(held_.front());
    held_.pop_front();
    // The guard has shown what it caught; nothing else waits on it.
    (void)ui::Guarded(next);
  }
  if (held_.empty()) {
    retry_.stop();
  } else if (!retry_.isActive()) {
    retry_.start();
  }
}

TillBusy::Scope::Scope(TillBusy& b) : b_(b) { ++b_.depth_; }

TillBusy::Scope::~Scope() {
  if (--b_.depth_ == 0) {
    // Run what was held once the settle's own stack has unwound.
    QTimer::singleShot(0, &b_, [b = &b_] { b->drain(); });
  }
}

}  // namespace shop::till
