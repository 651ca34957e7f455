#include "platform/hotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#if defined(SHOP_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#define SHOP_HOTKEY_X11 1
#endif

namespace shop::platform {

#ifdef SHOP_HOTKEY_X11
namespace {

constexpr xcb_keysym_t kKeysymF1 = 0xffbe;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;

xcb_connection_t* X11Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The X keysym of the keys a hot key may use; 0 for any other code.
xcb_keysym_t KeysymOfVk(int vk) {
  if (vk >= 0x70 && vk <= 0x87) return kKeysymF1 + static_cast<xcb_keysym_t>(vk - 0x70);
  if (vk >= 'A' && vk <= 'Z') return static_cast<xcb_keysym_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<xcb_keysym_t>(vk);
  return 0;
}

// The keyboard's keysym table, to find the key codes of keysyms.
class KeyboardMap {
 public:
  explicit KeyboardMap(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    min_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    reply_ = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
  }
  ~KeyboardMap() { std::free(reply_); }
  KeyboardMap(const KeyboardMap&) = delete;
  KeyboardMap& operator=(const KeyboardMap&) = delete;

  xcb_keycode_t Find(xcb_keysym_t sym) const {
    if (!reply_ || sym == 0) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply_);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply_);
    const int per = reply_->keysyms_per_keycode;
    if (per <= 0) return 0;
    for (int i = 0; i < length; ++i) {
      if (syms[i] == sym) return static_cast<xcb_keycode_t>(min_ + i / per);
    }
    return 0;
  }

 private:
  xcb_keycode_t min_ = 0;
  xcb_get_keyboard_mapping_reply_t* reply_ = nullptr;
};

// The modifier bit that NumLock sets on this keyboard (usually Mod2).
unsigned NumLockMask(xcb_connection_t* c, const KeyboardMap& map) {
  const xcb_keycode_t numLock = map.Find(kKeysymNumLock);
  unsigned mask = XCB_MOD_MASK_2;
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (!reply) return mask;
  if (numLock != 0) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod) {
      for (int j = 0; j < per; ++j) {
        if (codes[mod * per + j] == numLock) mask = 1u << mod;
      }
    }
  }
  std::free(reply);
  return mask;
}

}  // namespace
#endif

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey() { Unregister(); }

bool GlobalHotKey::Register(int vk) {
  Unregister();
#ifdef SHOP_HOTKEY_X11
  xcb_connection_t* c = X11Connection();
  if (!c) return false;
  const KeyboardMap map(c);
  const xcb_keycode_t keycode = map.Find(KeysymOfVk(vk));
  if (keycode == 0) return false;
  const unsigned numLock = NumLockMask(c, map);
  const unsigned capsLock = XCB_MOD_MASK_LOCK;

  std::vector<unsigned> roots;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
    roots.push_back(it.data->root);
  }
  const std::vector<unsigned> masks = {0u, numLock, capsLock, numLock | capsLock};
  bool ok = !roots.empty();
  for (unsigned root : roots) {
    for (unsigned mask : masks) {
      // Without owner events the key is always reported on the root: with
      // them, a press while one of our own windows has the focus came on that
      // window, and it was taken for the window's own F9.
      const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 0, root, static_cast<uint16_t>(mask), keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        std::free(error);  // BadAccess: another program holds the key
        ok = false;
      }
    }
  }
  keycode_ = keycode;
  modifierSets_ = masks;
  roots_ = roots;
  ignoredMask_ = numLock | capsLock;
  registered_ = true;
  if (!ok) {
    Unregister();
    return false;
  }
  QCoreApplication::instance()->installNativeEventFilter(this);
  return true;
#else
  (void)vk;  // no global keys without X11
  return false;
#endif
}

void GlobalHotKey::Unregister() {
  if (!registered_) return;
  registered_ = false;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
#ifdef SHOP_HOTKEY_X11
  if (xcb_connection_t* c = X11Connection()) {
    for (unsigned root : roots_) {
      for (unsigned mask : modifierSets_) {
        xcb_ungrab_key(c, static_cast<xcb_keycode_t>(keycode_), root, static_cast<uint16_t>(mask));
      }
    }
    xcb_flush(c);
  }
#endif
  roots_.clear();
  modifierSets_.clear();
  keycode_ = 0;
  pressed_ = false;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
  (void)result;  // the event is only watched, never answered
#ifdef SHOP_HOTKEY_X11
  if (!registered_ || eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (key->detail != keycode_) return false;
  bool onRoot = false;
  for (unsigned root : roots_) onRoot = onRoot || key->event == root;
  if (type == XCB_KEY_RELEASE) {
    // Wherever it is reported (a popup of ours holding the keyboard, Shift
    // let go first), the key is up: the next press is a new one.
    pressed_ = false;
    lastReleaseTime_ = key->time;
    return onRoot;
  }
  // Only the grabs with the lock keys are ours; Shift+F9 in a window is not.
  const unsigned modifiers = key->state & 0xffu & ~ignoredMask_;
  if (!onRoot || modifiers != 0) return false;
  // Holding the key repeats it: either presses without releases, or
  // release/press pairs with one timestamp. Only the first press counts. A
  // release another program took (its own keyboard grab) never reaches us:
  // presses that far apart are no repeat.
  const bool held = pressed_ && key->time - lastPressTime_ < kRepeatGapMs;
  const bool repeat = held || key->time == lastReleaseTime_;
  pressed_ = true;
  lastPressTime_ = key->time;
  if (!repeat) Q_EMIT activated();
  return true;
#else
  // No native events to read without X11.
  (void)eventType;
  (void)message;
  return false;
#endif
}

}  // namespace shop::platform
