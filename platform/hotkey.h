#pragma once
// A key grabbed for the whole desktop (the till's F9 hides and shows it).
//
// On X11 the key is grabbed on the root window, also with NumLock and
// CapsLock held, so the lock keys do not disable it, and is reported there
// whichever window (ours, another program's or none) has the focus. Elsewhere (Wayland
// without X11, the offscreen platform) registration reports false and the key
// simply does nothing.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <vector>

namespace shop::platform {

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit GlobalHotKey(QObject* parent = nullptr);
  ~GlobalHotKey() override;

  // Grabs the key with this Windows virtual-key code (F1..F24, A..Z, 0..9),
  // without modifiers. False when there is no X11 display, the key has no
  // key code on this keyboard, or another program holds it.
  bool Register(int vk);
  void Unregister();
  bool IsRegistered() const { return registered_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void activated();

 private:
  bool registered_ = false;
  unsigned keycode_ = 0;
  std::vector<unsigned> modifierSets_;  // the masks the key was grabbed with
  std::vector<unsigned> roots_;
  unsigned ignoredMask_ = 0;  // NumLock | CapsLock
  // A held key repeats far more often than this (the X server's longest
  // usual delay before the first repeat is under a second).
  static constexpr unsigned kRepeatGapMs = 1500;
  bool pressed_ = false;        // for telling key repeats from presses
  unsigned lastPressTime_ = 0;  // the server's time of the last press
  unsigned lastReleaseTime_ = 0;
};

}  // namespace shop::platform
