/*
 * Maps Qt key events onto Windows virtual-key codes in fixed stages: keypad keys first, then
 * F-keys, letters and digits, then main-keyboard symbols, then special keys. The other functions
 * build on that mapping: KeyName turns a code back into display text, KeyEventMatches compares a
 * press with a stored code, KeyCodeFromText reads a stored decimal text, and ShortcutBoxText picks
 * what the settings box shows. A code of 0 means a key with no mapping and never matches.
 */
#include "platform/keycodes.h"

#include <QKeyEvent>

namespace shop::platform {
namespace {

// Only consulted when the event carries the keypad modifier; for example, Qt::Key_7 there gives
// Numpad0 + 7 = 0x67.
int KeypadCode(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::Numpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk:
      return vk::Multiply;
    case Qt::Key_Plus:
      return vk::Add;
    case Qt::Key_Minus:
      return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma:
      return vk::Decimal;  // the keypad's decimal key types "," on some layouts
    case Qt::Key_Slash:
      return vk::Divide;
    default:
      // A 0 here sends the key on to the main-keyboard mappings in WinKeyFromQt.
      return 0;  // keypad Enter, and the NumLock-off keys (Home, Insert...) as usual
  }
}

// Main keyboard symbols: the US-layout key that types them.
int SymbolCode(int qtKey) {
  // Several Qt keys share one code because the shifted and unshifted symbols come from the same US
  // key; for example, both "*" and "8" give '8' (56).
  switch (qtKey) {
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return vk::OemSemicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return vk::OemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return vk::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return vk::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return vk::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return vk::OemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return vk::OemTilde;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return vk::OemOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return vk::OemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return vk::OemCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return vk::OemQuote;
    default:
      return 0;
  }
}

// Both Tab and Backtab give Tab, and both Return and Enter give Return, so keypad Enter ends up as
// 13, like the main Enter.
int SpecialCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace:
      return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return vk::Tab;
    case Qt::Key_Clear:
      return vk::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk::Return;
    case Qt::Key_Shift:
      return vk::Shift;
    case Qt::Key_Control:
      return vk::Control;
    case Qt::Key_Alt:
      return vk::Menu;
    case Qt::Key_Pause:
      return vk::Pause;
    case Qt::Key_CapsLock:
      return vk::Capital;
    case Qt::Key_Escape:
      return vk::Escape;
    case Qt::Key_Space:
      return vk::Space;
    case Qt::Key_PageUp:
      return vk::Prior;
    case Qt::Key_PageDown:
      return vk::Next;
    case Qt::Key_End:
      return vk::End;
    case Qt::Key_Home:
      return vk::Home;
    case Qt::Key_Left:
      return vk::Left;
    case Qt::Key_Up:
      return vk::Up;
    case Qt::Key_Right:
      return vk::Right;
    case Qt::Key_Down:
      return vk::Down;
    case Qt::Key_Print:
      return vk::Snapshot;
    case Qt::Key_Insert:
      return vk::Insert;
    case Qt::Key_Delete:
      return vk::Delete;
    case Qt::Key_Meta:
      return vk::LWin;
    case Qt::Key_Menu:
      return vk::Apps;
    case Qt::Key_NumLock:
      return vk::NumLock;
    case Qt::Key_ScrollLock:
      return vk::Scroll;
    default:
      return 0;
  }
}

}  // namespace

int WinKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    // A keypad key with no keypad code, such as Enter or Home with NumLock off, falls through to
    // the ordinary mappings below.
    if (const int code = KeypadCode(qtKey)) return code;
  }
  // F1..F24 are contiguous in both code sets; for example, Qt::Key_F9 gives 0x70 + 8 = 0x78.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  // Symbols are tried before special keys; a key neither function knows gives 0.
  if (const int code = SymbolCode(qtKey)) return code;
  return SpecialCode(qtKey);
}

int WinKeyFromEvent(const QKeyEvent& event) { return WinKeyFromQt(event.key(), event.modifiers()); }

QString KeyName(int code) {
  // F1 + 23 is F24 (0x87), the last F-key WinKeyFromQt produces.
  if (code >= vk::F1 && code <= vk::F1 + 23) return QStringLiteral("F%1").arg(code - vk::F1 + 1);
  if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9) {
    return QStringLiteral("Num %1").arg(code - vk::Numpad0);
  }
  // Letters and digits are their own ASCII codes, and these ranges do not overlap the numpad range
  // 0x60..0x69 tested above.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return QString(QChar(code));
  switch (code) {
    case vk::Back:
      return QStringLiteral("Backspace");
    case vk::Tab:
      return QStringLiteral("Tab");
    case vk::Clear:
      return QStringLiteral("Num 5");
    case vk::Return:
      return QStringLiteral("Enter");
    case vk::Shift:
      return QStringLiteral("Shift");
    case vk::Control:
      return QStringLiteral("Ctrl");
    case vk::Menu:
      return QStringLiteral("Alt");
    case vk::Pause:
      return QStringLiteral("Pause");
    case vk::Capital:
      return QStringLiteral("Caps Lock");
    case vk::Escape:
      return QStringLiteral("Esc");
    case vk::Space:
      return QStringLiteral("Space");
    case vk::Prior:
      return QStringLiteral("Page Up");
    case vk::Next:
      return QStringLiteral("Page Down");
    case vk::End:
      return QStringLiteral("End");
    case vk::Home:
      return QStringLiteral("Home");
    case vk::Left:
      return QStringLiteral("Left");
    case vk::Up:
      return QStringLiteral("Up");
    case vk::Right:
      return QStringLiteral("Right");
    case vk::Down:
      return QStringLiteral("Down");
    case vk::Snapshot:
      return QStringLiteral("Prnt Scrn");
    case vk::Insert:
      return QStringLiteral("Insert");
    case vk::Delete:
      return QStringLiteral("Delete");
    case vk::LWin:
      return QStringLiteral("Left Windows");
    case vk::Apps:
      return QStringLiteral("Application");
    case vk::Multiply:
      return QStringLiteral("Num *");
    case vk::Add:
      return QStringLiteral("Num +");
    case vk::Subtract:
      return QStringLiteral("Num -");
    case vk::Decimal:
      return QStringLiteral("Num Del");
    case vk::Divide:
      return QStringLiteral("Num /");
    case vk::NumLock:
      return QStringLiteral("Num Lock");
    case vk::Scroll:
      return QStringLiteral("Scroll Lock");
    case vk::OemSemicolon:
      return QStringLiteral(";");
    case vk::OemPlus:
      // Each symbol code is named by its unshifted character, so OemPlus shows "=" even when "+"
      // was typed.
      return QStringLiteral("=");
    case vk::OemComma:
      return QStringLiteral(",");
    case vk::OemMinus:
      return QStringLiteral("-");
    case vk::OemPeriod:
      return QStringLiteral(".");
    case vk::OemSlash:
      return QStringLiteral("/");
    case vk::OemTilde:
      return QStringLiteral("`");
    case vk::OemOpenBracket:
      return QStringLiteral("[");
    case vk::OemBackslash:
      return QStringLiteral("\\");
    case vk::OemCloseBracket:
      return QStringLiteral("]");
    case vk::OemQuote:
      return QStringLiteral("'");
    default:
      return {};
  }
}

// Even a stored code of 0 never matches, because unmapped keys also give 0.
bool KeyEventMatches(const QKeyEvent& event, int code) {
  const int pressed = WinKeyFromEvent(event);
  return pressed != 0 && pressed == code;
}

// Surrounding blanks are ignored, so " 109 " gives 109; an empty text or "F9" fails to parse and
// gives NoKey (255).
int KeyCodeFromText(const QString& text) {
  bool ok = false;
  const int code = text.trimmed().toInt(&ok);
  return ok ? code : vk::NoKey;
}

QString ShortcutBoxText(int code, const QString& typedText) {
  // F5..F12 show their names whatever text they typed; for example, code 0x78 shows "F9".
  if (code >= vk::F5 && code <= vk::F12) return KeyName(code);
  // Enter, Backspace and the like type control characters, which an edit box
  // does not take.
  for (QChar ch : typedText) {
    // A single control character (below 0x20, or DEL 0x7F) empties the whole result; for example,
    // Enter typing "\r" shows nothing.
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return {};
  }
  return typedText;
}

}  // namespace shop::platform
