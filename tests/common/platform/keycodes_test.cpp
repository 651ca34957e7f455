// Key codes of the till's shortcut settings and the names shown for them.
#include "platform/keycodes.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace shop::platform {
namespace {

// One row per key: the Qt key with its modifiers, the Windows-style code expected from it, and the
// name shown for that code.
struct KeyCase {
  const char* name;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  int code;
  const char* keyName;
};

// The keypad modifier selects the Num codes (106, 107, 109, 110, 111, 103). The same Qt key off
// the keypad maps to the main-board key that makes it: * to Shift+8 (56), + to the "=" key (187).
// Both Enters map to 13, keypad . to 110 named "Num Del", and a key with no code to 0 with an
// empty name.
TEST(KeyCodes, QtKeysMapToWindowsCodesAndNames) {
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
  const KeyCase cases[] = {
      {"F5", Qt::Key_F5, none, 116, "F5"},
      {"F9 (hide the till)", Qt::Key_F9, none, 120, "F9"},
      {"F24", Qt::Key_F24, none, 135, "F24"},
      {"keypad *", Qt::Key_Asterisk, pad, 106, "Num *"},
      {"main * is Shift+8", Qt::Key_Asterisk, Qt::ShiftModifier, 56, "8"},
      {"keypad +", Qt::Key_Plus, pad, 107, "Num +"},
      {"main +", Qt::Key_Plus, Qt::ShiftModifier, 187, "="},
      {"keypad -", Qt::Key_Minus, pad, 109, "Num -"},
      {"main -", Qt::Key_Minus, none, 189, "-"},
      {"keypad /", Qt::Key_Slash, pad, 111, "Num /"},
      {"keypad .", Qt::Key_Period, pad, 110, "Num Del"},
      {"keypad 7", Qt::Key_7, pad, 103, "Num 7"},
      {"main 7", Qt::Key_7, none, 55, "7"},
      {"keypad Enter", Qt::Key_Enter, pad, 13, "Enter"},
      {"main Enter", Qt::Key_Return, none, 13, "Enter"},
      {"keypad Insert (NumLock off)", Qt::Key_Insert, pad, 45, "Insert"},
      {"Delete", Qt::Key_Delete, none, 46, "Delete"},
      {"Escape", Qt::Key_Escape, none, 27, "Esc"},
      {"Space", Qt::Key_Space, none, 32, "Space"},
      {"letter with Alt", Qt::Key_L, Qt::AltModifier, 76, "L"},
      {"no code", Qt::Key_VolumeUp, none, 0, ""},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(WinKeyFromQt(c.qtKey, c.modifiers), c.code) << c.name;
    EXPECT_EQ(KeyName(c.code), QString::fromUtf8(c.keyName)) << c.name;
  }
}

// Matching goes by the code taken from the event. The main-board * therefore matches '8', not
// vk::Multiply, and a key with code 0 matches nothing, not even 0.
TEST(KeyCodes, KeypadAndMainAsteriskAreDifferentKeys) {
  const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
  const QKeyEvent main(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, "*");
  EXPECT_TRUE(KeyEventMatches(keypad, vk::Multiply));
  EXPECT_FALSE(KeyEventMatches(main, vk::Multiply));
  EXPECT_TRUE(KeyEventMatches(main, '8'));
  const QKeyEvent volume(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
  EXPECT_FALSE(KeyEventMatches(volume, 0)) << "a key without a code matches nothing";
}

// Stored text that is not a number, including empty text, becomes vk::NoKey, whose name is empty.
TEST(KeyCodes, StoredTextThatIsNoNumberMatchesNoKey) {
  EXPECT_EQ(KeyCodeFromText("109"), 109);
  EXPECT_EQ(KeyCodeFromText("abc"), vk::NoKey);
  EXPECT_EQ(KeyCodeFromText(""), vk::NoKey);
  EXPECT_EQ(KeyName(vk::NoKey), "");
}

// Only F5 and above show a key name; F1 to F4 show nothing. Other keys show the typed character,
// so code '8' with "*" shows "*", and Return shows nothing.
TEST(KeyCodes, ShortcutBoxShowsFunctionKeyNamesElseTheTypedCharacter) {
  EXPECT_EQ(ShortcutBoxText(vk::F5, ""), "F5");
  EXPECT_EQ(ShortcutBoxText(vk::F12, ""), "F12");
  EXPECT_EQ(ShortcutBoxText(vk::F1, ""), "") << "F1 to F4 are not offered";
  EXPECT_EQ(ShortcutBoxText(vk::Multiply, "*"), "*");
  EXPECT_EQ(ShortcutBoxText('8', "*"), "*");
  EXPECT_EQ(ShortcutBoxText(vk::Return, "\r"), "");
}

}  // namespace
}  // namespace shop::platform
