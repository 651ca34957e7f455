// F9 on a real X server: the till hides to its floating icon and comes back
// at every press, whichever of its windows, another program's or none has
// the focus. Runs under Xvfb (scripts/test); skipped on other platforms.
#include <gtest/gtest.h>

#ifdef SHOP_TEST_XTEST
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <functional>

#include "cashier/till/floating_icon.h"
#include "tests/support/till_harness.h"
#include "tests/support/x11_keys.h"

namespace shop::till::test {
namespace {

TEST(TillWindowOnX11, F9HidesAndShowsTheTillEveryTime) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the xcb platform";
  shop::test::X11Keys keys;
  ASSERT_TRUE(keys.ok());
  const auto f9 = keys.Keycode(shop::test::kKeysymF9);
  ASSERT_NE(f9, 0);

  shop::test::TillHarness h;
  h.shop.writeFile("output.txt", "x");  // not the first run: no help window
  TillWindowOptions o = h.options();
  o.desktopIntegration = true;  // the global F9 (and the tray, where there is one)
  auto w = h.make(std::move(o));
  TtopForm* top = w->createTopForm();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

  // Where the focus is before each press; the till's own window has it
  // after it came back.
  struct Press {
    const char* name;
    std::function<void()> focus;
  };
  const Press presses[] = {
      {"the till",
       [&] {
         w->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
       }},
      {"the floating icon",
       [&] {
         top->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(top));
       }},
      {"the till, as it came back", [] {}},
      {"another program", [&] { keys.FocusOtherProgram(); }},
      {"the desktop", [&] { keys.FocusDesktop(); }},
  };
  bool shown = true;
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    p.focus();
    keys.Tap(f9);
    shown = !shown;
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isVisible() == shown; }, 5000));
    EXPECT_EQ(w->isVisible(), shown);
    EXPECT_EQ(top->isVisible(), !shown);
  }
}

}  // namespace
}  // namespace shop::till::test
#endif
