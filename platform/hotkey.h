#pragma once
// A key grabbed for the whole desktop (the till's F9 hides and shows it).
//
// On X11 the key is grabbed on the root window, also with NumLock and
// CapsLock held, so the lock keys do not disable it. Elsewhere (Wayland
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
  unsigned ignoredMask_ = 0;            // NumLock | CapsLock
  bool pressed_ = false;                // for telling key repeats from presses
  unsigned lastReleaseTime_ = 0;
};

}  // namespace shop::platform
