#pragma once
// Keys pressed on the X server as a keyboard would press them (the XTEST
// extension), for the tests that run under Xvfb: passive grabs see them as
// they see a real key. Also a window of another program, to give it the focus.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace shop::test {

inline constexpr xcb_keysym_t kKeysymF9 = 0xffc6;
inline constexpr xcb_keysym_t kKeysymReturn = 0xff0d;
inline constexpr xcb_keysym_t kKeysymAltL = 0xffe9;
inline constexpr xcb_keysym_t kKeysymSpace = 0x20;

class X11Keys {
 public:
  X11Keys() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~X11Keys() {
    if (other_) xcb_destroy_window(c_, other_);
    xcb_disconnect(c_);
  }
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  bool ok() const { return root_ != 0; }

  // The key code of a keysym on this server's keyboard; 0 when it has none.
  xcb_keycode_t Keycode(xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    const int per = reply->keysyms_per_keycode;
    xcb_keycode_t code = 0;
    for (int i = 0; per > 0 && i < length && code == 0; ++i)
      if (syms[i] == sym) code = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
    std::free(reply);
    return code;
  }

  // A press and its release, done on the server when this returns. The
  // press waits a few milliseconds on the server: a press with the time of
  // the last release is the keyboard's own repeat, never a new press.
  void Tap(xcb_keycode_t code) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, kPressDelayMs, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
  }
  // A key with a modifier held (Alt+L).
  void TapWith(xcb_keycode_t modifier, xcb_keycode_t code) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, modifier, kPressDelayMs, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, kPressDelayMs, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
  }
  // Digits and small letters typed as a scanner types them (a few
  // milliseconds apart), then Return when asked; false when the keyboard
  // lacks one of the keys.
  bool TypeText(const char* text, bool thenReturn) {
    for (const char* p = text; *p; ++p) {
      const xcb_keycode_t code = Keycode(static_cast<xcb_keysym_t>(static_cast<unsigned char>(*p)));
      if (code == 0) return false;
      Tap(code);
    }
    if (!thenReturn) return true;
    const xcb_keycode_t enter = Keycode(kKeysymReturn);
    if (enter == 0) return false;
    Tap(enter);
    return true;
  }

  // The window that has the X input focus (0 for none, 1 for the pointer's root).
  xcb_window_t InputFocus() {
    auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t w = r ? r->focus : 0;
    std::free(r);
    return w;
  }
  // The window that `w` is transient for (WM_TRANSIENT_FOR); 0 for none.
  xcb_window_t TransientFor(xcb_window_t w) {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t owner = 0;
    if (r && xcb_get_property_value_length(r) >= 4)
      owner = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return owner;
  }
  // A window manager runs: it names its check window on the root.
  bool WindowManagerRuns() {
    static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, sizeof kName - 1, kName), nullptr);
    if (!atom) return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE) return false;
    auto* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = r && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return runs;
  }

  // The focus on the desktop itself: no program's window has it.
  void FocusDesktop() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    Sync();
  }

  // A mapped window of this connection (another program) takes the focus.
  void FocusOtherProgram() {
    if (!other_) {
      other_ = xcb_generate_id(c_);
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
      const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
      xcb_create_window(c_, XCB_COPY_FROM_PARENT, other_, root_, 0, 0, 100, 100, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
      xcb_map_window(c_, other_);
      Sync();
    }
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, other_, XCB_CURRENT_TIME);
    Sync();
  }

 private:
  static constexpr uint32_t kPressDelayMs = 5;
  // A round trip: every request before it has been done.
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_window_t other_ = 0;
};

}  // namespace shop::test
