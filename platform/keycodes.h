#pragma once
// Key codes of the till's settings: Windows virtual-key codes, as decimal texts
// in the INI file (109 = keypad minus). Qt key events are mapped onto them so
// files written by older installations keep their meaning.
//
// Keys of the numeric keypad have codes of their own (VK_NUMPAD0..9,
// VK_MULTIPLY, VK_ADD, VK_SUBTRACT, VK_DECIMAL, VK_DIVIDE), distinct from the
// main keyboard. Enter is 13 on both, as on Windows.
//
// Symbols of the main keyboard get the code of the key that types them on the
// US layout, shifted or not, as Windows reports them: "*" (Shift+8) is 56 like
// "8", "+" and "=" are VK_OEM_PLUS (187), "-" and "_" VK_OEM_MINUS (189).
#include <QString>
#include <Qt>

class QKeyEvent;

namespace shop::platform::vk {
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Clear = 0x0C;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Menu = 0x12;  // Alt
inline constexpr int Pause = 0x13;
inline constexpr int Capital = 0x14;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Prior = 0x21;  // Page Up
inline constexpr int Next = 0x22;   // Page Down
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Snapshot = 0x2C;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int LWin = 0x5B;
inline constexpr int Apps = 0x5D;
inline constexpr int Numpad0 = 0x60;  // .. Numpad9 = 0x69
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70;  // .. F24 = 0x87
inline constexpr int F5 = 0x74;
inline constexpr int F9 = 0x78;
inline constexpr int F12 = 0x7B;
inline constexpr int NumLock = 0x90;
inline constexpr int Scroll = 0x91;
inline constexpr int OemSemicolon = 0xBA;     // ; :
inline constexpr int OemPlus = 0xBB;          // = +
inline constexpr int OemComma = 0xBC;         // , <
inline constexpr int OemMinus = 0xBD;         // - _
inline constexpr int OemPeriod = 0xBE;        // . >
inline constexpr int OemSlash = 0xBF;         // / ?
inline constexpr int OemTilde = 0xC0;         // ` ~
inline constexpr int OemOpenBracket = 0xDB;   // [ {
inline constexpr int OemBackslash = 0xDC;     // \ |
inline constexpr int OemCloseBracket = 0xDD;  // ] }
inline constexpr int OemQuote = 0xDE;         // ' "
// What a stored key text that is not a whole number stands for: no key has it.
inline constexpr int NoKey = 255;
}  // namespace shop::platform::vk

namespace shop::platform {

// The code of a Qt key (Qt::KeypadModifier tells keypad keys apart); 0 for
// keys without one.
int WinKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
int WinKeyFromEvent(const QKeyEvent& event);

// The name of a key code as a key-name text: "F5", "Num *", "Enter", "Esc",
// "8" (also the key of the main keyboard's "*"). Empty for unknown codes.
QString KeyName(int vk);

// Whether a key press is the key of this code.
bool KeyEventMatches(const QKeyEvent& event, int vk);

// A stored key code text ("109"); a text that is not a whole number gives
// vk::NoKey, which matches no key.
int KeyCodeFromText(const QString& text);

// What the settings dialog's shortcut box shows for a pressed key: "F5" to
// "F12" for those keys, otherwise the character the key typed ("*" for both
// asterisks, empty for keys that type nothing).
QString ShortcutBoxText(int vk, const QString& typedText);

}  // namespace shop::platform
