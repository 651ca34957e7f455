// Autostart entry, starting the updater, and the global hot key.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "platform/autostart.h"
#include "platform/desktop.h"
#include "platform/hotkey.h"
#include "platform/keycodes.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/scripted_prompter.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
// Set when the xcb header is there; it enables the test that grabs F9 with a second X client.
#define SHOP_TEST_XCB 1
#endif
#ifdef SHOP_TEST_XTEST
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "tests/support/x11_keys.h"
#endif

namespace shop::platform {
namespace {

// Returns an empty string when the file cannot be opened, so the content checks fail instead of
// the test stopping.
QString ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// With XDG_CONFIG_HOME pointed at a temporary folder, the entry goes to
// autostart/cash-register.desktop under it. The Exec path is quoted because it holds a space.
// Removing an entry that is already gone still reports success.
TEST(Autostart, EntryIsWrittenWithQuotedExecAndRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::EnvGuard config("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData());
  const QString file = dir.path() + "/autostart/cash-register.desktop";
  EXPECT_EQ(AutostartFilePath(), file);
  EXPECT_FALSE(IsAutostartSet());

  ASSERT_TRUE(SetAutostart(true, "/opt/my shop/Tallowin"));
  EXPECT_TRUE(IsAutostartSet());
  const QString text = ReadAll(file);
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nExec=\"/opt/my shop/Tallowin\"\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nName=cash register\n")) << text.toStdString();

  ASSERT_TRUE(SetAutostart(false, QString()));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(SetAutostart(false, QString())) << "removing a missing entry changes nothing";
}

// With XDG_CONFIG_HOME unset, the folder falls back to .config/autostart under HOME.
TEST(Autostart, HomeConfigWhenNoXdgFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::EnvGuard config("XDG_CONFIG_HOME", nullptr);
  test::EnvGuard home("HOME", dir.path().toLocal8Bit().constData());
  EXPECT_EQ(AutostartFolder(), dir.path() + "/.config/autostart");
}

TEST(Autostart, ExecArgumentEscapesReservedCharacters) {
  // Quoting escapes " ` $ \ ; the string escaping doubles each backslash; % is doubled.
  EXPECT_EQ(DesktopExecArgument(R"(/a b/$x"y\z%)"), R"("/a b/\\$x\\"y\\\\z%%")");
  // An entry line cannot hold a line break, so a program path with one is refused.
  EXPECT_FALSE(SetAutostart(true, "/opt/shop\n/Tallowin")) << "a line break cannot be written";
}

// The result tells whether the process started: a missing program gives false, /bin/true gives
// true.
TEST(Desktop, StartDetachedReportsWhetherItStarted) {
  EXPECT_FALSE(StartDetached("/nonexistent/Quenbright", "https://example.invalid/u.zip"));
  EXPECT_TRUE(StartDetached("/bin/true", "https://example.invalid/u.zip"));
}

// The tests' opener opens nothing, so each address gives false and exactly one warning. The text
// depends on the kind of address: a web page, a file path, a file URL shown as its local path, or
// blank text.
TEST(Desktop, AnAddressNothingCanOpenIsNamedInAWarning) {
  test::ScriptedPrompter prompter;
  struct Row {
    const char* name;
    const char* address;
    const char* warning;
  };
  for (const Row& r : {Row{"web page", "https://example.com/dx/reg.htm",
                           "无法打开网页，电脑上没有可用的浏览器：\nhttps://example.com/dx/reg.htm"},
                       Row{"file path", "/tmp/shop/output.txt",
                           "无法打开文件，电脑上没有能打开它的程序：\n/tmp/shop/output.txt"},
                       Row{"file url", "file:///tmp/shop/库存.xlsx",
                           "无法打开文件，电脑上没有能打开它的程序：\n/tmp/shop/库存.xlsx"},
                       Row{"empty", "  ", "地址无效，无法打开：  "}}) {
    prompter.clear();
    EXPECT_FALSE(platform::OpenUrl(QString::fromUtf8(r.address)))
        << r.name;  // the tests' opener opens nothing
    ASSERT_EQ(prompter.count(), 1) << r.name;
    EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning) << r.name;
    EXPECT_EQ(prompter.lastText().toStdString(), r.warning) << r.name;
  }
  QUrl handed;
  // A custom opener that succeeds receives a plain path as a file URL, and no warning is shown.
  platform::SetUrlOpener([&](const QUrl& u) {
    handed = u;
    return true;
  });
  prompter.clear();
  EXPECT_TRUE(platform::OpenUrl("/tmp/shop/output.txt"));
  EXPECT_EQ(handed, QUrl::fromLocalFile("/tmp/shop/output.txt"));
  EXPECT_EQ(prompter.count(), 0);
  // Puts back an opener that fails, so later tests again see addresses that cannot be opened.
  platform::SetUrlOpener([](const QUrl&) { return false; });
}

// Off X11 the grab cannot be made: Register returns false, and Unregister on a key never
// registered must do no harm.
TEST(GlobalHotKeyTest, WithoutX11RegistrationReportsFalse) {
  if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "runs on a platform without X11";
  GlobalHotKey key;
  EXPECT_FALSE(key.Register(vk::F9));
  EXPECT_FALSE(key.IsRegistered());
  key.Unregister();
}

#ifdef SHOP_TEST_XCB
// Under an X server (QT_QPA_PLATFORM=xcb, e.g. in xvfb-run): the grab works,
// and fails when another program already holds F9.
TEST(GlobalHotKeyTest, OnX11GrabsAndSeesAKeyTakenByAnotherProgram) {
  // Registering in its own scope also checks the grab is let go when the key object ends;
  // otherwise the second client below would meet our own grab.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the xcb platform";
  {
    GlobalHotKey key;
    EXPECT_TRUE(key.Register(vk::F9));
    EXPECT_TRUE(key.IsRegistered());
  }
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_setup_t* setup = xcb_get_setup(other);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  // Another client grabs every key code with no modifier: F9 among them.
  xcb_grab_key(other, 1, root, 0, XCB_GRAB_ANY, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // A round trip, so the grab is in place before ours is tried.
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  // With every key code held by the other client, our Register of F9 must report failure and leave
  // nothing registered.
  GlobalHotKey key;
  EXPECT_FALSE(key.Register(vk::F9));
  EXPECT_FALSE(key.IsRegistered());
  xcb_disconnect(other);
}
#endif

#ifdef SHOP_TEST_XTEST
// Every press of F9 is reported once, wherever the focus is: on a window of
// ours, another program's, or the desktop.
TEST(GlobalHotKeyTest, OnX11EveryPressIsReportedWhereverTheFocusIs) {
  // Taps F9 twice for each focus place; each tap must raise activated exactly once, wherever the
  // focus is.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the xcb platform";
  test::X11Keys keys;
  ASSERT_TRUE(keys.ok());
  const auto f9 = keys.Keycode(test::kKeysymF9);
  ASSERT_NE(f9, 0);
  GlobalHotKey key;
  ASSERT_TRUE(key.Register(vk::F9));
  QSignalSpy activated(&key, &GlobalHotKey::activated);
  QWidget ours;
  ours.resize(200, 100);
  ours.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));

  struct Focus {
    const char* name;
    std::function<void()> give;
  };
  const Focus places[] = {
      {"our window",
       [&] {
         ours.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&ours));
       }},
      {"another program", [&] { keys.FocusOtherProgram(); }},
      {"the desktop", [&] { keys.FocusDesktop(); }},
  };
  // Running total of taps so far, so every check compares the signal count with all presses, not
  // just this place's.
  int want = 0;
  for (const Focus& f : places) {
    SCOPED_TRACE(f.name);
    f.give();
    for (int i = 0; i < 2; ++i) {
      keys.Tap(f9);
      ++want;
      EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() >= want; }, 5000));
      EXPECT_EQ(activated.count(), want);
    }
  }
}
#endif

}  // namespace
}  // namespace shop::platform
