#include "common/ui/scanner_run.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>
#include <utility>

#include "common/ui/dialog_keys.h"

namespace shop::ui {

namespace {

constexpr const char* kTakesCodes = "shopTakesCodes";
constexpr const char* kClosedByScan = "shopClosedByScan";
constexpr const char* kClosedByScanText = "shopClosedByScanText";

bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

bool IsReturn(const QKeyEvent& k) {
  return (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) &&
         (k.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A character that may belong to a scan: typed, with a known time, not a
// key held down.
bool RunCharacter(const QKeyEvent& k) { return TypesText(k) && !k.isAutoRepeat() && k.timestamp() != 0; }

// The windows whose keys the guard watches: the dialogs that take no codes.
bool Guards(const QWidget* window) {
  return window && window->isWindow() && qobject_cast<const QDialog*>(window) && !TakesCodes(window);
}

// Where a key first lands: the focus widget, or the window when nothing has
// the focus. Seen again as it goes up to the parents, it is not new.
bool FirstLanding(const QObject* watched) {
  if (!watched->isWidgetType()) return false;
  const QWidget* focus = QApplication::focusWidget();
  return focus ? watched == focus : static_cast<const QWidget*>(watched)->isWindow();
}

}  // namespace

bool KeyRun::continuesAt(quint64 time) const {
  if (time == 0) return false;
  return text_.isEmpty() || (time >= last_ && time - last_ <= speed_.maxGapMs);
}

void KeyRun::type(QChar c, quint64 time) {
  if (!continuesAt(time)) text_.clear();
  if (time == 0) return;
  text_ += c;
  last_ = time;
}

bool KeyRun::endsAsScanAt(quint64 time) const {
  return text_.size() >= speed_.minChars && time != 0 && time >= last_ && time - last_ <= speed_.maxGapMs;
}

void SetTakesCodes(QWidget* window) { window->setProperty(kTakesCodes, true); }

bool TakesCodes(const QWidget* window) { return window && window->property(kTakesCodes).toBool(); }

void SetClosedByScan(QWidget* window, const QString& text) {
  window->setProperty(kClosedByScan, true);
  window->setProperty(kClosedByScanText, text);
}

ScannerRunGuard::ScannerRunGuard(Hook scanned, std::chrono::milliseconds echoDelay, ScannerSpeed speed,
                                 QObject* parent)
    : QObject(parent), scanned_(std::move(scanned)), run_(speed) {
  echo_.setSingleShot(true);
  echo_.setInterval(echoDelay);
  connect(&echo_, &QTimer::timeout, this, [this] { sendHeld(true); });
}

ScannerRunGuard::~ScannerRunGuard() = default;

bool ScannerRunGuard::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QObject::eventFilter(watched, e);
  // A held key being sent on goes where it was going.
  if (e == sending_ || !FirstLanding(watched)) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if (type == QEvent::KeyRelease) return keyReleased(static_cast<QWidget*>(watched), k);
  return keyPressed(static_cast<QWidget*>(watched), k);
}

bool ScannerRunGuard::keyPressed(QWidget* target, QKeyEvent* k) {
  // Shift comes with the capitals of a code: part of the run, never typed.
  if (IsModifierKey(k->key())) return false;
  QWidget* window = target->window();
  const bool guarded = Guards(window);
  // A run belongs to one window.
  if (window != runWindow_) endRun();
  if (!guarded) return false;
  if (RunCharacter(*k)) {
    // Typed after a pause: what was held is a person's typing.
    if (!run_.continuesAt(k->timestamp())) endRun();
    hold(target, *k);
    runWindow_ = window;
    run_.type(k->text().at(0), k->timestamp());
    echo_.start();
    return true;
  }
  if (IsReturn(*k) && run_.endsAsScanAt(k->timestamp())) {
    swallowRelease_ = k->key();
    takeScan(window);
    return true;
  }
  // Any other key: what was held is typed first, then this key.
  endRun();
  return false;
}

void ScannerRunGuard::endRun() {
  sendHeld(false);
  run_.clear();
  runWindow_ = nullptr;
  echoedInto_ = nullptr;
}

bool ScannerRunGuard::keyReleased(QWidget* at, QKeyEvent* k) {
  // Kept in order with their presses, so a box that acts on a release sees
  // the text its press made.
  if (!held_.empty() && at->window() == runWindow_) {
    hold(held_.back().target, *k);
    return true;
  }
  if (swallowRelease_ != 0 && k->key() == swallowRelease_ && !k->isAutoRepeat()) {
    swallowRelease_ = 0;
    return true;
  }
  return false;
}

void ScannerRunGuard::hold(QWidget* target, const QKeyEvent& k) {
  held_.push_back({target, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(k.clone()))});
}

void ScannerRunGuard::sendHeld(bool runGoesOn) {
  echo_.stop();
  std::vector<Held> keys = std::exchange(held_, {});
  for (Held& h : keys) {
    // The box is gone (its window closed meanwhile): the keys go where the
    // focus is now, as the keyboard would have sent them.
    QWidget* to = h.target && h.target->isVisible() ? h.target.data() : QApplication::focusWidget();
    if (!to) to = QApplication::activeWindow();
    if (!to) continue;
    if (runGoesOn && !echoedInto_ && h.event->type() == QEvent::KeyPress) {
      if (auto* edit = qobject_cast<QLineEdit*>(to)) {
        echoedInto_ = edit;
        echoedOver_ = edit->text();
      }
    }
    const QKeyEvent* was = std::exchange(sending_, h.event.get());
    QCoreApplication::sendEvent(to, h.event.get());
    sending_ = was;
  }
}

void ScannerRunGuard::takeScan(QWidget* window) {
  Scan scan{run_.text(), false, {}};
  run_.clear();
  runWindow_ = nullptr;
  held_.clear();
  echo_.stop();
  // Echoed while the run went on: the box gets back what it held.
  if (echoedInto_) echoedInto_->setText(echoedOver_);
  echoedInto_ = nullptr;
  if (window->property(kClosedByScan).toBool()) {
    scan.closedBox = true;
    scan.boxText = window->property(kClosedByScanText).toString();
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->done(QDialog::Accepted);
    } else {
      window->close();
    }
  }
  if (scanned_) scanned_(scan);
}

}  // namespace shop::ui
