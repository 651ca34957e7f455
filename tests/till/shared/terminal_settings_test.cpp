/*
 * Checks the till's own settings file, which is named after the executable. Covers the file path,
 * loading with defaults and range checks, window placement and the floating icon's position, and a
 * save that leaves untouched the keys and comments it does not own. Also covers the detection of
 * shortcut conflicts and the rule that at most one rounding option is on. FromText writes each
 * case's text through the GBK conversion, so the values pass through that encoding before they are
 * read back.
 */
#include "cashier/shared/terminal_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "common/core/text/textfile.h"

namespace fs = std::filesystem;
using namespace shop;
using namespace shop::till;

namespace {

// Callers give the text CRLF line ends and a [cash] section, the same shape as the saved files in
// the later tests.
IniFile FromText(const std::string& utf8) {
  QTemporaryDir dir;
  const fs::path p = fs::path(dir.path().toStdString()) / "t.ini";
  EXPECT_TRUE(SaveFileAtomically(p, Utf8ToGbk(utf8)));
  return IniFile(p);
}

// The path is the directory plus the executable's name plus ".ini". A ".exe" suffix is dropped, a
// missing slash is added, and a directory in the name is dropped, but the dot in "till.v2" is
// kept.
TEST(TerminalIniPath, NamedAfterTheExecutable) {
  EXPECT_EQ(TerminalIniPath("/opt/shop/", "Tallowin"), "/opt/shop/Tallowin.ini");
  EXPECT_EQ(TerminalIniPath("/opt/shop/", "Tallowin.exe"), "/opt/shop/Tallowin.ini");
  EXPECT_EQ(TerminalIniPath("/opt/shop", "/opt/shop/cash"), "/opt/shop/cash.ini");
  EXPECT_EQ(TerminalIniPath("/opt/shop/", "till.v2"), "/opt/shop/till.v2.ini");
}

TEST(LoadTerminalSettings, MissingFileGivesTheDefaults) {
  const IniFile ini(fs::path("/nonexistent/dir/Tallowin.ini"));
  const TerminalSettings s = LoadTerminalSettings(ini, "默认打印机");
  TerminalSettings expected;
  expected.printer = "默认打印机";
  EXPECT_EQ(s, expected);
  // The values the till depends on when nobody ever opened the dialog.
  EXPECT_TRUE(s.yinlian);
  EXPECT_EQ(s.color, 0);
  EXPECT_EQ(s.dazheK, 109);
  EXPECT_EQ(s.jifenK, 107);
  EXPECT_EQ(s.shuliangK, 106);
  EXPECT_EQ(s.bianju, 3);
  EXPECT_TRUE(s.showIco);
  EXPECT_TRUE(s.isprtwxqr);
  EXPECT_EQ(s.morethan, 100);

  // The default 990 by 700 window is centred on the 1920 by 1080 screen: top = 190 and left = 465.
  // The floating icon sits 50 in from the right edge (x = 1870) and 50 down.
  const WindowPlacement p = ReadWindowPlacement(ini, QSize(1920, 1080));
  EXPECT_EQ(p, (WindowPlacement{false, 990, 700, (1080 - 700) / 2, (1920 - 990) / 2}));
  EXPECT_EQ(ReadFloatingIconPos(ini, 1920), QPoint(1870, 50));
}

// A printer key that is present but empty stays empty; it does not take the default printer passed
// in.
TEST(LoadTerminalSettings, PresentButEmptyPrinterStaysEmpty) {
  EXPECT_EQ(LoadTerminalSettings(FromText("[cash]\r\nprinter=\r\n"), "默认打印机").printer, "");
}

// The field picks the value to compare. Booleans and emptiness become 0 or 1, so every key fits
// one case type.
struct BadValueCase {
  const char* name;
  const char* line;
  std::function<int(const TerminalSettings&)> field;
  int expected;
};

class BadValues : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(BadValues, FallBackToTheDefault) {
  const BadValueCase& c = GetParam();
  const TerminalSettings s = LoadTerminalSettings(FromText(std::string("[cash]\r\n") + c.line + "\r\n"), "");
  EXPECT_EQ(c.field(s), c.expected) << c.line;
}

const auto kColor = [](const TerminalSettings& s) { return s.color; };
const auto kCom = [](const TerminalSettings& s) { return s.com; };
const auto kMorethan = [](const TerminalSettings& s) { return s.morethan; };
const auto kBianju = [](const TerminalSettings& s) { return s.bianju; };
const auto kDazheK = [](const TerminalSettings& s) { return s.dazheK; };
const auto kYinlian = [](const TerminalSettings& s) { return int(s.yinlian); };
const auto kDayin = [](const TerminalSettings& s) { return int(s.dayin); };
const auto kMobileEmpty = [](const TerminalSettings& s) { return int(s.mobile.isEmpty()); };

// The ranges the cases show: color from 0 to 255, otherwise 0; com 7 falls back to 0 while 6 is
// kept; morethan up to 10000, otherwise 100; a negative bianju gives 3 but zero stays. Key codes
// that are empty, text or 4096 become 255, and surrounding spaces are trimmed. A decimal reads as
// false and any other nonzero integer as true. A mobile number is kept only as 11 digits.
INSTANTIATE_TEST_SUITE_P(
    Table, BadValues,
    ::testing::Values(BadValueCase{"ColorAboveRange", "color=256", kColor, 0},
                      BadValueCase{"ColorNegative", "color=-1", kColor, 0},
                      BadValueCase{"ColorText", "color=blue", kColor, 0},
                      BadValueCase{"ColorTop", "color=255", kColor, 255},
                      BadValueCase{"ComCom8", "com=7", kCom, 0}, BadValueCase{"ComCom7", "com=6", kCom, 6},
                      BadValueCase{"ComDecimal", "com=1.5", kCom, 0},
                      BadValueCase{"MorethanAboveRange", "morethan=10001", kMorethan, 100},
                      BadValueCase{"MorethanTop", "morethan=10000", kMorethan, 10000},
                      BadValueCase{"MorethanText", "morethan=一百", kMorethan, 100},
                      BadValueCase{"BianjuNegative", "bianju=-2", kBianju, 3},
                      BadValueCase{"BianjuZero", "bianju=0", kBianju, 0},
                      // A key code that is not a number matches no key rather
                      // than quietly becoming another key.
                      BadValueCase{"KeyCodeText", "dazheK=minus", kDazheK, 255},
                      BadValueCase{"KeyCodeEmpty", "dazheK=", kDazheK, 255},
                      BadValueCase{"KeyCodeOutOfRange", "dazheK=4096", kDazheK, 255},
                      BadValueCase{"KeyCodeF5", "dazheK= 116 ", kDazheK, 116},
                      BadValueCase{"BoolText", "yinlian=yes", kYinlian, 1},
                      BadValueCase{"BoolZero", "yinlian=0", kYinlian, 0},
                      BadValueCase{"BoolOtherInteger", "dayin=2", kDayin, 1},
                      BadValueCase{"BoolDecimal", "dayin=0.5", kDayin, 0},
                      BadValueCase{"MobileLetters", "mobile=1380013800a", kMobileEmpty, 1},
                      BadValueCase{"MobileTooLong", "mobile=138001380001", kMobileEmpty, 1},
                      BadValueCase{"MobileEleven", "mobile=13800138000", kMobileEmpty, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, KeysMatchWhateverTheirCase) {
  // Section and key names match regardless of case, so [CASH] and MAXIMIZED are read. The bad
  // height falls back to 700, and left = (1024 - 800) / 2 = 112.
  IniFile ini = FromText("[CASH]\r\nwidth=800\r\nheight=abc\r\ntop1=5\r\nMAXIMIZED=1\r\n");
  const WindowPlacement p = ReadWindowPlacement(ini, QSize(1024, 768));
  // The bad height falls back to 700 and the centring uses it.
  EXPECT_EQ(p, (WindowPlacement{true, 800, 700, 5, (1024 - 800) / 2}));

  // Writing reuses the spelling of the key already in the file ("width"), instead of adding a
  // second key in another case.
  WriteWindowPlacement(ini, WindowPlacement{false, 1000, 650, 10, 20});
  const std::string text = ini.Text();
  EXPECT_NE(text.find("width=1000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("top1=10\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Width="), std::string::npos) << "written twice: " << text;
  EXPECT_EQ(ReadWindowPlacement(ini, QSize(1024, 768)), (WindowPlacement{false, 1000, 650, 10, 20}));
}

// A load and save keeps comments, keys the dialog does not own, the placement keys, and a
// same-named key in another section.
TEST(SaveTerminalSettings, RoundTripKeepsWhatItDoesNotOwn) {
  const std::string before =
      "; till of counter 2\r\n"
      "[cash]\r\n"
      "printer=Receipt, USB001\r\n"
      "; do not touch\r\n"
      "pic=/opt/shop/bg.bmp\r\n"
      "bianju=5\r\n"
      "custom=a, b, c\r\n"
      "Width=1000\r\n"
      "\r\n"
      "[other]\r\n"
      "dazhe=not ours\r\n";
  QTemporaryDir dir;
  const fs::path path = fs::path(dir.path().toStdString()) / "Tallowin.ini";
  ASSERT_TRUE(SaveFileAtomically(path, Utf8ToGbk(before)));

  IniFile ini(path);
  TerminalSettings s = LoadTerminalSettings(ini, "");
  EXPECT_EQ(s.printer, "Receipt, USB001");
  EXPECT_EQ(s.bianju, 5);
  // The name is given with spaces around it, which the save trims.
  s.dazhe = " F6 ";
  s.dazheK = 117;
  s.mobile = "13800138000";
  s.rounding = Rounding::Quzheng;
  SaveTerminalSettings(ini, s);
  ASSERT_TRUE(ini.Save());

  IniFile again(path);
  const std::string text = again.Text();
  for (const char* kept :
       {"; till of counter 2\r\n", "; do not touch\r\n", "printer=Receipt, USB001\r\n", "custom=a, b, c\r\n",
        "Width=1000\r\n", "bianju=5\r\n", "[other]\r\ndazhe=not ours\r\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  }
  TerminalSettings expected = s;
  expected.dazhe = "F6";  // names are written trimmed
  EXPECT_EQ(LoadTerminalSettings(again, ""), expected);
  EXPECT_EQ(QString::fromStdString(again.ReadString("other", "dazhe")), "not ours");
}

// Saving the default settings writes the dialog's keys but none of the picture or window placement
// keys.
TEST(SaveTerminalSettings, WritesTheDialogsKeysOnly) {
  IniFile ini;
  SaveTerminalSettings(ini, TerminalSettings{});
  for (const char* k : {"pic", "logo", "QRcode", "bianju", "top", "left", "maximized", "Width", "Top1"}) {
    EXPECT_FALSE(ini.ValueExists("cash", k)) << k;
  }
  for (const char* k : {"dazheK", "yinlian", "color", "opt1", "opt2", "opt3", "printer", "isprtwxqr"}) {
    EXPECT_TRUE(ini.ValueExists("cash", k)) << k;
  }
}

// Names are compared after trimming, so "F5" and " F5" conflict; any two equal names out of the
// three give the message.
TEST(ShortcutConflict, AnyTwoEqualNames) {
  const QString msg = QStringLiteral("快捷键冲突，请修改设置");
  struct Case {
    const char* a;
    const char* b;
    const char* c;
    bool conflict;
  } cases[] = {
      {"-", "+", "*", false}, {"+", "+", "*", true},    {"-", "+", "-", true},
      {"-", "*", "*", true},  {"F5", " F5", "*", true}, {"F5", "F6", "F7", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortcutConflictMessage(c.a, c.b, c.c), c.conflict ? msg : QString()) << c.a << c.b << c.c;
  }
}

// Checking a box makes it the only option on. Unchecking the option that is on leaves none, and
// unchecking one that is already off changes nothing.
TEST(Rounding, BoxesExcludeEachOther) {
  struct Case {
    const char* name;
    Rounding current, box;
    bool checked;
    Rounding expected;
  } cases[] = {
      {"check from none", Rounding::None, Rounding::S4r5, true, Rounding::S4r5},
      {"check another", Rounding::S4r5, Rounding::Quzheng, true, Rounding::Quzheng},
      {"uncheck the one on", Rounding::Round1, Rounding::Round1, false, Rounding::None},
      {"uncheck one that is off", Rounding::Round1, Rounding::S4r5, false, Rounding::Round1},
  };
  for (const Case& c : cases) EXPECT_EQ(ToggleRounding(c.current, c.box, c.checked), c.expected) << c.name;
}

// opt1, opt2 and opt3 map to s4r5, round1 and quzheng. When a file turns on both opt2 and opt3,
// round1 wins, and a save then writes at most one of the three as on.
TEST(Rounding, KeysMapToTheRightOptions) {
  struct Case {
    const char* text;
    bool s4r5, round1, quzheng;
  } cases[] = {
      {"opt1=1", true, false, false},
      {"opt2=1", false, true, false},
      {"opt3=1", false, false, true},
      {"opt2=1\r\nopt3=1", false, true, false},  // edited by hand: only one stays on
      {"opt1=0", false, false, false},
  };
  for (const Case& c : cases) {
    const TerminalSettings s =
        LoadTerminalSettings(FromText(std::string("[cash]\r\n") + c.text + "\r\n"), "");
    const RoundingOptions o = RoundingOptionsOf(s.rounding);
    EXPECT_EQ(o.s4r5, c.s4r5) << c.text;
    EXPECT_EQ(o.round1, c.round1) << c.text;
    EXPECT_EQ(o.quzheng, c.quzheng) << c.text;

    IniFile out;
    SaveTerminalSettings(out, s);
    const int on = out.ReadBool("cash", "opt1", false) + out.ReadBool("cash", "opt2", false) +
                   out.ReadBool("cash", "opt3", false);
    EXPECT_LE(on, 1) << c.text;
  }
}

}  // namespace
