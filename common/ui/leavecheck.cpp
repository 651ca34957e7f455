#include "common/ui/leavecheck.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

#include "common/ui/guard.h"

namespace shop::ui {

namespace {

int g_busy = 0;

// After a failed check the click that moved the focus away is still on its
// way to the control it hit; it must not press a button the user was kept
// from reaching. Eats mouse presses and releases until the event loop turns.
class ClickEater : public QObject {
 public:
  static void armOnce() {
    static ClickEater* eater = nullptr;
    if (!eater) eater = new ClickEater(qApp);
    if (eater->armed_) return;
    eater->armed_ = true;
    qApp->installEventFilter(eater);
    QTimer::singleShot(0, eater, [] {
      eater->armed_ = false;
      qApp->removeEventFilter(eater);
    });
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      default:
        return false;
    }
  }

 private:
  using QObject::QObject;
  bool armed_ = false;
};

}  // namespace

LeaveCheck::LeaveCheck(QWidget* box, LeaveCheckFn check) : QObject(box), box_(box), check_(std::move(check)) {
  box_->installEventFilter(this);
}

void LeaveCheck::exempt(QWidget* w) { exempt_.push_back(w); }

bool LeaveCheck::busy() { return g_busy > 0; }

bool LeaveCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::FocusOut && !busy()) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus lost to a box, a menu or another window is not leaving the box.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && box_->isVisible()) {
      QWidget* to = QApplication::focusWidget();
      bool skip = false;
      for (const auto& w : exempt_)
        if (w && to && (to == w || w->isAncestorOf(to))) skip = true;
      if (!skip) run();
    }
  }
  return QObject::eventFilter(watched, event);
}

void LeaveCheck::run() {
  std::optional<LeaveFailure> failure;
  ++g_busy;
  const bool ok = Guarded([&] { failure = check_(); });
  if (!ok || !failure) {
    --g_busy;
    return;
  }
  if (failure->keepFocus) ClickEater::armOnce();
  pending_ = true;
  QMetaObject::invokeMethod(
      this, [this, f = *failure] { report(f); }, Qt::QueuedConnection);
}

void LeaveCheck::report(const LeaveFailure& failure) {
  if (failure.clear)
    if (auto* edit = qobject_cast<QLineEdit*>(box_)) edit->clear();
  if (!failure.message.isEmpty()) {
    switch (failure.kind) {
      case BoxKind::Info:
        ShowInfoBox(failure.message);
        break;
      case BoxKind::Error:
        ShowErrorBox(failure.message);
        break;
      default:
        ShowWarningBox(failure.message);
        break;
    }
  }
  if (failure.keepFocus && box_->isVisible()) {
    box_->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box_)) edit->selectAll();
  }
  pending_ = false;
  --g_busy;
}

LeaveCheck::~LeaveCheck() {
  // The box went away before its failure was reported.
  if (pending_) --g_busy;
}

LeaveCheck* CheckWhenLeft(QWidget* box, LeaveCheckFn check) { return new LeaveCheck(box, std::move(check)); }

}  // namespace shop::ui
