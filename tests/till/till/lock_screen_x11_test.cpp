// The screen lock on a real X server with a window manager: the lock is the
// till's own window (transient for it), and after every unlock the X input
// focus is back on the till, so a scan typed then goes on the sale. Runs
// under Xvfb (scripts/test) with Openbox; skipped on other platforms.
#include <gtest/gtest.h>

#ifdef SHOP_TEST_XTEST
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "cashier/till/lock_screen.h"
#include "cashier/till/login_dialog.h"
#include "common/core/settings.h"
#include "tests/support/till_harness.h"
#include "tests/support/x11_keys.h"
#include "tests/support/x11_window_manager.h"

namespace shop::till::test {
namespace {

constexpr char kScannedTea[] = "6902345678901";

// Steps run from a timer, so they go on while the lock and the login run
// their own event loops: each waits for its condition, then acts. A step
// not ready within a few seconds stops the script, and the windows still up
// are closed so the loops unwind.
class Script {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void add(Step s) { steps_.push_back(std::move(s)); }
  // Runs the steps; false with the step that never became ready.
  bool run(std::string* stuck) {
    QTimer tick;
    tick.setInterval(10);
    QElapsedTimer waiting;
    waiting.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (done_ || acting_) return;
      if (next_ >= steps_.size()) {
        done_ = true;
        return;
      }
      if (!steps_[next_].ready()) {
        if (waiting.elapsed() < 5000) return;
        *stuck = steps_[next_].name;
        done_ = true;
        CloseModalWindows();
        return;
      }
      acting_ = true;
      const std::size_t at = next_++;
      waiting.restart();
      if (steps_[at].act) steps_[at].act();
      acting_ = false;
    });
    tick.start();
    (void)QTest::qWaitFor([&] { return done_; }, 120000);
    return done_ && next_ >= steps_.size() && stuck->empty();
  }

  static void CloseModalWindows() {
    for (int i = 0; i < 10; ++i) {
      QWidget* m = QApplication::activeModalWidget();
      if (!m) return;
      // done(), not close(): the lock refuses to be closed.
      if (auto* d = qobject_cast<QDialog*>(m)) {
        d->done(QDialog::Rejected);
      } else {
        m->hide();
      }
    }
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool acting_ = false;
  bool done_ = false;
};

TEST(TillWindowOnX11, TheKeysComeBackToTheTillAfterEveryUnlock) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the xcb platform";
  shop::test::X11Keys x;
  ASSERT_TRUE(x.ok());
  shop::test::X11WindowManager wm(x);
  if (!wm.installed()) GTEST_SKIP() << "no window manager (openbox; scripts/install-deps installs it)";
  ASSERT_TRUE(wm.runs()) << "openbox did not start";
  const auto altL = x.Keycode(shop::test::kKeysymAltL);
  const auto l = x.Keycode('l');
  const auto space = x.Keycode(shop::test::kKeysymSpace);
  ASSERT_TRUE(altL && l && space);
  const std::string password = Setting(BuildSetting::InitialPassword);

  shop::test::TillHarness h(shop::test::TempShop::Options{.sample = true});
  h.shop.writeFile("output.txt", "x");  // not the first run: no help window
  // The real lock and login.
  auto w = h.make(h.options());
  w->show();
  // A loaded machine can leave the window manager a few seconds behind the
  // first map: ask again rather than fail before the unlocks begin.
  bool active = false;
  for (int i = 0; i < 4 && !active; ++i) {
    w->raise();
    w->activateWindow();
    active = QTest::qWaitForWindowActive(w.get(), 5000);
  }
  ASSERT_TRUE(active);
  const xcb_window_t till = static_cast<xcb_window_t>(w->winId());

  auto modal = [](const char* name) -> QWidget* {
    QWidget* m = QApplication::activeModalWidget();
    return m && m->objectName() == QLatin1String(name) && m->isActiveWindow() ? m : nullptr;
  };
  auto quantity = [&] { return w->sale().lines.empty() ? 0.0 : w->sale().lines[0].quantity; };
  bool typed = true;
  xcb_window_t lockOwner = 0;
  double before = 0;
  Script script;
  // The focus once stayed away after one unlock in a few.
  constexpr int kUnlocks = 10;
  for (int i = 1; i <= kUnlocks; ++i) {
    const std::string round = " (unlock " + std::to_string(i) + ")";
    script.add(
        {"the till has the keys" + round,
         [&] { return x.InputFocus() == till && w->isActiveWindow() && !QApplication::activeModalWidget(); },
         [&] { x.TapWith(altL, l); }});
    script.add({"the lock is up" + round,
                [&] {
                  QWidget* lock = modal("TlockForm");
                  return lock && x.InputFocus() == static_cast<xcb_window_t>(lock->winId());
                },
                [&] {
                  lockOwner = x.TransientFor(static_cast<xcb_window_t>(modal("TlockForm")->winId()));
                  x.Tap(space);  // any key
                }});
    script.add({"the login is up" + round,
                [&] {
                  QWidget* login = modal("TloginForm");
                  return login &&
                         QApplication::focusWidget() == static_cast<TloginForm*>(login)->passwordEdit() &&
                         x.InputFocus() == static_cast<xcb_window_t>(login->winId());
                },
                [&] { typed = typed && x.TypeText(password.c_str(), true); }});
    // The lock gone, the X focus comes back to the till (it once stayed on
    // the window manager's own), and the next scan goes on the sale.
    script.add(
        {"the X focus is back on the till" + round,
         [&] { return !QApplication::activeModalWidget() && x.InputFocus() == till && w->isActiveWindow(); },
         [&] {
           QApplication::processEvents();
           before = quantity();
           typed = typed && x.TypeText(kScannedTea, true);
         }});
    script.add({"the next scan is on the sale" + round, [&] { return quantity() > before; }, nullptr});
  }
  std::string stuck;
  EXPECT_TRUE(script.run(&stuck)) << "stuck at: " << stuck << "; X focus on " << x.InputFocus() << ", till "
                                  << till;
  EXPECT_TRUE(typed) << "a key of the password or the code is missing on this keyboard";
  EXPECT_EQ(lockOwner, till) << "the lock is not the till's own window";
  Script::CloseModalWindows();
}

}  // namespace
}  // namespace shop::till::test
#endif
